#pragma once
// The ground-floor corridor: wardrobe with the costume picker, doors to the office, the
// washroom and outside, two kitchen lights, the bell, four pouring machines and the fast-food
// counter with its five-orders-per-dish cycle.
#include <string>
#include <vector>

#include "engine/core/Slots.h"
#include "engine/ui/Image.h"
#include "game/actors/CorridorState.h"
#include "game/shell/RoomController.h"

namespace game {

// `costume` and `coneCount` come from CorridorState, which the wardrobe item and the props see.
class SchoolCorridor : public RoomController, public CorridorState {
  LS_COMPONENT(SchoolCorridor)
 public:
  SchoolCorridor() : RoomController(StartOrder::RegisterThenCostume) {}

  eng::Ref<eng::GameObject> wardrobedoor1, officedoor, washroomdoor, outdoordoor;
  eng::Ref<eng::GameObject> kitchenLight, kitchenLight1;
  eng::Ref<eng::GameObject> orangejuice, greenjuice, filter1, filter2;
  std::vector<eng::Ref<eng::GameObject>> fastfoodbtn, fastfood, fastfoodtemplate;
  eng::CompRef<eng::Image> costumeImg;
  std::vector<eng::Sprite> _costume;
  eng::Ref<eng::GameObject> parent;

  // The last corridor controller to start.
  static eng::WorldSlot<eng::Ref<SchoolCorridor>> instance;

  void OnNext();

  // Orders of each dish since its last clearing (tests read them).
  int orders(int dish) { return *counters()[dish]; }

 private:
  void roomFields(eng::Fields& f) override;
  void roomState(eng::Fields& f) override;
  Branches branches() override;
  void registerInstance() override;

  void pour(eng::Ref<eng::GameObject>& machine);
  eng::Task pouring(eng::Ref<eng::GameObject> machine);
  void selectDish(int dish);
  void order();
  std::vector<int*> counters();

  bool wardrobedoor1open = false, officedooropen = false, washroomdooropen = false, outdooropen = false,
       kitchenlight = false, kitchenlight1 = false;
  int _burger = 0, bucket = 0, shawarma = 0, salad = 0, _fries = 0, _popcorn = 0;
};

}  // namespace game
