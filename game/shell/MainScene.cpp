#include "game/shell/MainScene.h"

#include "engine/core/World.h"
#include "engine/services/Device.h"
#include "game/audio/SoundManager.h"
#include "game/shell/Room.h"

namespace game {

void MainScene::fields(eng::Fields& f) {
  f.field("QuitGame", QuitGame);
  f.field("rateUsUrl", rateUsUrl);
  f.field("moreGamesUrl", moreGamesUrl);
  f.op("onfuncbtn", [this] { onfuncbtn(); });
}

// The menu only fixes the resolution: no multi-touch switch, costumes or banner here.
void MainScene::start() { room::setResolution(); }

void MainScene::OnBackKeyPressed() {
  if (world().input().backPressed) QuitGame->setActive(true);
}

void MainScene::onfuncbtn() {
  using room::clicked;
  if (clicked("playButton")) {
    SoundManager::instance().PlayClickSound();
    room::loadScene("outdoorScene");
  }
  if (clicked("yesButton")) {
    SoundManager::instance().PlayhomeSound();
    eng::device(world()).quit();
  }
  if (clicked("noButton")) {
    SoundManager::instance().PlayhomeSound();
    QuitGame->setActive(false);
  }
  if (clicked("rateUsButton")) eng::device(world()).openUrl(rateUsUrl);
  if (clicked("moreGameButton")) eng::device(world()).openUrl(moreGamesUrl);
}

}  // namespace game
