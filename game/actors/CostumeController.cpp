/*
 * Gives access by character number to the costume fields and binds those fields by name for the
 * scene data. The binding goes straight to the state object that start() puts in the slot, so the
 * controller and the rooms work on one shared object.
 */
#include "game/actors/CostumeController.h"

#include "engine/core/Errors.h"

namespace game {

eng::WorldSlot<std::shared_ptr<CostumeController::State>> CostumeController::instance;

// Returns a reference so that callers can assign through it. Numbers run from 1 to 4: 0 or 5
// matches no case and ends in eng::missing.
bool& CostumeController::State::wears(int k) {
  switch (k) {
    case 1:
      return character1_costume;
    case 2:
      return character2_costume;
    case 3:
      return character3_costume;
    case 4:
      return character4_costume;
  }
  eng::missing("no character " + std::to_string(k));
}

int& CostumeController::State::costumeOf(int k) {
  switch (k) {
    case 1:
      return costume_char1;
    case 2:
      return costume_char2;
    case 3:
      return costume_char3;
    case 4:
      return costume_char4;
  }
  eng::missing("no character " + std::to_string(k));
}

void CostumeController::fields(eng::Fields& f) {
  State& s = *state_;
  f.field("character1_costume", s.character1_costume);
  f.field("character2_costume", s.character2_costume);
  f.field("character3_costume", s.character3_costume);
  f.field("character4_costume", s.character4_costume);
  f.field("costume_char1", s.costume_char1);
  f.field("costume_char2", s.costume_char2);
  f.field("costume_char3", s.costume_char3);
  f.field("costume_char4", s.costume_char4);
  f.field("costumeSprite", s.costumeSprite);
}

}  // namespace game
