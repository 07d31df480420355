// The three tween helpers: the named arguments they hand to the library, their defaults, when
// they ask, the from-forms, and the scale helper's requests and flattening.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/media/Media.h"
#include "engine/media/Tween.h"
#include "engine/physics/Physics.h"
#include "game/Game.h"
#include "game_world.h"
#include "game/anim/TweenMoveHelper.h"
#include "game/anim/TweenRotateHelper.h"
#include "game/anim/TweenScaleHelper.h"

namespace {

using eng::Ease;
using eng::LoopType;
using eng::Vec3;
using eng::tween::Args;
using game::TweenMoveHelper;
using game::TweenRotateHelper;
using game::TweenScaleHelper;

struct TweenHelpers : GameWorld {
  TweenHelpers() : GameWorld("Sky") {}
  // Inactive, so a helper added to it has its fields set before it is first enabled.
  eng::GameObject& thing(const char* name = "thing") {
    eng::GameObject& o = w->create(name);
    o.setActive(false);
    return o;
  }
  void frames(long n) { w->runFrames(n); }
};

TEST_F(TweenHelpers, ArgumentsInOrderWithDefaultsAndSettings) {
  TweenMoveHelper move;
  TweenScaleHelper scale;
  TweenRotateHelper rotate;
  const Args defaults{{"x", 0.f},
                      {"y", 0.f},
                      {"time", 1.f},
                      {"islocal", false},
                      {"easetype", Ease::linear},
                      {"delay", 0.f},
                      {"looptype", LoopType::none}};
  const Args rotateDefaults{{"x", 0.f},
                            {"y", 0.f},
                            {"z", 0.f},
                            {"time", 1.f},
                            {"easetype", Ease::linear},
                            {"delay", 0.f},
                            {"looptype", LoopType::none}};
  EXPECT_EQ(move.tweenArgs(), defaults);
  EXPECT_FALSE(move.playOnce);
  EXPECT_EQ(move.toTransform, TweenMoveHelper::MoveTo);
  EXPECT_EQ(scale.tweenArgs(), defaults);
  EXPECT_EQ(scale.toTransform, TweenScaleHelper::ScaleTo);
  EXPECT_EQ(rotate.tweenArgs(), rotateDefaults);
  EXPECT_EQ(rotate.toTransform, TweenRotateHelper::RotateTo);

  // Set: z of a move or scale end point is never passed; the rotation passes all three angles
  // and no "islocal".
  move.EndPoint = scale.EndPoint = rotate.EndingRotation = {3, -2, 9};
  move.time = scale.time = rotate.time = 2.5f;
  move.delay = scale.delay = rotate.delay = 0.25f;
  move.local = scale.local = true;
  move.EaseType = scale.EaseType = rotate.EaseType = Ease::easeOutBack;
  move.loopType = scale.loopType = rotate.loopType = LoopType::pingPong;
  const Args set{{"x", 3.f},
                 {"y", -2.f},
                 {"time", 2.5f},
                 {"islocal", true},
                 {"easetype", Ease::easeOutBack},
                 {"delay", 0.25f},
                 {"looptype", LoopType::pingPong}};
  const Args rotateSet{{"x", 3.f},
                       {"y", -2.f},
                       {"z", 9.f},
                       {"time", 2.5f},
                       {"easetype", Ease::easeOutBack},
                       {"delay", 0.25f},
                       {"looptype", LoopType::pingPong}};
  EXPECT_EQ(move.tweenArgs(), set);
  EXPECT_EQ(scale.tweenArgs(), set);
  EXPECT_EQ(rotate.tweenArgs(), rotateSet);
}

TEST_F(TweenHelpers, SceneDataNamesTheFormsCurvesAndLoops) {
  std::string path =
      (std::filesystem::temp_directory_path() / ("tween_helpers_" + std::to_string(::getpid()) + ".json")).string();
  std::ofstream(path) << R"({"scene": "S", "objects": [
    {"name": "a", "components": [{"type": "TweenMoveHelper", "toTransform": "MoveFrom", "EaseType": "easeInSine",
      "loopType": "loop", "EndPoint": [1, 2], "playOnce": true, "local": true, "time": 3, "delay": 1}]},
    {"name": "b", "components": [{"type": "TweenScaleHelper", "toTransform": "ScaleeFrom"}]},
    {"name": "c", "components": [{"type": "TweenRotateHelper", "toTransform": "RotateFrom", "EndingRotation": [0, 0, 45]}]},
    {"name": "d", "components": [{"type": "TweenMoveHelper", "toTransform": 7, "playOnce": true}]}]})";
  w->addSceneFromFile(path);
  std::filesystem::remove(path);
  auto& a = w->find("a")->req<TweenMoveHelper>();
  EXPECT_EQ(a.toTransform, TweenMoveHelper::MoveFrom);
  EXPECT_EQ(a.tweenArgs(), (Args{{"x", 1.f},
                                 {"y", 2.f},
                                 {"time", 3.f},
                                 {"islocal", true},
                                 {"easetype", Ease::easeInSine},
                                 {"delay", 1.f},
                                 {"looptype", LoopType::loop}}));
  EXPECT_TRUE(a.playOnce);
  EXPECT_EQ(w->find("b")->req<TweenScaleHelper>().toTransform, TweenScaleHelper::ScaleeFrom);
  EXPECT_EQ(w->find("c")->req<TweenRotateHelper>().toTransform, TweenRotateHelper::RotateFrom);
  // Any value but 1 is the to-form.
  eng::GameObject& d = *w->find("d");
  d.localPosition = {4, 4, 0};
  d.req<TweenMoveHelper>().PlayTween();
  frames(30);
  EXPECT_NEAR(d.localPosition.x, 2, 1e-3);
}

