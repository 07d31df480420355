#pragma once
// The behaviour of every draggable prop: glasses, cones, food, tissues, books, balls, jars,
// tools and instruments. The child drags a prop; when it touches something, one fixed list of
// contact rules, keyed on the prop's own tag or name and the other object's name, tag or
// layer, decides what happens. Props keep their state in their own tag ("glass" becomes
// "waterglass"), their children (the drink, the scoop) and their layer (5 edible, 6 dropped).
//
// The rules live in two files: ApplicatorListener.cpp holds the shared steps and the food and
// drink rules (22-33), ApplicatorListenerTools.cpp the rules for things and tools (1-21,
// 34-38) with the continuations only they start.
#include <vector>

#include "engine/core/Component.h"

namespace eng {
class ParticleSystem;
}

namespace game {

class SoundManager;

// A control no toy may be left on: a way out of the room, or the children's panel button.
bool keepsClearOfToys(const eng::GameObject& control);

class ApplicatorListener : public eng::Component {
  LS_COMPONENT(ApplicatorListener)
 public:
  ApplicatorListener();

  eng::Ref<eng::GameObject> rectTransform;  // the own rect, kept before the first frame
  eng::Vec2 anchorPos;                      // recorded at every drag begin
  eng::Ref<eng::GameObject> parentObj;      // the container; "BackgroundImage" when left empty
  eng::Ref<eng::GameObject> obj;            // what a rule acts on later
  eng::Ref<eng::GameObject> obj1;           // an instrument's home
  std::vector<eng::Sprite> breakItem;       // a book's two pictures
  float distFromCam;                        // depth of the brush effect under the pointer

  // Layers the food rules key on.
  static constexpr int kEdible = 5;
  static constexpr int kDropped = 6;
  // World units a second along the contact's normal below which a touch makes no sound: the
  // solver's own line between a bounce and coming to rest.
  static constexpr float kKnockSpeed = 1.f;
  // How far above what it was let go on a seed or a can starts to fall: beyond the physics'
  // touching distance, so landing there is a touch of its own.
  static constexpr float kDropIn = 0.05f;
  // How far from the room's middle a finger carries a prop's edges: the walls' inner faces
  // (9.9) less a hair, and the canvas's top and bottom.
  static constexpr eng::Vec2 kRoom{9.85f, 5.f};

  void fields(eng::Fields& f) override;
  void start() override;
  bool handlesDrag() const override { return true; }
  void onBeginDrag(const eng::PointerEvent& e) override;
  void onDrag(const eng::PointerEvent& e) override;
  void onEndDrag(const eng::PointerEvent& e) override;
  void onCollisionEnter2D(const eng::Collision2D& c) override;

 private:
  // The contact rules in their fixed order. Each group tests its rules one after another with
  // no early exit; a rule sees the tag changes of the rules before it.
  void thingRules(eng::GameObject& other);         // 1-21: floor, balls, tissues, brush, books, lab
  void foodAndDrinkRules(eng::GameObject& other);  // 22-33: glasses, cones, fast food, plates
  void toolRules(eng::GameObject& other);          // 34-38: rings, hammer, instruments

  // Let go over a way out or the children's panel button, the toy is put down just beside
  // it: a toy left there would hide the only way on. maxX, maxY bound its middle to the room.
  void clearOfWaysOut(float maxX, float maxY);
  void fill(eng::GameObject& machine, int drink, const char* tag);
  void eat(eng::GameObject& mouth, bool cone);  // destroyed at the end of the frame
  // A fresh copy of this prop waiting in its container, frozen in place.
  eng::GameObject& copyBack();
  int& coneCount();
  void showPicture(int entry);  // a book's picture, at its own size
  void throwAwayOldest();       // the container's child 0, two seconds on
  static bool playing(eng::GameObject& character);
  void handOver(eng::GameObject& character, int figure);

  // A contact's own sound, heard only when the touch is a real knock: a prop settling onto
  // another, or resting on it while the physics finds the touch again, stays quiet.
  void contactSound(void (SoundManager::*play)());
  bool knock_ = false;  // the contact being handled met hard enough to be heard

  static eng::Task wait(eng::Ref<eng::ParticleSystem> effect);
  eng::Task wait1();
  eng::Task wait2();
  eng::Task wait3();
  eng::Task wait4();
  void endPlaying(int figure);
};

}  // namespace game
