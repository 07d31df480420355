#include "game/rooms/SchoolCorridor.h"

#include "engine/core/World.h"
#include "engine/media/ParticleSystem.h"
#include "engine/ui/Button.h"
#include "game/audio/SoundManager.h"

namespace game {

eng::WorldSlot<eng::Ref<SchoolCorridor>> SchoolCorridor::instance;

void SchoolCorridor::fields(eng::Fields& f) {
  f.field("loading", loading);
  f.field("wardrobedoor1", wardrobedoor1);
  f.field("officedoor", officedoor);
  f.field("washroomdoor", washroomdoor);
  f.field("outdoordoor", outdoordoor);
  f.field("kitchenLight", kitchenLight);
  f.field("kitchenLight1", kitchenLight1);
  f.field("orangejuice", orangejuice);
  f.field("greenjuice", greenjuice);
  f.field("filter1", filter1);
  f.field("filter2", filter2);
  f.field("grid", grid);
  f.field("fastfoodbtn", fastfoodbtn);
  f.field("fastfood", fastfood);
  f.field("fastfoodtemplate", fastfoodtemplate);
  f.field("costumeImg", costumeImg);
  f.field("_costume", _costume);
  f.field("parent", parent);
  f.field("costume", costume);
  f.field("coneCount", coneCount);
  room::costumeFields(f, character1_costume, character2_costume, character3_costume, character4_costume);
  f.op("onfuncbtn", [this] { onfuncbtn(); });
  f.op("OnNext", [this] { OnNext(); });
  f.op("ReplaceScene", [this](const std::string& name) { ReplaceScene(name); });
}

void SchoolCorridor::start() {
  room::setResolution();
  instance = this;
  UpdateCostume();
  room::multiTouchOff();
  room::showBanner();
}

void SchoolCorridor::UpdateCostume() {
  room::updateCostume(character1_costume, character2_costume, character3_costume, character4_costume);
}

void SchoolCorridor::OnNext() {
  costume += 1;
  if (costume == 6) costume = 0;
  costumeImg->setSprite(eng::at(_costume, costume));
}

void SchoolCorridor::onfuncbtn() {
  using room::clicked;
  using room::DoorSound;
  if (clicked("characterButton")) room::toggleGrid(grid, gridOpen);
  if (clicked("closedoor")) room::togglePictureDoor(wardrobedoor1, wardrobedoor1open, 1, DoorSound::Cupboard);
  if (clicked("officeCloseDoor")) room::togglePictureDoor(officedoor, officedooropen, 2, DoorSound::Door);
  if (clicked("washroomCloseDoor")) room::togglePictureDoor(washroomdoor, washroomdooropen, 2, DoorSound::Door);
  if (clicked("outdoorCloseDoor")) room::togglePictureDoor(outdoordoor, outdooropen, 2, DoorSound::Door);
  if (clicked("kitchenlightButton")) room::toggleChild(kitchenLight, kitchenlight, true);
  if (clicked("kitchenlightButton (1)")) room::toggleChild(kitchenLight1, kitchenlight1, true);
  if (clicked("bellButton")) SoundManager::instance().PlaybellSound();
  if (clicked("orangejuiceButton")) pour(orangejuice);
  if (clicked("greenjuiceButton")) pour(greenjuice);
  if (clicked("tapButton")) pour(filter1);
  if (clicked("tapButton (1)")) pour(filter2);
  static const char* const dishes[] = {"burgerButton", "chickenButton", "saladButton",
                                       "friesButton",  "popcornButton", "rollButton"};
  for (int i = 0; i < 6; ++i)
    if (clicked(dishes[i])) selectDish(i);
  if (clicked("enterButton")) order();
}

// Pours for three seconds; the machine's button is off meanwhile, so taps do nothing.
void SchoolCorridor::pour(eng::Ref<eng::GameObject>& machine) {
  machine->child(0).req<eng::ParticleSystem>().play();
  machine->req<eng::Button>().setEnabled(false);
  startTask(pouring(machine));
}

eng::Task SchoolCorridor::pouring(eng::Ref<eng::GameObject> machine) {
  co_await eng::wait(3.f);
  machine->child(0).req<eng::ParticleSystem>().stop();
  machine->req<eng::Button>().setEnabled(true);
}

void SchoolCorridor::selectDish(int dish) {
  for (int i = 0; i < 6; ++i) eng::at(fastfood, i)->setActive(i == dish);
  for (int i = 0; i < 6; ++i) eng::at(fastfoodbtn, i)->setActive(false);
}

// Dish number to its order counter.
std::vector<int*> SchoolCorridor::counters() { return {&_burger, &bucket, &salad, &_fries, &_popcorn, &shawarma}; }

void SchoolCorridor::order() {
  SoundManager::instance().PlaybeepSound();
  auto count = counters();
  for (int i = 0; i < 6; ++i) {
    if (!eng::at(fastfood, i)->activeInHierarchy()) continue;
    int& orders = *count[i];
    orders += 1;
    if (orders > 5) {
      // The sixth order clears all food and creates nothing; the preview stays shown.
      orders = 0;
      for (eng::GameObject* food : world().findWithTag("fastfood")) world().destroy(*food);
    } else {
      eng::GameObject& item = world().instantiate(*eng::at(fastfoodtemplate, i), parent->position());
      item.setParent(&*parent, true);
      item.localScale = {0.5f, 0.5f, 0.5f};
      for (int b = 0; b < 6; ++b) eng::at(fastfoodbtn, b)->setActive(true);
      for (int p = 0; p < 6; ++p) eng::at(fastfood, p)->setActive(false);
    }
  }
}

}  // namespace game
