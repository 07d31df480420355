/*
 * Keeps one manager alive across scenes and plays the effect clips through the audio source on its
 * own object. The manager registers in _instance either from awake() or from the first instance()
 * call, whichever comes first, and both ways end in ApplySettings. The play methods all pass
 * through playOnce, while the background music has a source of its own that is only adjusted here.
 */
#include "game/audio/SoundManager.h"

#include <algorithm>

#include "engine/core/World.h"
#include "engine/media/AudioSource.h"

namespace game {

eng::WorldSlot<eng::Ref<SoundManager>> SoundManager::_instance;

// Covers callers that run before the manager's awake(): it searches the loaded objects, registers
// the one it finds and does the same setup as awake(). Later calls skip the search and return the
// registered manager.
SoundManager& SoundManager::instance() {
  if (!_instance) {
    SoundManager* found = eng::world().findComponent<SoundManager>();
    if (!found) eng::missing("no sound manager in the loaded scenes");
    _instance = found;
    eng::world().dontDestroyOnLoad(found->gameObject());
    eng::World::guard("sound settings", [found] { found->ApplySettings(); });
  }
  return *_instance;
}

void SoundManager::fields(eng::Fields& f) {
  f.field("isTesting", isTesting);
  f.field("showDebugLogs", showDebugLogs);
  f.field("bell", bell);
  f.field("beep", beep);
  f.field("doorOpen", doorOpen);
  f.field("doorClose", doorClose);
  f.field("play", play);
  f.field("home", home);
  f.field("cupboardClose", cupboardClose);
  f.field("cupboardOpen", cupboardOpen);
  f.field("lightSwitch", lightSwitch);
  f.field("grid", grid);
  f.field("machinebtnTap", machinebtnTap);
  f.field("chalk", chalk);
  f.field("ball", ball);
  f.field("utensils", utensils);
  f.field("eating", eating);
  f.field("lab", lab);
  f.field("lab1", lab1);
  f.field("lab2", lab2);
  f.field("smash", smash);
  f.field("drum", drum);
  f.field("verbal", verbal);
  f.field("mic", mic);
  f.field("Background", Background);
  f.op("PlaychalkSound", [this] { PlaychalkSound(); });
  f.op("SetBackgroundMusicVolume", [this](float v) { SetBackgroundMusicVolume(v); });
  f.op("SetBackgroundMusicPitch", [this](float v) { SetBackgroundMusicPitch(v); });
}

// Creation step: the first manager stays for the whole run; later copies remove themselves.
void SoundManager::awake() {
  // Three cases: nobody is registered, so this one registers; another manager is registered, so
  // this copy goes; or instance() has already registered this very object, in which case neither
  // branch runs and the setup is not repeated.
  if (!_instance) {
    _instance = this;
    world().dontDestroyOnLoad(gameObject());
    ApplySettings();
  } else if (_instance.get() != this) {
    gameObject().setActive(false);  // gone at once; the object itself goes at the frame's end
    world().destroy(gameObject());
  }
}

void SoundManager::playOnce(const eng::AudioClip& clip) {
  gameObject().req<eng::AudioSource>().playOneShot(clip, 1.0f);
}

void SoundManager::PlaybellSound() { playOnce(bell); }
void SoundManager::PlayOpenDoorSound() { playOnce(doorOpen); }
void SoundManager::PlayCloseDoorSound() { playOnce(doorClose); }
void SoundManager::PlayClickSound() { playOnce(play); }
void SoundManager::PlayDrumBeatSound() { playOnce(drum); }
void SoundManager::PlayCupboardCloseSound() { playOnce(cupboardClose); }
// The ranges are fixed: entries past 3 and past 6 are never played.
void SoundManager::PlayVerbalSound() { playOnce(eng::at(verbal, world().random().range(0, 4))); }
void SoundManager::PlayMicSound() { playOnce(eng::at(mic, world().random().range(0, 7))); }
void SoundManager::PlayMic1Sound() { playOnce(eng::at(mic, 0)); }
void SoundManager::PlayhomeSound() { playOnce(home); }
void SoundManager::PlaybeepSound() { playOnce(beep); }
void SoundManager::PlaySmashSound() { playOnce(smash); }
void SoundManager::PlayCupboardOpenSound() { playOnce(cupboardOpen); }
void SoundManager::PlaylightSwitchSound() { playOnce(lightSwitch); }
void SoundManager::PlaygridSound() { playOnce(grid); }
void SoundManager::PlaychalkSound() { playOnce(chalk); }
void SoundManager::PlayballSound() { playOnce(ball); }
void SoundManager::PlayutensilSound() { playOnce(utensils); }
void SoundManager::PlayeatingSound() { playOnce(eating); }
void SoundManager::PlaylabSound() { playOnce(lab); }
void SoundManager::Playlab1Sound() { playOnce(lab1); }
void SoundManager::Playlab2Sound() { playOnce(lab2); }

// The value is not remembered: the next ApplySettings overwrites it with 0 or the scene's own
// music volume.
void SoundManager::SetBackgroundMusicVolume(float value) { Background->setVolume(value); }
void SoundManager::SetBackgroundMusicPitch(float value) { Background->setPitch(value); }

// Clamped because the store may hold any integer: 150 counts as 100 and -20 as 0.
int SoundManager::effectsPercent() { return std::clamp(eng::world().prefs().getInt(kEffectsVolumeKey, 100), 0, 100); }

// May run any number of times, because it scales from the remembered scene volume and not from the
// current one. With a scene volume of 0.8, a setting of 50 gives 0.4, and going back to 100 gives
// 0.8 again.
void SoundManager::ApplySettings() {
  auto& effects = gameObject().req<eng::AudioSource>();
  // A negative value means not read yet. The read must come before the first setVolume, or the
  // scaled volume would be taken for the scene's own.
  if (sceneEffectsVolume_ < 0) sceneEffectsVolume_ = effects.volume();
  effects.setVolume(sceneEffectsVolume_ * static_cast<float>(effectsPercent()) / 100.f);
  // Read even when the music is off, so that switching it on later has a volume to return to.
  if (sceneMusicVolume_ < 0) sceneMusicVolume_ = Background->volume();
  SetBackgroundMusicVolume(world().prefs().getInt(kMusicOffKey, 0) != 0 ? 0.f : sceneMusicVolume_);
}

}  // namespace game
