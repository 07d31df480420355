/*
 * Builds the corridor's table of control names and actions, and carries out those the base class
 * has no helper for: the costume picker, the pouring machines and the food counter. An order takes
 * two steps: selectDish shows one preview and hides the dish buttons, then order() finds the
 * visible preview, counts it and creates the food. The dish number 0 to 5 links the button names,
 * the three fastfood lists and the counters, so they must all keep the same order.
 */
#include "game/rooms/SchoolCorridor.h"

#include "engine/core/World.h"
#include "engine/media/ParticleSystem.h"
#include "engine/ui/Button.h"
#include "game/audio/SoundManager.h"

namespace game {

eng::WorldSlot<eng::Ref<SchoolCorridor>> SchoolCorridor::instance;

void SchoolCorridor::roomFields(eng::Fields& f) {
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
  f.field("fastfoodbtn", fastfoodbtn);
  f.field("fastfood", fastfood);
  f.field("fastfoodtemplate", fastfoodtemplate);
  f.field("costumeImg", costumeImg);
  f.field("_costume", _costume);
  f.field("parent", parent);
  f.field("costume", costume);
  f.field("coneCount", coneCount);
  f.op("OnNext", [this] { OnNext(); });
}

void SchoolCorridor::roomState(eng::Fields& f) {
  f.field("wardrobedoor1open", wardrobedoor1open);
  f.field("officedooropen", officedooropen);
  f.field("washroomdooropen", washroomdooropen);
  f.field("outdooropen", outdooropen);
  f.field("kitchenlight", kitchenlight);
  f.field("kitchenlight1", kitchenlight1);
  f.field("_burger", _burger);
  f.field("bucket", bucket);
  f.field("shawarma", shawarma);
  f.field("salad", salad);
  f.field("_fries", _fries);
  f.field("_popcorn", _popcorn);
}

void SchoolCorridor::registerInstance() {
  // Overwrites any earlier registration, so the corridor that registers last is the one found
  // through instance.
  instance = this;
  registerCorridor(*this);
}

void SchoolCorridor::OnNext() {
  costume += 1;
  // The picker cycles through sprites 0 to 5, so from 5 the next step shows 0 again; _costume
  // needs six entries.
  if (costume == 6) costume = 0;
  costumeImg->setSprite(eng::at(_costume, costume));
}

RoomController::Branches SchoolCorridor::branches() {
  using room::DoorSound;
  Branches b = {
      {"characterButton", panel()},
      {"closedoor", pictureDoor(wardrobedoor1, wardrobedoor1open, 1, DoorSound::Cupboard)},
      {"officeCloseDoor", pictureDoor(officedoor, officedooropen, 2)},
      {"washroomCloseDoor", pictureDoor(washroomdoor, washroomdooropen, 2)},
      {"outdoorCloseDoor", pictureDoor(outdoordoor, outdooropen, 2)},
      {"kitchenlightButton", childToggle(kitchenLight, kitchenlight, room::kWithSound)},
      {"kitchenlightButton (1)", childToggle(kitchenLight1, kitchenlight1, room::kWithSound)},
      {"bellButton", play(&SoundManager::PlaybellSound)},
      {"orangejuiceButton", [this] { pour(orangejuice); }},
      {"greenjuiceButton", [this] { pour(greenjuice); }},
      {"tapButton", [this] { pour(filter1); }},
      {"tapButton (1)", [this] { pour(filter2); }},
  };
  static const char* const dishes[] = {"burgerButton", "chickenButton", "saladButton",
                                       "friesButton",  "popcornButton", "rollButton"};
  // The dish number is captured by value, so each action keeps its own i after the loop has ended.
  for (int i = 0; i < 6; ++i) b.push_back({dishes[i], [this, i] { selectDish(i); }});
  b.push_back({"enterButton", [this] { order(); }});
  return b;
}

// Pours for three seconds; the machine's button is off meanwhile, so taps do nothing.
void SchoolCorridor::pour(eng::Ref<eng::GameObject>& machine) {
  machine->child(0).req<eng::ParticleSystem>().play();
  machine->req<eng::Button>().setEnabled(false);
  // The task takes its own copy of the reference, since it goes on running after pour() has
  // returned.
  startTask(pouring(machine));
}

eng::Task SchoolCorridor::pouring(eng::Ref<eng::GameObject> machine) {
  co_await eng::wait(3.f);
  // Undoes both steps of pour(); until the button is enabled here, the machine cannot be started
  // again by a tap.
  machine->child(0).req<eng::ParticleSystem>().stop();
  machine->req<eng::Button>().setEnabled(true);
}

void SchoolCorridor::selectDish(int dish) {
  // Exactly one preview is left active, and order() relies on that to tell which dish was chosen.
  for (int i = 0; i < 6; ++i) eng::at(fastfood, i)->setActive(i == dish);
  for (int i = 0; i < 6; ++i) eng::at(fastfoodbtn, i)->setActive(false);
}

// Dish number to its order counter.
std::vector<int*> SchoolCorridor::counters() { return {&_burger, &bucket, &salad, &_fries, &_popcorn, &shawarma}; }

void SchoolCorridor::order() {
  SoundManager::instance().PlaybeepSound();
  // The position in this list is the dish number, not the order in which the members are declared:
  // chickenButton is 1 and counts in bucket, rollButton is 5 and counts in shawarma.
  auto count = counters();
  for (int i = 0; i < 6; ++i) {
    // With no preview showing, every pass ends here and the press only beeps.
    if (!eng::at(fastfood, i)->activeInHierarchy()) continue;
    int& orders = *count[i];
    orders += 1;
    // Counts 1 to 5 each create an item; the sixth press makes 6 and takes the clearing branch.
    // Only this dish's counter returns to 0, while every object tagged fastfood goes. The dish
    // buttons stay hidden, so the next press orders the same dish as number 1.
    if (orders > 5) {
      // The sixth order clears all food and creates nothing; the preview stays shown.
      orders = 0;
      for (eng::GameObject* food : world().findWithTag("fastfood")) world().destroy(*food);
    } else {
      eng::GameObject& item = world().instantiate(*eng::at(fastfoodtemplate, i), parent->position());
      item.setParent(&*parent, true);
      // Set after setParent, because a local scale is relative to the parent.
      item.localScale = {0.5f, 0.5f, 0.5f};
      for (int b = 0; b < 6; ++b) eng::at(fastfoodbtn, b)->setActive(true);
      // Hiding all previews also makes the remaining passes of the outer loop skip, so one press
      // creates one item.
      for (int p = 0; p < 6; ++p) eng::at(fastfood, p)->setActive(false);
    }
  }
}

}  // namespace game
