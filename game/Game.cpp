/*
 * Holds one table that ties each scene to the component that runs it and to the scenes that
 * component's code loads, and derives everything else from it. Registration walks the table to add
 * the controllers to the world's registry, then adds the other behaviours by hand. The scene rules
 * flatten the same table into controller and scene pairs, which registration also passes to the
 * world. Toy placement reads the table too, to tell which buttons lead out of a room.
 */
#include "game/Game.h"

#include "engine/core/Registry.h"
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
#include "game/anim/TapAnswer.h"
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
#include "game/shell/PlainRoom.h"
#include "game/shell/outdoorScene.h"

namespace game {

namespace {
// The captureless lambda keeps the controller's type after the template returns, so rows of
// different types fit one vector and can still register themselves later.
template <class Controller>
ScenePlay playedBy(const char* scene, std::vector<CodeExit> codeExits = {}) {
  return {scene, Controller::kType, std::move(codeExits), [](eng::Registry& r) { r.add<Controller>(); }};
}
}  // namespace

// One line a scene, in catalogue order: its name, its controller, the ways out its code takes.
const std::vector<ScenePlay>& scenePlays() {
  // Built on the first call and shared by reference afterwards, so callers may walk it often
  // without copying it.
  static const std::vector<ScenePlay> all = {
      playedBy<MainScene>("MainScene", {{"playButton", "outdoorScene"}}),
      playedBy<outdoorScene>("outdoorScene", {{"", "MainScene"}, {"enterButton", "SchoolCorridorScene", "Button"}}),
      playedBy<SchoolCorridor>("SchoolCorridorScene"),
      playedBy<SchoolUpperCorridor>("SchoolUpperCorridorScene"),
      playedBy<classroom>("classroomScene", {{"corridorButton", "SchoolUpperCorridorScene"}}),
      playedBy<labScript>("labScene", {{"corridorButton", "SchoolUpperCorridorScene"}}),
      playedBy<officeroom>("officeScene"),
      playedBy<Washroom>("washroomScene", {{"corridorButton", "SchoolCorridorScene"}}),
      playedBy<groundScript>("groundScene", {{"outdoorButton", "outdoorScene"}}),
      playedBy<library>("libraryScene"),
  };
  return all;
}

// Both names must match exactly. The exit "corridorButton" of the labScript row gives
// "SchoolUpperCorridorScene"; an unknown controller or control gives an empty string, which
// keepsClearOfToys reads as no way out.
std::string codeExit(const std::string& controller, const std::string& control) {
  for (const ScenePlay& s : scenePlays())
    if (s.controller == controller)
      for (const CodeExit& e : s.codeExits)
        if (e.control == control) return e.scene;
  return "";
}

void registerGame(eng::World& world) {
  auto& r = world.registry();
  r.add<SoundManager>();
  r.add<LoadingScene>();
  r.add<Loading>();
  r.add<loadingtext>();
  // A controller given a row in the table is registered here and needs no line of its own below.
  for (const ScenePlay& s : scenePlays()) s.add(r);
  r.add<PlainRoom>();  // the rooms of the catalogue with no code of their own
  r.add<GrownUpsCorner>();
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
  r.add<TapAnswer>();
  world.setLoadedByCode(sceneRules().loadedByCode);
}

eng::SceneRules sceneRules() {
  eng::SceneRules r;
  // keepsClearOfToys copies this list once, on first use: a button bound to one of these
  // operations also counts as a way out that no toy may cover.
  r.sceneOps = {"ReplaceScene"};
  r.sceneFields = {{"LoadingScene", "sceneToLoad"}, {"PlainRoom", "wayBack"}};
  // Each controller that loads a scene by name, and the names it loads.
  for (const ScenePlay& s : scenePlays())
    for (const CodeExit& e : s.codeExits) r.loadedByCode.emplace_back(s.controller, e.scene);
  // A controller with two exits, such as outdoorScene, adds two pairs; one without code exits,
  // such as library, adds none.
  return r;
}

}  // namespace game
