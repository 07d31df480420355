/*
 * Shows a modal card that asks for a number written in words and runs one of two callbacks
 * depending on the digits tapped. ask stores the callbacks and raises showing; Impl::pointer then
 * turns taps into calls to answer or refuse, and both lower showing before running a callback.
 * Drawing and hit testing share kClose and keyRect, so what is seen and what can be tapped stay
 * together.
 */
#include "engine/services/ParentalGate.h"

#include <nlohmann/json.hpp>

#include "engine/core/Messages.h"
#include "engine/core/Prefs.h"
#include "engine/core/Random.h"
#include "engine/core/World.h"
#include "engine/services/Device.h"
#include "engine/services/ServicesHost.h"

namespace eng {
using services::PxRect;

namespace {

constexpr int kDigits = 3;
constexpr PxRect kCard{270, 30, 900, 660};
constexpr PxRect kClose{1058, 46, 96, 96};
constexpr float kKeyW = 120, kKeyH = 108, kKeyGap = 22, kKeysTop = 424;

const char* const kWords[] = {"zero", "one", "two", "three", "four", "five", "six", "seven", "eight", "nine"};

// Keys 1 to 9 and 0 in two rows of five, as on a phone's keypad read left to right.
PxRect keyRect(int digit) {
  // Digit 7 takes slot 6, so column 1 of row 1. A row is 5 * 120 + 4 * 22 = 688 wide and centred
  // on x = 720, so it starts at 376; the key lands at x = 376 + 142 = 518, y = 424 + 130 = 554.
  int slot = digit == 0 ? 9 : digit - 1;
  float rowW = 5 * kKeyW + 4 * kKeyGap;
  float x = 720 - rowW / 2 + static_cast<float>(slot % 5) * (kKeyW + kKeyGap);
  float y = kKeysTop + static_cast<float>(slot / 5) * (kKeyH + kKeyGap);
  return {x, y, kKeyW, kKeyH};
}

}  // namespace

struct ParentalGate::Impl : Overlay {
  explicit Impl(ParentalGate& g) : gate(g) {}
  ParentalGate& gate;
  bool showing = false;
  std::string number, typed, what;
  std::string prompt;
  std::function<void()> pass, refused;
  services::TapTracker tap;
  int asked = 0;

  void draw(std::vector<DrawCmd>& out) override {
    if (showing) card(out);
  }
  // The card as it opens, but for the number, which is chosen then.
  void drawAhead(std::vector<DrawCmd>& out) override {
    if (!showing) card(out);
  }
  void card(std::vector<DrawCmd>& out) {
    using namespace services;
    addRect(out, {0, 0, 1440, 720}, hexColor("#2b2d42b0"));
    addRound(out, kCard, hexColor("#fffaf0"), 40);
    addEmoji(out, {672, 44, 96, 96}, "\xF0\x9F\x94\x92");  // 🔒
    addText(out, {kCard.x, 146, kCard.w, 52}, tr("For grown-ups"), 42, hexColor("#3d405b"));
    // Two lines where a language needs them.
    addText(out, {kCard.x + 30, 198, kCard.w - 60, 44},
            prompt.empty() ? tr("To leave the game, type this number in digits:") : tr(prompt), 24,
            hexColor("#3d405b"));
    // Blank when called from drawAhead, because number() gives nothing while the card is not
    // showing.
    addText(out, {kCard.x, 244, kCard.w, 64}, gate.numberInWords(), 50, hexColor("#3a86ff"));
    std::string slots;
    for (int i = 0; i < kDigits; ++i) {
      if (i) slots += "  ";
      slots += i < static_cast<int>(typed.size()) ? std::string(1, typed[static_cast<size_t>(i)]) : "_";
    }
    addRound(out, {560, 322, 320, 84}, hexColor("#edf2f4"), 24);
    addText(out, {560, 322, 320, 84}, slots, 52, hexColor("#3d405b"));
    for (int d = 0; d <= 9; ++d) {
      PxRect k = keyRect(d);
      addRound(out, k, hexColor("#8d99ae"), 24);
      addText(out, k, std::to_string(d), 52, hexColor("#ffffff"));
    }
    addCloseControl(out, kClose);
  }

