#pragma once
// The base of every room controller but the menu. It owns what the rooms share: the loading
// overlay (`loading`, ReplaceScene), the character panel (`grid`, `gridOpen`), the four costume
// arrays and UpdateCostume, the room start sequence in the room's order, and the button
// dispatch `onfuncbtn`, which runs every branch of the room's table whose control name matches
// (read afresh for each branch, no early exit); a click no branch takes on a door the door
// template placed opens or closes that door. A room writes only its own fields, its flags
// and its table (a room of templates only writes nothing: it is a PlainRoom); for example:
//
//   class officeroom : public RoomController {
//     LS_COMPONENT(officeroom)
//    public:
//     officeroom() : RoomController(StartOrder::CostumeThenTouch) {}
//     eng::Ref<eng::GameObject> lamplight, lamplight1;
//
//    private:
//     bool lamplightOn = false, lamplightOn1 = false;
//     void roomFields(eng::Fields& f) override {
//       f.field("lamplight", lamplight);
//       f.field("lamplight1", lamplight1);
//     }
//     void roomState(eng::Fields& f) override {
//       f.field("lamplightOn", lamplightOn);
//       f.field("lamplightOn1", lamplightOn1);
//     }
//     Branches branches() override {
//       return {{"characterButton", panel()},
//               {"lampButton", childToggle(lamplight, lamplightOn, room::kWithSound)},
//               {"lampButton (1)", childToggle(lamplight1, lamplightOn1, room::kWithSound)}};
//     }
//   };
//
// Register it in game/Game.cpp. Its fields and flags keep their names in scene data and in
// `dump` (fields under "fields", flags under "state").
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "game/shell/LoadingScene.h"
#include "game/shell/Room.h"

namespace game {

class SoundManager;

// The three orders of the room start sequence; the banner is always the last step.
enum class StartOrder {
  CostumeThenTouch,     // resolution; UpdateCostume; multi-touch off; banner
  TouchThenCostume,     // resolution; multi-touch off; UpdateCostume; banner
  RegisterThenCostume,  // resolution; registerInstance; UpdateCostume; multi-touch off; banner
};

class RoomController : public eng::Component {
 public:
  eng::CompRef<LoadingScene> loading;  // only in rooms with an overlay
  eng::Ref<eng::GameObject> grid;
  room::Costumes character1_costume, character2_costume, character3_costume, character4_costume;

  void fields(eng::Fields& f) final;
  void privateState(eng::Fields& f) final;
  void start() final;
  void onfuncbtn();
  // Hands `name` to the loading overlay; the room runs on until the overlay loads it.
  void ReplaceScene(const std::string& name);

 protected:
  using Obj = room::Obj;
  using Action = std::function<void()>;
  struct Branch {
    const char* control;
    Action run;
  };
  using Branches = std::vector<Branch>;

  enum class Overlay { With, Without };
  explicit RoomController(StartOrder order, Overlay overlay = Overlay::With) : order_(order), overlay_(overlay) {}

  // The room's own public fields and private flags, declared after the shared ones.
  virtual void roomFields(eng::Fields&) {}
  virtual void roomState(eng::Fields&) {}
  // The dispatch table, in the room's order. Built afresh for each click.
  virtual Branches branches() = 0;
  // The corridor's second start step.
  virtual void registerInstance() {}

  // Ready-made branches for the shared toggles.
  Action panel();
  Action pictureDoor(Obj& door, bool& open, int children, room::DoorSound sound = room::DoorSound::Door);
  Action fadeDoor(Obj& closedPicture, Obj& control, bool& open);
  Action light(Obj& lamp, bool& on, int children);
  Action childToggle(Obj& obj, bool& on, bool withSound);
  Action play(void (SoundManager::*effect)());
  // The home sound, then at once (no overlay, no ad) the scene this room's declaration in
  // game/Game.cpp names for the control clicked.
  Action leave();

  bool gridOpen = false;

 private:
  void UpdateCostume();
  StartOrder order_;
  Overlay overlay_;
};

}  // namespace game
