/*
 * Lets a grown-up change the stored settings and clear the children's progress. Clicks arrive at
 * onfuncbtn, which writes the preferences, has the sound manager apply the audio ones, and ends in
 * refresh() so the labels follow the store. The component keeps no copy of a setting: refresh()
 * reads each one afresh. The storage notice is also checked every frame.
 */
#include "game/shell/GrownUpsCorner.h"

#include <algorithm>

#include "engine/core/Prefs.h"
#include "engine/core/World.h"
#include "engine/services/Consent.h"
#include "engine/services/ParentalGate.h"
#include "engine/ui/Text.h"
#include "game/audio/SoundManager.h"
#include "game/services/AdManager.h"
#include "game/services/ConsentManager.h"
#include "game/shell/Room.h"

namespace game {

void GrownUpsCorner::fields(eng::Fields& f) {
  f.field("musicValue", musicValue);
  f.field("effectsValue", effectsValue);
  f.field("gateValue", gateValue);
  f.field("afreshConfirm", afreshConfirm);
  f.field("storageNotice", storageNotice);
  f.field("consentManager", consentManager);
  f.field("effectsStep", effectsStep);
  f.op("onfuncbtn", [this] { onfuncbtn(); });
}

// startAfresh() removes every key that is not in this list, so a new setting that must survive it
// has to be added here.
const std::vector<std::string>& GrownUpsCorner::keptKeys() {
  static const std::vector<std::string> kept = {SoundManager::kMusicOffKey, SoundManager::kEffectsVolumeKey,
                                                eng::ParentalGate::kOffKey, eng::consent::ConsentService::kAnswerKey,
                                                kRemoveAdsKey};
  return kept;
}

void GrownUpsCorner::startAfresh(eng::World& world) {
  const auto& kept = keptKeys();
  for (auto& [key, value] : world.prefs().all())
    if (std::find(kept.begin(), kept.end(), key) == kept.end()) world.prefs().remove(key);
}

// One lost write is enough for true. Without lost writes, a reported problem counts only while
// setAside() is empty: a problem with a store set aside gives false.
bool GrownUpsCorner::cannotSave(eng::World& world) {
  const eng::Prefs& p = world.prefs();
  // A damaged store set aside and started again saves; any other problem means it cannot.
  return p.lostWrites() > 0 || (!p.problem().empty() && p.setAside().empty());
}

void GrownUpsCorner::onEnable() {
  // Closing the corner leaves the confirmation card as it was, so a corner closed in the middle of
  // the question would otherwise open again with the card showing.
  if (afreshConfirm) afreshConfirm->setActive(false);
  refresh();
}

void GrownUpsCorner::update() {
  // A write lost while the corner is open shows at once.
  if (storageNotice) storageNotice->setActive(cannotSave(world()));
}

void GrownUpsCorner::refresh() {
  eng::Prefs& prefs = world().prefs();
  if (storageNotice) storageNotice->setActive(cannotSave(world()));
  if (musicValue) musicValue->req<eng::Text>().setText(prefs.getInt(SoundManager::kMusicOffKey) ? "off" : "on");
  if (effectsValue) effectsValue->req<eng::Text>().setText(std::to_string(SoundManager::effectsPercent()) + " %");
  if (gateValue) gateValue->req<eng::Text>().setText(eng::parentalGate(world()).enabled() ? "on" : "off");
}

void GrownUpsCorner::onfuncbtn() {
  using room::clicked;
  eng::Prefs& prefs = world().prefs();
  if (clicked("musicButton")) {
    // The key records "off": a stored 0 means the music plays, and a press then stores 1.
    prefs.setInt(SoundManager::kMusicOffKey, prefs.getInt(SoundManager::kMusicOffKey) ? 0 : 1);
    SoundManager::instance().ApplySettings();
  }
  if (clicked("effectsDownButton") || clicked("effectsUpButton")) {
    int step = clicked("effectsUpButton") ? effectsStep : -effectsStep;
    // Clamped to 0..100, so steps are not always reversible: with a step of 25, 90 goes up to 100,
    // and the next press down gives 75, not 65.
    prefs.setInt(SoundManager::kEffectsVolumeKey, std::clamp(SoundManager::effectsPercent() + step, 0, 100));
    SoundManager::instance().ApplySettings();
    SoundManager::instance().PlayClickSound();  // a sample of the new level
  }
  if (clicked("consentButton")) {
    SoundManager::instance().PlayClickSound();  // the form comes a moment later
    consentManager->AskAgain();
  }
  // Another "off" key: an enabled gate is switched off by storing 1, a disabled one switched on by
  // storing 0.
  if (clicked("gateButton")) prefs.setInt(eng::ParentalGate::kOffKey, eng::parentalGate(world()).enabled() ? 1 : 0);
  if (clicked("afreshButton")) afreshConfirm->setActive(true);
  if (clicked("afreshNoButton")) afreshConfirm->setActive(false);
  if (clicked("afreshYesButton")) {
    SoundManager::instance().PlayhomeSound();
    // Cleared before the menu is loaded, so the new scene starts from the emptied store. The load
    // waits for the frame's end, so refresh() below still works on the present scene.
    startAfresh(world());
    room::loadScene("MainScene");  // a fresh menu: the costume state starts again with it
  }
  if (clicked("cornerCloseButton")) {
    SoundManager::instance().PlayhomeSound();
    gameObject().setActive(false);
  }
  refresh();
}

}  // namespace game
