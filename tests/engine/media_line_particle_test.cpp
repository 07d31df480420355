// Line renderers (point counts, scene data, copies) and particle effects (emission, stop,
// world-space particles, the cap).
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/media/LineRenderer.h"
#include "engine/media/Media.h"
#include "engine/media/ParticleSystem.h"

using namespace eng;
namespace fs = std::filesystem;

namespace {

struct MediaLineParticleTest : ::testing::Test {
  std::unique_ptr<World> w;
  void SetUp() override {
    log::setEcho(false);
    w = std::make_unique<World>(WorldConfig{LS_SOURCE_DATA_DIR, "", 1});
    registerMedia(*w);
  }
  void TearDown() override {
    w.reset();
    log::setEcho(true);
  }
};

TEST_F(MediaLineParticleTest, LinePointCountsKeepPointsAndCheckIndices) {
  auto& line = w->create("stroke").add<LineRenderer>();
  EXPECT_EQ(line.positionCount(), 0);
  line.setPositionCount(2);
  line.setPosition(0, {1, 2, 0});
  line.setPosition(1, {3, 4, 0});
  line.setPositionCount(3);  // grows: old points stay, the new one at 0
  EXPECT_EQ(line.position(1), (Vec3{3, 4, 0}));
  EXPECT_EQ(line.position(2), (Vec3{0, 0, 0}));
  EXPECT_THROW(line.setPosition(3, {}), Missing);
  EXPECT_THROW(line.position(-1), Missing);
  line.setPositionCount(1);
  EXPECT_EQ(line.points(), (std::vector<Vec3>{{1, 2, 0}}));
  line.setPositionCount(-5);
  EXPECT_EQ(line.positionCount(), 0);

  line.useWorldSpace = false;
  line.gameObject().localPosition = {10, 0, 0};
  line.setPositionCount(1);
  line.setPosition(0, {1, 1, 0});
  EXPECT_EQ(line.worldPosition(0), (Vec3{11, 1, 0}));
}

// What a growing stroke does (points added at the end, the last one moved) keeps the drawn
// part valid; everything else is a rewrite.
TEST_F(MediaLineParticleTest, OnlyChangesBeforeTheLastPointAreRewrites) {
  auto& line = w->create("stroke").add<LineRenderer>();
  line.setPositions({{0, 0, 0}, {1, 0, 0}});
  struct Case {
    const char* what;
    std::function<void()> change;
    bool rewrite;
  };
  const Case cases[] = {
      {"a point added", [&] { line.setPositionCount(3); }, false},
      {"the last point moved",
       [&] {
         line.setPosition(2, {2, 1, 0});
       },
       false},
      {"the count set as it is", [&] { line.setPositionCount(3); }, false},
      {"an earlier point moved",
       [&] {
         line.setPosition(1, {1, 1, 0});
       },
       true},
      {"the first point moved",
       [&] {
         line.setPosition(0, {0, 1, 0});
       },
       true},
      {"one point fewer", [&] { line.setPositionCount(2); }, true},
      {"all points set",
       [&] {
         line.setPositions({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}});
       },
       true},
  };
  for (const Case& c : cases) {
    unsigned before = line.rewrites();
    c.change();
    EXPECT_EQ(line.rewrites() != before, c.rewrite) << c.what;
  }
}

TEST_F(MediaLineParticleTest, LinePointsFromSceneDataAndInCopies) {
  struct Case {
    const char* fields;
    std::vector<Vec3> points;
  };
  const Case cases[] = {
      {R"("positions": [0, 0, 0, 1, 2, 0])", {{0, 0, 0}, {1, 2, 0}}},
      {R"("positionCount": 2)", {{0, 0, 0}, {0, 0, 0}}},
      {R"("positionCount": 3, "positions": [1, 1, 0, 2, 2, 0])", {{1, 1, 0}, {2, 2, 0}, {0, 0, 0}}},
      {R"("positionCount": 1, "positions": [1, 1, 0, 2, 2, 0])", {{1, 1, 0}}},
  };
  fs::path file = fs::temp_directory_path() / ("media_line_" + std::to_string(::getpid()) + ".json");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fields);
    std::ofstream(file) << R"({"scene": "Board", "objects": [{"name": "lineTemplate", "components": [
      {"type": "LineRenderer", "width": 0.2, "color": "#ff0000", )"
                        << c.fields << "}]}]}";
    Scene& s = w->addSceneFromFile(file.string(), "Board");
    GameObject& tmpl = *s.roots().front();
    auto& line = tmpl.req<LineRenderer>();
    EXPECT_EQ(line.points(), c.points);
    EXPECT_FLOAT_EQ(line.width, 0.2f);
    EXPECT_EQ(line.color, (Color{1, 0, 0, 1}));
    GameObject& copy = w->instantiate(tmpl, {0, 0, 0});
    EXPECT_EQ(copy.req<LineRenderer>().points(), c.points);
    w->destroy(tmpl);
    w->destroy(copy);
    w->step();
  }
  fs::remove(file);
}

