#pragma once
// The grown-ups' corner of the menu, opened behind the grown-ups' check: music on or off, the
// effects' volume, the question about ads asked again, the check itself on or off, and
// starting the school afresh after a second confirmation. Every setting is a preference, so
// it lasts; a store that cannot save them says so in a short notice, and the game plays on.
#include <string>
#include <vector>

#include "engine/core/Component.h"

namespace game {

class ConsentManager;

class GrownUpsCorner : public eng::Component {
  LS_COMPONENT(GrownUpsCorner)
 public:
  // The values shown beside the controls, the confirmation card, the storage notice.
  eng::Ref<eng::GameObject> musicValue, effectsValue, gateValue, afreshConfirm, storageNotice;
  eng::CompRef<ConsentManager> consentManager;
  int effectsStep = 25;  // percent a press of − or + moves the effects' volume

  // Keys "start afresh" keeps: the family's settings and answers, not the play.
  static const std::vector<std::string>& keptKeys();
  // Clears what the children made: their places and postures, the rewards earned. Costumes
  // go with the costume state when the menu is built again.
  static void startAfresh(eng::World& world);
  // True when the store says changes cannot be saved (lost writes, or a store it could not
  // open for writing).
  static bool cannotSave(eng::World& world);

  void fields(eng::Fields& f) override;
  void onEnable() override;
  void update() override;
  void onfuncbtn();

 private:
  void refresh();
};

}  // namespace game
