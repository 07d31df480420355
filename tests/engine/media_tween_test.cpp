// Tweens as the game asks for them: values along the curve, from-forms, untouched axes, loops,
// delays, one tween per kind, local and world moves, holding still under a finger, and bad
// arguments.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/media/Media.h"
#include "engine/media/TweenSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/Ui.h"

using namespace eng;
using tween::Args;

namespace {

// Scene data names the curve and the loop type by their names.
struct Settings : Component {
  LS_COMPONENT(Settings)
 public:
  Ease ease = Ease::linear;
  LoopType loop = LoopType::none;
  void fields(Fields& f) override {
    f.enumOf("EaseType", ease, tween::kEaseNames);
    f.enumOf("loopType", loop, tween::kLoopNames);
  }
};

struct MediaTweenTest : ::testing::Test {
  std::unique_ptr<World> w;
  GameObject* obj = nullptr;
  void SetUp() override {
    log::setEcho(false);
    w = std::make_unique<World>(WorldConfig{LS_SOURCE_DATA_DIR, "", 1});
    registerMedia(*w);
    obj = &w->create("Panel");
    obj->localPosition = {1, 2, 3};
  }
  void TearDown() override {
    w.reset();
    log::setEcho(true);
  }
  void frames(long n) { w->runFrames(n); }
};

TEST_F(MediaTweenTest, ValuesAlongTheCurve) {
  struct Case {
    Ease ease;
    long frame;  // of 60, the tween's second
    float x;     // from 0 to 10
  };
  const Case cases[] = {
      {Ease::linear, 15, 2.5f},           {Ease::linear, 30, 5.f},         {Ease::linear, 60, 10.f},
      {Ease::easeInQuad, 30, 2.5f},       {Ease::easeOutQuad, 30, 7.5f},   {Ease::easeInOutCubic, 15, 0.625f},
      {Ease::easeInOutCubic, 45, 9.375f}, {Ease::easeOutBounce, 60, 10.f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("frame " + std::to_string(c.frame));
    obj->localPosition = {0, 2, 3};
    tween::moveTo(*obj, {{"x", 10.f}, {"time", 1.f}, {"easetype", c.ease}});
    frames(c.frame);
    EXPECT_NEAR(obj->localPosition.x, c.x, 1e-3);
    tween::stop(*obj);
  }
  // Every curve starts at 0 and lands on 1; the in-out ones pass 0.5 halfway.
  for (auto& [name, value] : tween::kEaseNames) {
    SCOPED_TRACE(name);
    Ease e = static_cast<Ease>(value);
    EXPECT_NEAR(tween::ease(e, 0), 0, 1e-6);
    EXPECT_NEAR(tween::ease(e, 1), 1, 1e-6);
    if (std::string(name).find("InOut") != std::string::npos) {
      EXPECT_NEAR(tween::ease(e, 0.5f), 0.5, 1e-4);
    }
  }
}

TEST_F(MediaTweenTest, FromFormsStartAtTheGivenValueAtOnceAndReturn) {
  struct Case {
    const char* what;
    void (*op)(GameObject&, const Args&);
    Vec3 GameObject::*value;
    Vec3 original, given, half;
  };
  const Case cases[] = {
      {"move", tween::moveFrom, &GameObject::localPosition, {1, 2, 3}, {5, 6, 3}, {3, 4, 3}},
      {"scale", tween::scaleFrom, &GameObject::localScale, {1, 1, 1}, {0, 3, 1}, {0.5f, 2, 1}},
      {"rotate", tween::rotateFrom, &GameObject::localEuler, {0, 0, 90}, {10, 20, 30}, {5, 10, 60}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    obj->*c.value = c.original;
    Args args{{"x", c.given.x}, {"y", c.given.y}};
    if (c.op == tween::rotateFrom) args.push_back({"z", c.given.z});
    args.insert(args.end(), {{"time", 1.f}, {"islocal", true}, {"easetype", Ease::linear}, {"delay", 0.5f}});
    c.op(*obj, args);
    EXPECT_EQ(obj->*c.value, c.given);  // at once, before the delay
    frames(20);
    EXPECT_EQ(obj->*c.value, c.given);  // held during the delay
    frames(40);
    Vec3 v = obj->*c.value;
    EXPECT_NEAR(v.x, c.half.x, 1e-3);
    EXPECT_NEAR(v.y, c.half.y, 1e-3);
    EXPECT_NEAR(v.z, c.half.z, 1e-3);
    frames(31);
    EXPECT_EQ(obj->*c.value, c.original);
    EXPECT_EQ(tween::count(*obj), 0);
  }
}

TEST_F(MediaTweenTest, UntouchedAxesAreNeverWritten) {
  tween::moveTo(*obj, {{"x", 7.f}, {"time", 1.f}});
  frames(30);
  obj->localPosition.y = -4;  // someone else moves y meanwhile
  frames(30);
  EXPECT_EQ(obj->localPosition, (Vec3{7, -4, 3}));
  tween::scaleTo(*obj, {{"y", 3.f}, {"time", 0.f}});
  frames(1);
  EXPECT_EQ(obj->localScale, (Vec3{1, 3, 1}));
}

TEST_F(MediaTweenTest, LoopAndPingPong) {
  struct Case {
    LoopType loop;
    long frame;
    float x;
  };
  const Case cases[] = {
      {LoopType::pingPong, 30, 5},  {LoopType::pingPong, 60, 10},    {LoopType::pingPong, 90, 5},
      {LoopType::pingPong, 120, 0}, {LoopType::pingPong, 135, 2.5f}, {LoopType::loop, 75, 2.5f},
      {LoopType::none, 90, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("frame " + std::to_string(c.frame));
    obj->localPosition = {0, 0, 0};
    tween::moveTo(*obj, {{"x", 10.f}, {"time", 1.f}, {"looptype", c.loop}});
    frames(c.frame);
    EXPECT_NEAR(obj->localPosition.x, c.x, 1e-3);
    EXPECT_EQ(tween::count(*obj), c.loop == LoopType::none ? 0 : 1);
    tween::stop(*obj);
  }
}

TEST_F(MediaTweenTest, DelayedToFormStartsFromWhereTheObjectIsThen) {
  tween::moveTo(*obj, {{"x", 11.f}, {"time", 1.f}, {"delay", 0.5f}});
  frames(15);
  EXPECT_FLOAT_EQ(obj->localPosition.x, 1);
  obj->localPosition.x = 3;  // moved during the delay: the tween starts from here
  frames(15 + 30);
  EXPECT_NEAR(obj->localPosition.x, 7, 1e-3);
}

TEST_F(MediaTweenTest, OneTweenPerKindAndObject) {
  tween::moveTo(*obj, {{"x", 10.f}, {"time", 1.f}});
  tween::scaleTo(*obj, {{"x", 2.f}, {"time", 1.f}});
  frames(30);
  EXPECT_EQ(tween::count(*obj), 2);
  // Asking for exactly the same again changes nothing.
  tween::moveTo(*obj, {{"x", 10.f}, {"time", 1.f}});
  frames(30);
  EXPECT_FLOAT_EQ(obj->localPosition.x, 10);
  // A different move replaces the running one; the scale goes on.
  tween::moveTo(*obj, {{"x", 0.f}, {"time", 2.f}});
  tween::scaleTo(*obj, {{"x", 4.f}, {"time", 1.f}});
  tween::moveTo(*obj, {{"x", -10.f}, {"time", 1.f}});
  EXPECT_EQ(tween::count(*obj), 2);
  frames(60);
  EXPECT_FLOAT_EQ(obj->localPosition.x, -10);
  EXPECT_FLOAT_EQ(obj->localScale.x, 4);

  // Inactive objects pause; destroyed ones end their tweens.
  tween::moveTo(*obj, {{"x", 0.f}, {"time", 1.f}});
  obj->setActive(false);
  frames(60);
  EXPECT_FLOAT_EQ(obj->localPosition.x, -10);
  obj->setActive(true);
  frames(30);
  EXPECT_NEAR(obj->localPosition.x, -5, 1e-3);
  w->destroy(*obj);
  frames(2);
  EXPECT_EQ(w->system<TweenSystem>()->size(), 0u);
}

TEST_F(MediaTweenTest, WorldAndLocalMovesAndBadArguments) {
  GameObject& parent = w->create("Tray");
  parent.localPosition = {10, 0, 0};
  obj->setParent(&parent, false);
  obj->localPosition = {0, 0, 0};
  tween::moveTo(*obj, {{"x", 12.f}, {"time", 0.f}});  // world by default
  frames(1);
  EXPECT_FLOAT_EQ(obj->position().x, 12);
  EXPECT_FLOAT_EQ(obj->localPosition.x, 2);
  tween::moveTo(*obj, {{"x", 1.f}, {"time", 0.f}, {"islocal", true}});
  frames(1);
  EXPECT_FLOAT_EQ(obj->position().x, 11);
  parent.localEuler.z = 30;
  tween::rotateTo(*obj, {{"z", 90.f}, {"time", 0.f}});  // world z
  frames(1);
  EXPECT_FLOAT_EQ(obj->rotationZ(), 90);
  EXPECT_FLOAT_EQ(obj->localEuler.z, 60);

  EXPECT_THROW(tween::moveTo(*obj, {{"speed", 1.f}}), DataError);
  EXPECT_THROW(tween::moveTo(*obj, {{"time", true}}), DataError);
  EXPECT_THROW(tween::scaleTo(*obj, {{"easetype", LoopType::loop}}), DataError);
  EXPECT_EQ(tween::count(*obj), 0);
}

TEST_F(MediaTweenTest, SceneDataNamesEveryCurveAndLoopType) {
  w->registry().add<Settings>();
  std::string path =
      (std::filesystem::temp_directory_path() / ("media_tween_" + std::to_string(::getpid()) + ".json")).string();
  std::ofstream(path) << R"({"scene": "S", "objects": [{"name": "a", "components": [
    {"type": "Settings", "EaseType": "easeInOutBack", "loopType": "pingPong"}]}]})";
  w->addSceneFromFile(path);
  auto& s = w->find("a")->req<Settings>();
  EXPECT_EQ(s.ease, Ease::easeInOutBack);
  EXPECT_EQ(s.loop, LoopType::pingPong);
  std::filesystem::remove(path);
  // The table lists every curve once, in the enumeration's order.
  int i = 0;
  for (auto& [name, value] : tween::kEaseNames) EXPECT_EQ(value, i++) << name;
  EXPECT_EQ(i, static_cast<int>(Ease::easeInOutBounce) + 1);
}

