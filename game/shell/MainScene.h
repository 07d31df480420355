#pragma once
// The main menu: play, rate us, more games, the quit panel the back key brings up, and the
// grown-ups' corner behind the grown-ups' check.
#include <string>

#include "engine/core/Component.h"

namespace game {

class MainScene : public eng::Component {
  LS_COMPONENT(MainScene)
 public:
  eng::Ref<eng::GameObject> QuitGame;
  eng::Ref<eng::GameObject> grownUpsCorner;  // inactive as the scene loads
  // Store links are settings in scene data: this app's page and the maker's other games.
  std::string rateUsUrl;
  std::string moreGamesUrl;

  void fields(eng::Fields& f) override;
  void start() override;
  void update() override { OnBackKeyPressed(); }
  void onfuncbtn();

 private:
  void OnBackKeyPressed();
};

}  // namespace game
