#include "game/shell/MainScene.h"

#include "engine/core/World.h"
#include "engine/services/Device.h"
#include "engine/services/ParentalGate.h"
#include "game/audio/SoundManager.h"
#include "game/shell/Room.h"
#include "game/shell/ScenePlay.h"

namespace game {

void MainScene::fields(eng::Fields& f) {
  f.field("QuitGame", QuitGame);
  f.field("grownUpsCorner", grownUpsCorner);
  f.field("rateUsUrl", rateUsUrl);
  f.field("moreGamesUrl", moreGamesUrl);
  f.op("onfuncbtn", [this] { onfuncbtn(); });
}

// The menu only fixes the resolution: no multi-touch switch, costumes or banner here.
void MainScene::start() { room::setResolution(); }

void MainScene::OnBackKeyPressed() {
  if (!world().input().backPressed) return;
  // Over the grown-ups' corner the back key closes the corner, as its close control does.
  if (grownUpsCorner && grownUpsCorner->activeSelf()) {
    SoundManager::instance().PlayhomeSound();
    grownUpsCorner->setActive(false);
    return;
  }
  QuitGame->setActive(true);
}

void MainScene::onfuncbtn() {
  using room::clicked;
  if (clicked("playButton")) {
    SoundManager::instance().PlayClickSound();
    room::loadScene(codeExit(kType, "playButton"));
  }
  if (clicked("yesButton")) {
    SoundManager::instance().PlayhomeSound();
    eng::device(world()).quit();
  }
  if (clicked("noButton")) {
    SoundManager::instance().PlayhomeSound();
    QuitGame->setActive(false);
  }
  // The store links leave the game, so a grown-up is asked first (the gate can be turned off).
  if (clicked("rateUsButton")) eng::parentalGate(world()).openLink(rateUsUrl);
  if (clicked("moreGameButton")) eng::parentalGate(world()).openLink(moreGamesUrl);
  if (clicked("grownUpsButton")) {
    eng::ParentalGate& gate = eng::parentalGate(world());
    eng::Ref<eng::GameObject> corner = grownUpsCorner;
    auto open = [corner] {
      if (corner) corner->setActive(true);
    };
    if (!gate.enabled())
      open();
    else
      gate.ask("grown-ups' corner", open, {}, "To open the grown-ups' corner, type this number in digits:");
  }
}

}  // namespace game
