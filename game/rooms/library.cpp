#include "game/rooms/library.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Errors.h"
#include "engine/core/GameObject.h"
#include "engine/media/Animation.h"
#include "engine/media/AudioSource.h"
#include "engine/ui/EventSystem.h"
#include "game/audio/SoundManager.h"

namespace game {

void library::roomFields(eng::Fields& f) {
  f.field("lamp", lamp);
  f.field("globe", globe);
  f.field("clock", clock);
  f.field("stamp", stamp);
  f.field("marks", marks);
  f.field("bookView", bookView);
  f.field("pages", pages);
  f.field("pageBack", pageBack);
}

void library::roomState(eng::Fields& f) {
  f.field("lampOn", lampOn);
  f.field("page", page);
  f.field("stamps", stamps);
}

RoomController::Branches library::branches() {
  return {
      {"characterButton", panel()},
      {"lampButton", light(lamp, lampOn, 1)},
      {"globeButton", [this] { globe->req<eng::Animation>().play("spin"); }},
      {"clockButton",
       [this] {
         SoundManager::instance().PlaybellSound();
         clock->req<eng::Animation>().play("ring");
       }},
      {"stampButton", [this] { stampCard(); }},
      {"readingBook", [this] { openBook(); }},
      {"pageCorner", [this] { turn(1); }},
      {"pageCornerBack", [this] { turn(-1); }},
      // Closing is silent, as the board's close-up is; the book opens at its start next time.
      {"closeBookButton", [this] { bookView->setActive(false); }},
  };
}

void library::openBook() {
  page = 0;
  showPage();
  bookView->setActive(true);
  bookView->req<eng::AudioSource>().play();  // plays only once the view is showing
}

// Past the last page the story starts again, so the corner always answers; there is no page
// before the first (its corner is hidden there).
void library::turn(int by) {
  int count = static_cast<int>(pages->children().size());
  if (count == 0) eng::missing("\"" + pages->name + "\" has no pages");
  if (page + by < 0) return;
  bookView->req<eng::AudioSource>().play();
  page = (page + by) % count;
  showPage();
}

void library::showPage() {
  int count = static_cast<int>(pages->children().size());
  for (int i = 0; i < count; ++i) pages->child(i).setActive(i == page);
  pageBack->setActive(page > 0);
}

// Each stamp leaves the next mark on the card; a full card is a fresh one at the next stamp.
void library::stampCard() {
  stamp->req<eng::AudioSource>().play();
  stamp->req<eng::Animation>().play("stamp");
  int count = static_cast<int>(marks->children().size());
  if (count == 0) eng::missing("\"" + marks->name + "\" has no marks");
  if (stamps >= count) {
    for (int i = 0; i < count; ++i) marks->child(i).setActive(false);
    stamps = 0;
  }
  marks->child(stamps).setActive(true);
  ++stamps;
}

void PageSwipe::fields(eng::Fields& f) {
  f.field("next", next);
  f.field("previous", previous);
  f.field("minSwipe", minSwipe);
}

void PageSwipe::onBeginDrag(const eng::PointerEvent&) { rest_ = gameObject().localPosition; }

// A fifth of the finger's way, at most half a unit: a lean, not a carry.
void PageSwipe::onDrag(const eng::PointerEvent& e) {
  float lean = std::clamp((e.screen.x - e.pressScreen.x) / 72.f / 5.f, -0.5f, 0.5f);
  gameObject().localPosition = rest_ + eng::Vec3{lean, 0, 0};
}

void PageSwipe::onEndDrag(const eng::PointerEvent& e) {
  gameObject().localPosition = rest_;
  eng::Vec2 d = e.screen - e.pressScreen;
  if (std::fabs(d.x) < minSwipe || std::fabs(d.x) < 2 * std::fabs(d.y)) return;
  eng::Ref<eng::GameObject>& to = d.x < 0 ? next : previous;
  auto* events = eng::EventSystem::current();
  if (to && to->activeInHierarchy() && events) events->click(*to);
}

}  // namespace game