// A finger on a tweened object, or on something inside it, holds its tweens where they are;
// they go on from there when the finger lifts. Tweens of other objects carry on meanwhile.
TEST_F(MediaTweenTest, TweensHoldStillUnderAFinger) {
  registerUi(*w);
  w->addEmptyScene("Room");
  struct Case {
    const char* what;
    bool pressChild;
  };
  const Case cases[] = {{"on the object", false}, {"on its child", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GameObject& button = w->create("button");
    button.size = {2, 2};
    button.add<Image>();
    GameObject& icon = w->create("icon", &button);
    icon.size = {1, 1};
    icon.add<Image>();
    GameObject& cloud = w->create("cloud");  // elsewhere, untouched
    cloud.setPosition({-8, 4, 0});
    tween::moveTo(button, {{"y", 2.f}, {"time", 1.f}});
    tween::moveTo(cloud, {{"x", -4.f}, {"time", 1.f}});
    frames(15);
    float y = button.position().y;
    EXPECT_NEAR(y, 0.5, 1e-3);
    Vec2 at = worldToScreen({0, y + (c.pressChild ? 0.f : 0.8f)});
    w->input().press(at);
    frames(30);
    EXPECT_FLOAT_EQ(button.position().y, y);
    EXPECT_NEAR(cloud.position().x, -8 + 4 * 45 / 60.f, 1e-3);
    w->input().release(at);
    frames(15);
    EXPECT_NEAR(button.position().y, 1.0, 1e-3);  // a quarter more, not a jump to the end
    frames(30);
    EXPECT_FLOAT_EQ(button.position().y, 2);
    w->destroy(button);
    w->destroy(cloud);
    frames(1);
  }
}

}  // namespace
