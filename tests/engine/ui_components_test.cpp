// Camera conversions, image fill and native size, sprite lookup, registration.
#include <gtest/gtest.h>

#include "engine/core/Errors.h"
#include "engine/core/World.h"
#include "engine/ui/Button.h"
#include "engine/ui/Camera.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "engine/ui/Ui.h"

using namespace eng;

// The cases fix the mapping: pixel (720, 360) is the world origin, 72 pixels make one unit and y
// is turned over. So (792, 288), 72 right and 72 up, is (1, 1). Points off the canvas follow the
// same rule unclamped.
TEST(UiCamera, ConvertsBothWaysAndRoundTripsExactly) {
  const Camera& cam = Camera::main();
  struct Case {
    Vec2 screen;
    Vec3 world;
  };
  std::vector<Case> cases = {
      {{720, 360}, {0, 0, 0}}, {{0, 0}, {-10, 5, 0}},          {{1440, 720}, {10, -5, 0}},
      {{792, 288}, {1, 1, 0}}, {{756, 396}, {0.5f, -0.5f, 0}}, {{-72, 0}, {-11, 5, 0}},
  };
  for (auto& c : cases) {
    EXPECT_EQ(cam.screenToWorld(c.screen), c.world) << c.screen.x << "," << c.screen.y;
    EXPECT_EQ(cam.worldToScreen(c.world), c.screen);
  }
  // Every pixel and sub-pixel position on (and well off) the canvas survives the trip.
  for (float x = -1440; x <= 2880; x += 0.125f)
    for (float y : {-300.f, 0.f, 0.75f, 359.5f, 360.f, 719.25f, 1000.5f}) {
      // Every x and y here is a multiple of 1/8, which float holds exactly, so the loop gathers no
      // error and strict equality is fair.
      Vec2 p{x, y};
      ASSERT_EQ(cam.worldToScreen(cam.screenToWorld(p)), p) << x << "," << y;
    }
  EXPECT_FLOAT_EQ(cam.orthographicSize(), 5.f);
}

struct UiParts : ::testing::Test {
  World w;
  // Initialised from w, so w has to stay declared above it.
  GameObject& obj = w.create("o");
};

TEST_F(UiParts, FillAmountIsClampedByTheImage) {
  Image& img = obj.add<Image>();
  EXPECT_EQ(img.fillAmount(), 1.f);
  struct Case {
    float set, read;
  };
  // 1.0000001f is stored as the float just above 1, so even an excess of one rounding step has to
  // read back as exactly 1.
  for (auto c :
       std::vector<Case>{{0.25f, 0.25f}, {1.0000001f, 1.f}, {-0.5f, 0.f}, {7.f, 1.f}, {0.f, 0.f}, {1.f, 1.f}}) {
    img.setFillAmount(c.set);
    EXPECT_EQ(img.fillAmount(), c.read) << c.set;
  }
  // Stepping by 0.05 from zero reaches exactly 1 after twenty steps and stays there.
  img.setFillAmount(0);
  // The loop tests this unclamped total, not the image's value, so the count of 20 depends on how
  // twenty float additions of 0.05f round.
  float progress = 0;
  int steps = 0;
  while (progress < 1.0f) progress += 0.05f, img.setFillAmount(progress), ++steps;
  EXPECT_EQ(steps, 20);
  EXPECT_EQ(img.fillAmount(), 1.f);
}

// Native size is the sprite's pixels divided by 72: 144x72 gives 2 by 1. The emoji and the ellipse
// name no size and come out at 128 and 100 pixels.
TEST_F(UiParts, SpritesResolveAndGiveTheirNativeSize) {
  struct Case {
    const char* ref;
    SpriteData::Kind kind;
    Vec2 size;  // world units after setNativeSize
  };
  std::vector<Case> cases = {
      {"emoji:🍔", SpriteData::Kind::Emoji, {128 / 72.f, 128 / 72.f}},
      {"shape:rect:#ff0000@144x72", SpriteData::Kind::Rect, {2, 1}},
      {"shape:round:#00ff0080:20@360x72", SpriteData::Kind::RoundRect, {5, 1}},
      {"shape:ellipse:#0000ff", SpriteData::Kind::Ellipse, {100 / 72.f, 100 / 72.f}},
  };
  Image& img = obj.add<Image>();
  for (auto& c : cases) {
    Sprite s = w.assets().sprite(c.ref);
    ASSERT_TRUE(s) << c.ref;
    EXPECT_EQ(s->kind, c.kind) << c.ref;
    EXPECT_EQ(w.assets().sprite(c.ref), s) << "looked up once: " << c.ref;
    img.setSprite(s);
    img.setNativeSize();
    EXPECT_FLOAT_EQ(obj.size.x, c.size.x) << c.ref;
    EXPECT_FLOAT_EQ(obj.size.y, c.size.y) << c.ref;
  }
  EXPECT_THROW(w.assets().sprite("shape:star:#ffffff"), DataError);
}

TEST_F(UiParts, WorldRectFollowsScaleRotationAndFallsBackToNativeSize) {
  GameObject& parent = w.create("p");
  parent.localScale = {2, 2, 1};
  parent.localEuler.z = 90;
  obj.setParent(&parent, false);
  obj.size = {2, 1};
  // The rect keeps its size unturned, 2 x 1 doubled to 4 x 2, and applies the angle in contains.
  // Upright it reaches 2 units up but only 1 sideways, hence the two probes at 1.9.
  WorldRect r = worldRect(obj);
  EXPECT_FLOAT_EQ(r.size.x, 4);
  EXPECT_FLOAT_EQ(r.size.y, 2);
  EXPECT_TRUE(r.contains({0, 1.9f}));  // turned a quarter: the long side is upright
  EXPECT_FALSE(r.contains({1.9f, 0}));
  // With a zero size the sprite decides: 72x144 pixels are 1 x 2 units, which the parent's scale
  // doubles to 2 x 4.
  obj.size = {0, 0};
  Sprite s = w.assets().sprite("shape:rect:#ffffff@72x144");
  WorldRect n = worldRect(obj, &s);
  EXPECT_FLOAT_EQ(n.size.x, 2);
  EXPECT_FLOAT_EQ(n.size.y, 4);
}

TEST(UiRegistration, RegistersComponentsAndOneEventSystem) {
  World w;
  registerUi(w);
  registerUi(w);
  for (const char* t : {"Image", "Text", "Button"}) EXPECT_TRUE(w.registry().has(t)) << t;
  EXPECT_EQ(EventSystem::current(), w.system<EventSystem>());
  // Registered twice, a tap still clicks once.
  GameObject& o = w.create("b");
  // One unit is 72 pixels, so the press at the canvas centre falls in the middle of this button.
  o.size = {1, 1};
  o.add<Image>();
  int clicks = 0;
  o.add<Button>().addListener([&] { ++clicks; });
  w.input().press({720, 360});
  w.step();
  w.input().release({720, 360});
  w.step();
  EXPECT_EQ(clicks, 1);
}
