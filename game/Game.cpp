#include "game/Game.h"

#include "engine/core/SceneData.h"
#include "engine/core/World.h"
#include "game/actors/ApplicatorListener.h"
#include "game/actors/Character.h"
#include "game/actors/CostumeController.h"
#include "game/actors/CostumeManager.h"
#include "game/actors/DrawLine.h"
#include "game/actors/IgnoreToCollide.h"
#include "game/actors/Playground.h"
#include "game/actors/SaveParent.h"
#include "game/actors/Triggerfloor.h"
#include "game/anim/Beckon.h"
#include "game/anim/PendulumScript.h"
#include "game/anim/TweenMoveHelper.h"
#include "game/anim/TweenRotateHelper.h"
#include "game/anim/TweenScaleHelper.h"
#include "game/audio/SoundManager.h"
#include "game/rooms/SchoolCorridor.h"
#include "game/rooms/SchoolUpperCorridor.h"
#include "game/rooms/Washroom.h"
#include "game/rooms/classroom.h"
#include "game/rooms/groundScript.h"
#include "game/rooms/labScript.h"
#include "game/rooms/library.h"
#include "game/rooms/officeroom.h"
#include "game/services/AdCaller.h"
#include "game/services/AdManager.h"
#include "game/services/BigBanner.h"
#include "game/services/BigBannerHandler.h"
#include "game/services/ConsentManager.h"
#include "game/services/RewardedVideoAdCaller.h"
#include "game/services/ToastMessage.h"
#include "game/shell/Loading.h"
#include "game/shell/LoadingScene.h"
#include "game/shell/GrownUpsCorner.h"
#include "game/shell/MainScene.h"
#include "game/shell/outdoorScene.h"

namespace game {

void registerGame(eng::World& world) {
  auto& r = world.registry();
  r.add<SoundManager>();
  r.add<LoadingScene>();
  r.add<Loading>();
  r.add<loadingtext>();
  r.add<MainScene>();
  r.add<GrownUpsCorner>();
  r.add<outdoorScene>();
  r.add<SchoolCorridor>();
  r.add<officeroom>();
  r.add<groundScript>();
  r.add<SchoolUpperCorridor>();
  r.add<classroom>();
  r.add<labScript>();
  r.add<Washroom>();
  r.add<library>();
  r.add<PageSwipe>();
  r.add<CostumeController>();
  r.add<CostumeManager>();
  r.add<Character>();
  r.add<SaveParent>();
  r.add<Playground>();
  r.add<Triggerfloor>();
  r.add<IgnoreToCollide>();
  r.add<DrawLine>();
  r.add<AdManager>();
  r.add<AdCaller>();
  r.add<RewardedVideoAdCaller>();
  r.add<BigBanner>();
  r.add<BigBannerHandler>();
  r.add<ConsentManager>();
  r.add<ToastMessage>();
  r.add<ApplicatorListener>();
  r.add<TweenMoveHelper>();
  r.add<TweenScaleHelper>();
  r.add<TweenRotateHelper>();
  r.add<PendulumScript>();
  r.add<Beckon>();
}

eng::SceneRules sceneRules() {
  eng::SceneRules r;
  r.sceneOps = {"ReplaceScene"};
  r.sceneFields = {{"LoadingScene", "sceneToLoad"}};
  // Each controller that loads a scene by name, and the names it loads.
  r.loadedByCode = {{"MainScene", "outdoorScene"},
                    {"outdoorScene", "MainScene"},
                    {"outdoorScene", "SchoolCorridorScene"},
                    {"classroom", "SchoolUpperCorridorScene"},
                    {"labScript", "SchoolUpperCorridorScene"},
                    {"Washroom", "SchoolCorridorScene"},
                    {"groundScript", "outdoorScene"}};
  return r;
}

}  // namespace game
