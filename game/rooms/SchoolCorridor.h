#pragma once
// The ground-floor corridor: wardrobe with the costume picker, doors to the office, the
// washroom and outside, two kitchen lights, the bell, four pouring machines and the fast-food
// counter with its five-orders-per-dish cycle.
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Slots.h"
#include "engine/ui/Image.h"
#include "game/shell/LoadingScene.h"
#include "game/shell/Room.h"

namespace game {

class SchoolCorridor : public eng::Component {
  LS_COMPONENT(SchoolCorridor)
 public:
  eng::CompRef<LoadingScene> loading;
  eng::Ref<eng::GameObject> wardrobedoor1, officedoor, washroomdoor, outdoordoor;
  eng::Ref<eng::GameObject> kitchenLight, kitchenLight1;
  eng::Ref<eng::GameObject> orangejuice, greenjuice, filter1, filter2;
  eng::Ref<eng::GameObject> grid;
  std::vector<eng::Ref<eng::GameObject>> fastfoodbtn, fastfood, fastfoodtemplate;
  eng::CompRef<eng::Image> costumeImg;
  std::vector<eng::Sprite> _costume;
  eng::Ref<eng::GameObject> parent;
  int costume = 0;
  int coneCount = 0;
  room::Costumes character1_costume, character2_costume, character3_costume, character4_costume;

  // The last corridor controller to start; read by the wardrobe item and the props.
  static eng::WorldSlot<eng::Ref<SchoolCorridor>> instance;

  void fields(eng::Fields& f) override;
  void start() override;
  void ReplaceScene(const std::string& name) { room::replaceScene(loading, name); }
  void OnNext();
  void onfuncbtn();

  // Orders of each dish since its last clearing (tests read them).
  int orders(int dish) { return *counters()[dish]; }

 private:
  void UpdateCostume();
  void pour(eng::Ref<eng::GameObject>& machine);
  eng::Task pouring(eng::Ref<eng::GameObject> machine);
  void selectDish(int dish);
  void order();
  std::vector<int*> counters();

  bool gridOpen = false, wardrobedoor1open = false, officedooropen = false, washroomdooropen = false,
       outdooropen = false, kitchenlight = false, kitchenlight1 = false;
  int _burger = 0, bucket = 0, shawarma = 0, salad = 0, _fries = 0, _popcorn = 0;
};

}  // namespace game