// Left at its defaults, a move helper takes its object to world x 0, y 0 in a second,
// linearly, once, with z left alone.
TEST_F(TweenHelpers, AMoveAtItsDefaults) {
  eng::GameObject& tray = w->create("tray");
  tray.localPosition = {10, 0, 0};
  eng::GameObject& o = w->create("thing", &tray);
  o.localPosition = {-7, 4, 5};  // world (3, 4, 5)
  o.add<TweenMoveHelper>();
  frames(1);  // asked before this first frame
  frames(30);
  EXPECT_NEAR(o.position().x, 1.5, 1e-3);
  EXPECT_NEAR(o.position().y, 2, 1e-3);
  frames(30);
  EXPECT_EQ(o.position(), (Vec3{0, 0, 5}));
  EXPECT_EQ(eng::tween::count(o), 0);
  frames(60);
  EXPECT_EQ(o.position(), (Vec3{0, 0, 5}));
}

TEST_F(TweenHelpers, PlayOnceWaitsForPlayTween) {
  eng::GameObject& o = w->create("thing");
  o.localPosition = {2, 2, 0};
  auto& m = o.add<TweenMoveHelper>();
  m.playOnce = true;
  m.EndPoint = {6, 2, 0};
  frames(90);
  EXPECT_EQ(o.localPosition, (Vec3{2, 2, 0}));
  EXPECT_EQ(eng::tween::count(o), 0);
  m.PlayTween();
  frames(30);
  EXPECT_NEAR(o.localPosition.x, 4, 1e-3);
  frames(30);
  EXPECT_EQ(o.localPosition, (Vec3{6, 2, 0}));
}

// The from-forms put the object at the given value when they ask (before their delay), then
// bring it back to where it stood in the scene; the to-forms wait where it is.
TEST_F(TweenHelpers, FromFormsStartAtTheGivenValue) {
  struct Case {
    const char* what;
    std::function<void(eng::GameObject&, bool from)> add;
    Vec3 eng::GameObject::*value;
    Vec3 scene, given;
  };
  auto setUp = [](auto& h) {
    h.time = 1;
    h.delay = 0.5f;
    h.EaseType = Ease::easeInOutQuad;
  };
  const Case cases[] = {
      {"move",
       [&](eng::GameObject& o, bool from) {
         auto& h = o.add<TweenMoveHelper>();
         setUp(h);
         h.EndPoint = {6, -2, 8};
         h.local = true;
         h.toTransform = from ? TweenMoveHelper::MoveFrom : TweenMoveHelper::MoveTo;
       },
       &eng::GameObject::localPosition,
       {1, 2, 3},
       {6, -2, 3}},
      {"scale",
       [&](eng::GameObject& o, bool from) {
         auto& h = o.add<TweenScaleHelper>();
         setUp(h);
         h.EndPoint = {0.4f, 0.25f, 8};
         h.toTransform = from ? TweenScaleHelper::ScaleeFrom : TweenScaleHelper::ScaleTo;
       },
       &eng::GameObject::localScale,
       {1, 1, 1},
       {0.4f, 0.25f, 1}},
      {"rotate",
       [&](eng::GameObject& o, bool from) {
         auto& h = o.add<TweenRotateHelper>();
         setUp(h);
         h.EndingRotation = {10, 20, 30};
         h.toTransform = from ? TweenRotateHelper::RotateFrom : TweenRotateHelper::RotateTo;
       },
       &eng::GameObject::localEuler,
       {0, 0, 90},
       {10, 20, 30}},
  };
  for (const Case& c : cases)
    for (bool from : {true, false}) {
      SCOPED_TRACE(std::string(c.what) + (from ? " from" : " to"));
      eng::GameObject& o = thing();
      o.*c.value = c.scene;
      c.add(o, from);
      o.setActive(true);
      frames(1);
      EXPECT_EQ(o.*c.value, from ? c.given : c.scene);
      frames(29);
      EXPECT_EQ(o.*c.value, from ? c.given : c.scene);  // held through the delay
      frames(61);
      EXPECT_EQ(o.*c.value, from ? c.scene : c.given);
      w->destroy(o);
      frames(1);
    }
}

