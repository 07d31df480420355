#pragma once
// One of the four draggable children. Picked up it stands; dropped it falls, and on a seat or
// a ride it sits, scaled to the seat, and stores a posture code under its own object name.
// Children: 0 standing figure, 1 seated figure (each with its costume layer as child 1),
// 2, 3, 4 the trumpet, guitar and violin figures, 5 the spot that picks her out of the panel.
// The object's own point is where she meets the ground: her feet standing, the seat of her
// pants seated. The finger holds her there, so the figure hangs above the finger, and the one
// collider of the object is a small block just above that point: where she is let go is where
// she lands, and nothing of her body above it can catch on furniture.
#include <string>

#include "engine/core/Component.h"

namespace game {

class Character : public eng::Component {
  LS_COMPONENT(Character)
 public:
  eng::Ref<eng::GameObject> rectTransform;  // the own rect, kept before the first frame
  eng::Ref<eng::GameObject> parentObj;
  eng::Ref<eng::GameObject> slider;
  bool sit = false;

  // Posture codes, stored under the character object's name.
  enum Code { PickedUp = 1, StoodUp = 2, Seated = 3, OnBench = 31, OnPlane = 4, OnHorse = 5 };

  void fields(eng::Fields& f) override;
  void start() override;
  bool handlesDrag() const override { return true; }
  void onBeginDrag(const eng::PointerEvent& e) override;
  void onDrag(const eng::PointerEvent& e) override;
  void onEndDrag(const eng::PointerEvent& e) override;
  void onCollisionEnter2D(const eng::Collision2D& c) override;
  void update() override;

  // Where she was left, kept beside the posture code (which stays as it is) under keys of its
  // own: her world point in hundredths of a unit, and her figure (the seated figure's scale in
  // hundredths, 0 standing, kNoPlace while she is carried).
  static std::string placeKey(const std::string& kid, const char* what) { return kid + "." + what; }
  static constexpr int kNoPlace = -1;

 private:
  void store(int code);
  void showStanding();
  void showSeated();
  void carryCostumeBack();
  void seatScale(float s);
  static constexpr float kNaturalSize = 1;
  void sitDown(float scale, bool carry, int code, int thenCode = 0);
  void carryCostume();
  void passThrough(eng::GameObject& other);
  eng::Task wait();
  void placeOnSeat();
  void storePlace();
  bool inPanel();

  // The lowest her feet go while carried in the room, and, picked from the panel below it,
  // until the finger has brought her up there.
  static constexpr float kLowestFeet = -2.5f, kPanelFeet = -4.9f;
  bool fromPanel_ = false;

  // Let go and not yet at rest: her place is stored once she is still.
  bool settling_ = false;
  int stillFrames_ = 0;
  bool slid_ = false;  // sat on the slide since she was let go

  // The seated costume layer as she sat down, to tell a costume put on while seated.
  bool seatedDressKnown_ = false;
  bool seatedDressOn_ = false;
  eng::Sprite seatedDress_;
};

}  // namespace game
