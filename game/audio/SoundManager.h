#pragma once
// The game's one player of sound effects. It survives scene loads; every caller goes through
// SoundManager::instance() and plays one clip once on the manager's first audio source.
// The grown-ups' corner's settings live in the preference store and are applied by the live
// manager: "MusicOff" non-zero silences the background music, "EffectsVolume" (percent,
// 100 when absent) scales the effects source's own volume. At their defaults the volumes
// are the scene's.
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Slots.h"
#include "engine/media/AudioSource.h"

namespace game {

class SoundManager : public eng::Component {
  LS_COMPONENT(SoundManager)
 public:
  bool isTesting = false;
  bool showDebugLogs = false;
  eng::AudioClip bell, beep, doorOpen, doorClose, play, home, cupboardClose, cupboardOpen, lightSwitch, grid,
      machinebtnTap, chalk, ball, utensils, eating, lab, lab1, lab2, smash, drum;
  std::vector<eng::AudioClip> verbal;
  std::vector<eng::AudioClip> mic;
  eng::CompRef<eng::AudioSource> Background;  // the background-music source

  // The live sound manager; found among the loaded objects when none has registered yet.
  // Throws eng::Missing when there is none at all, which ends the caller's handler.
  static SoundManager& instance();

  void fields(eng::Fields& f) override;
  void awake() override;

  void PlaybellSound();
  void PlayOpenDoorSound();
  void PlayCloseDoorSound();
  void PlayClickSound();
  void PlayDrumBeatSound();
  void PlayCupboardCloseSound();
  void PlayVerbalSound();
  void PlayMicSound();
  void PlayMic1Sound();
  void PlayhomeSound();
  void PlaybeepSound();
  void PlaySmashSound();
  void PlayCupboardOpenSound();
  void PlaylightSwitchSound();
  void PlaygridSound();
  void PlaychalkSound();
  void PlayballSound();
  void PlayutensilSound();
  void PlayeatingSound();
  void PlaylabSound();
  void Playlab1Sound();
  void Playlab2Sound();
  void SetBackgroundMusicVolume(float value);
  void SetBackgroundMusicPitch(float value);

  static constexpr const char* kMusicOffKey = "MusicOff";
  static constexpr const char* kEffectsVolumeKey = "EffectsVolume";
  static int effectsPercent();  // the stored setting, 0 to 100
  // Sets both volumes from the stored settings (after the corner changes one).
  void ApplySettings();

 private:
  static eng::WorldSlot<eng::Ref<SoundManager>> _instance;
  void playOnce(const eng::AudioClip& clip);
  // The scene's own volumes, the settings' 100 %; read when first applied.
  float sceneMusicVolume_ = -1, sceneEffectsVolume_ = -1;
};

}  // namespace game