TEST_F(TweenHelpers, TheScaleHelperAsksOnEnablingAndAgainBeforeItsFirstFrame) {
  eng::GameObject& o = thing();
  auto& box = o.add<eng::BoxCollider2D>();
  box.setEnabled(false);
  auto& h = o.add<TweenScaleHelper>();
  h.EndPoint = {1, 1, 0};
  o.localScale = {1, 0, 1};
  o.setActive(true);  // enabled: the first request, and the collider with it
  EXPECT_TRUE(box.enabled());
  EXPECT_EQ(eng::tween::count(o), 1);
  box.setEnabled(false);
  frames(1);  // before the first frame: the second request
  EXPECT_TRUE(box.enabled());
  EXPECT_EQ(eng::tween::count(o), 1);  // the same tween, not restarted
  box.setEnabled(false);
  frames(29);  // and no more after that
  EXPECT_FALSE(box.enabled());
  EXPECT_NEAR(o.localScale.y, 0.5, 1e-3);
  EXPECT_EQ(o.localScale.x, 1);
  EXPECT_EQ(o.localScale.z, 1);
  frames(31);
  EXPECT_EQ(o.localScale, (Vec3{1, 1, 1}));
}

// Hidden, a scale helper lies flat with its collider on, so shown again it grows out of a line.
TEST_F(TweenHelpers, DisablingFlattensAndShowingAgainGrows) {
  eng::GameObject& o = thing();
  auto& box = o.add<eng::BoxCollider2D>();
  auto& h = o.add<TweenScaleHelper>();
  h.EndPoint = {1, 1, 0};
  h.time = 0.5f;
  o.setActive(true);
  frames(60);
  box.setEnabled(false);
  o.setActive(false);
  EXPECT_EQ(o.localScale, (Vec3{1, 0, 1}));
  EXPECT_TRUE(box.enabled());
  o.setActive(true);
  frames(15);
  EXPECT_NEAR(o.localScale.y, 0.5, 1e-3);
  frames(15);
  EXPECT_EQ(o.localScale, (Vec3{1, 1, 1}));
  // The helper switched off on its own does the same.
  h.setEnabled(false);
  EXPECT_EQ(o.localScale, (Vec3{1, 0, 1}));

  // Without a collider the tween is still asked for, but hiding stops before the flattening.
  eng::GameObject& bare = thing("bare");
  bare.add<TweenScaleHelper>().EndPoint = {2, 2, 0};
  bare.setActive(true);
  EXPECT_EQ(eng::tween::count(bare), 1);
  frames(30);
  bare.setActive(false);
  EXPECT_NEAR(bare.localScale.y, 1.5, 1e-3);
}

// The once-per-run flag is set when a game starts and cleared by the first move helper's
// frame; the move it would allow is never made.
TEST_F(TweenHelpers, TheOncePerRunFlagIsSpentWithoutAMove) {
  EXPECT_TRUE(TweenMoveHelper::playTweenForOnce.get());
  eng::GameObject& o = w->create("thing");
  o.localPosition = {2, 2, 0};
  auto& m = o.add<TweenMoveHelper>();
  m.playOnce = true;
  m.EndPoint = {6, 6, 0};
  frames(1);
  EXPECT_FALSE(TweenMoveHelper::playTweenForOnce.get());
  frames(60);
  EXPECT_EQ(o.localPosition, (Vec3{2, 2, 0}));
  EXPECT_EQ(eng::tween::count(o), 0);
  eng::World next;  // a new game starts with the flag set again
  EXPECT_TRUE(TweenMoveHelper::playTweenForOnce.get());
}

}  // namespace
