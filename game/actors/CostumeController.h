#pragma once
// The costume state of the run: for each of the four characters whether it wears a costume
// and which. The state outlives the scene that holds the controller, so rooms loaded later
// dress from it; loading that scene again replaces it with the scene data's values.
#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Slots.h"

namespace game {

class CostumeController : public eng::Component {
  LS_COMPONENT(CostumeController)
 public:
  struct State {
    bool character1_costume = false, character2_costume = false, character3_costume = false, character4_costume = false;
    int costume_char1 = 0, costume_char2 = 0, costume_char3 = 0, costume_char4 = 0;
    std::vector<eng::Sprite> costumeSprite;
    bool& wears(int k);  // character k = 1..4
    int& costumeOf(int k);
  };
  // Empty until the holder's first frame; then the last holder's state.
  static eng::WorldSlot<std::shared_ptr<State>> instance;

  void fields(eng::Fields& f) override;
  void start() override { instance = state_; }
  State& state() { return *state_; }

 private:
  std::shared_ptr<State> state_ = std::make_shared<State>();
};

}  // namespace game