TEST_F(MediaLineParticleTest, ParticlesEmitAtTheRateAndFinishAfterStop) {
  GameObject& tap = w->create("tapButton");
  auto& ps = tap.add<ParticleSystem>();
  ps.rate = 20;
  ps.lifetime = 0.5f;
  ps.speed = 2;
  ps.spread = 0;
  ps.direction = 270;
  ps.size = 0.4f;
  ps.sizeEnd = 0.f;
  ps.colorEnd = {1, 1, 1, 0};
  EXPECT_FALSE(ps.isPlaying());
  w->runFrames(10);
  EXPECT_TRUE(ps.particles().empty());  // nothing until started
  ps.play();
  w->runSeconds(0.25);
  // One at once, then 20 a second.
  EXPECT_EQ(ps.particles().size(), 6u);
  // Particles live in world space: moving the tap leaves them where they were.
  tap.localPosition = {5, 0, 0};
  w->step();
  float lowest = 0;
  for (const Particle& p : ps.particles()) {
    EXPECT_LT(p.size, 0.4f);
    EXPECT_LT(p.color.a, 1.f);
    lowest = std::min(lowest, p.position.y);
  }
  EXPECT_LT(lowest, -0.4f);  // falling straight down at 2 units a second
  EXPECT_NEAR(ps.particles().front().position.x, 0.f, 1e-5);
  ps.stop();
  EXPECT_FALSE(ps.isPlaying());
  size_t live = ps.particles().size();
  w->step();
  EXPECT_GT(ps.particles().size(), 0u);
  EXPECT_LE(ps.particles().size(), live);  // no new ones
  w->runSeconds(0.5);
  EXPECT_TRUE(ps.particles().empty());  // the last ones finished their lives

  ps.rate = 1000;
  ps.maxParticles = 30;
  ps.play();
  w->runFrames(30);
  EXPECT_EQ(ps.particles().size(), 30u);
  tap.setActive(false);  // hidden with its object
  EXPECT_TRUE(ps.particles().empty());
  EXPECT_FALSE(ps.isPlaying());

  // Values beyond the limits (scene data cannot give them) neither hang a frame nor take all
  // the memory: the effect runs at its limits.
  tap.setActive(true);
  ps.rate = 1e30f;
  ps.maxParticles = 2'000'000'000;
  ps.play();
  w->runFrames(3);
  EXPECT_EQ(ps.particles().size(), 501u);  // one at once, then the limit of 10000 a second
}

TEST_F(MediaLineParticleTest, ABurstStopsByItselfAndPlaysAgainInFull) {
  GameObject& brush = w->create("foam");
  auto& ps = brush.add<ParticleSystem>();
  ps.rate = 20;
  ps.lifetime = 2;
  ps.duration = 0.5f;
  ps.play();
  w->runSeconds(0.45);
  EXPECT_TRUE(ps.isPlaying());
  w->runSeconds(0.1);
  EXPECT_FALSE(ps.isPlaying());
  size_t burst = ps.particles().size();
  EXPECT_EQ(burst, 11u);  // one at once, then half a second at 20 a second
  w->runSeconds(0.5);
  EXPECT_EQ(ps.particles().size(), burst);  // they live on, none are added
  ps.play();
  EXPECT_TRUE(ps.isPlaying());
  w->runSeconds(0.7);
  EXPECT_FALSE(ps.isPlaying());
  EXPECT_EQ(ps.particles().size(), 2 * burst);
}

}  // namespace