  // Takes every press while it shows; a tap is a press and a release on the same key.
  bool pointer(Vec2 p, bool down) override {
    // While hidden, the card lets input through, except the release of a press it has already
    // taken.
    if (!showing && !tap.pressing()) return false;
    // Targets are 0 for anywhere else, 1 to 10 for digits 0 to 9, and 11 for the close control.
    // The shift by one keeps digit 0 apart from the card itself: key 7 is target 8, and answer
    // gets 8 - 1.
    int hit = 0;  // the card itself
    if (kClose.contains(p)) hit = 11;
    for (int d = 0; d <= 9; ++d)
      if (keyRect(d).contains(p)) hit = d + 1;
    if (down) {
      tap.press(hit);
      return true;
    }
    // A release whose press began before the card opened finds no stored target and yields -1, so
    // it cannot type a digit.
    int tapped = tap.release(hit);
    if (!showing) return true;
    if (tapped == 11)
      gate.refuse("closed");
    else if (tapped > 0)
      gate.answer(tapped - 1);
    return true;
  }
  int order() const override { return 300; }
};

ParentalGate::ParentalGate(World& world) : world_(world), impl_(std::make_unique<Impl>(*this)) {
  // The world is given a raw pointer, so the destructor must take the overlay out before impl_ is
  // destroyed.
  world_.addOverlay(impl_.get());
}

ParentalGate::~ParentalGate() { world_.removeOverlay(impl_.get()); }

bool ParentalGate::enabled() const { return world_.prefs().getInt(kOffKey, 0) == 0; }

bool ParentalGate::showing() const { return impl_->showing; }
std::string ParentalGate::number() const { return impl_->showing ? impl_->number : std::string(); }

std::string ParentalGate::numberInWords() const {
  std::string out;
  for (char c : number()) {
    if (!out.empty()) out += ", ";
    // Indexing kWords relies on number holding only the characters '0' to '9', as ask builds it.
    out += tr("digit", kWords[c - '0']);
  }
  return out;
}

std::optional<ParentalGate::Rect> ParentalGate::key(int digit) const {
  if (!impl_->showing || digit < 0 || digit > 9) return std::nullopt;
  return keyRect(digit);
}

std::optional<ParentalGate::Rect> ParentalGate::closeControl() const {
  if (!impl_->showing) return std::nullopt;
  return kClose;
}

void ParentalGate::openLink(const std::string& url) {
  DeviceServices& dev = device(world_);
  // Vetting the link before asking spares a grown-up the question for one that could not open
  // anyway.
  if (!enabled() || !DeviceServices::refusalReason(url).empty()) {
    dev.openUrl(url);  // a bad link is refused (and logged) there
    return;
  }
  World* w = &world_;
  // The url is captured by value because the caller's string may be gone by the time the answer
  // comes.
  ask(url, [w, url] { device(*w).openUrl(url); });
}

void ParentalGate::ask(const std::string& what, std::function<void()> pass, std::function<void()> refused,
                       const std::string& prompt) {
  if (impl_->showing) refuse("asked again");
  // Its own numbers, so asking never shifts the game's random sequence; still repeatable.
  Random r(0x6a7e5eedULL + static_cast<uint64_t>(world_.frameCount()) * 7919 + static_cast<uint64_t>(++impl_->asked));
  impl_->number.clear();
  // The first digit starts from 1, so the number never has a leading zero.
  for (int i = 0; i < kDigits; ++i) impl_->number += static_cast<char>('0' + r.range(i == 0 ? 1 : 0, 10));
  impl_->typed.clear();
  impl_->what = what;
  impl_->pass = std::move(pass);
  impl_->refused = std::move(refused);
  impl_->prompt = prompt;
  impl_->showing = true;
  // Forgets a press made on an earlier card, so its release cannot count as a tap on this one.
  impl_->tap.reset();
  world_.trace("gate", {{"what", "asked"}, {"for", what}});
}

void ParentalGate::answer(int digit) {
  impl_->typed += static_cast<char>('0' + digit);
  // Compares just as many digits as have been typed, so a mistake ends the question at once: for
  // 725, "7" goes on and "73" is refused without waiting for a third digit.
  if (impl_->number.compare(0, impl_->typed.size(), impl_->typed) != 0) return refuse("wrong number");
  if (impl_->typed.size() < impl_->number.size()) return;
  impl_->showing = false;
  world_.trace("gate", {{"what", "passed"}, {"for", impl_->what}});
  // The callback is moved out and the state cleared before it runs, so it may call ask itself:
  // with showing already false the new question is not refused, and its callbacks are not wiped
  // afterwards. Dropping refused here means just one of the two is run for a question.
  auto pass = std::move(impl_->pass);
  impl_->pass = impl_->refused = nullptr;
  if (pass) World::guard("parental gate", pass);
}

void ParentalGate::refuse(const char* why) {
  impl_->showing = false;
  impl_->pass = nullptr;
  // Same order as in answer: the state is settled first, so the callback can open a new question.
  auto refused = std::move(impl_->refused);
  impl_->refused = nullptr;
  world_.trace("gate", {{"what", "refused"}, {"for", impl_->what}, {"why", why}});
  if (refused) World::guard("parental gate", refused);
}

ParentalGate& parentalGate(World& world) { return *services::host(world).gate; }

}  // namespace eng
