// The start-up panel's two bar components, frame by frame.
#include <gtest/gtest.h>

#include "engine/core/World.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "engine/ui/Ui.h"
#include "game/Game.h"
#include "game/shell/Loading.h"

namespace {

struct Panel {
  eng::World w{eng::WorldConfig{LS_SOURCE_DATA_DIR, "", 1}};
  eng::GameObject *loadingPanel, *mainPanel, *bar;
  eng::Text *percent, *caption;
  Panel() {
    eng::registerUi(w);
    game::registerGame(w);
    w.addEmptyScene("Panel");
    loadingPanel = &w.create("loadingPanel");
    mainPanel = &w.create("mainPanel");
    mainPanel->setActive(false);
    bar = &w.create("bar", loadingPanel);
    bar->add<eng::Image>();
    percent = &w.create("percent", loadingPanel).add<eng::Text>();
    caption = &w.create("caption", loadingPanel).add<eng::Text>();
    caption->setText("Hello");
  }
};

TEST(StartupPanel, LoadingCountsUpByAFixedStepAndSwapsThePanelsWhenFull) {
  Panel p;
  auto& l = p.bar->add<game::Loading>();
  l.fillImage = p.bar->get<eng::Image>();
  l.displayText = p.percent;
  l.loadingPanel = p.loadingPanel;
  l.mainPanel = p.mainPanel;
  p.w.step();
  EXPECT_EQ(p.percent->text(), "0%");  // start shows 0, the first frame adds one step
  EXPECT_NEAR(l.CurrentValue(), 0.0086f, 1e-6);
  p.w.runFrames(231);
  EXPECT_TRUE(p.loadingPanel->activeSelf());
  p.w.step();  // the 233rd step reaches the maximum
  EXPECT_EQ(p.percent->text(), "100%");
  EXPECT_FALSE(p.loadingPanel->activeSelf());
  EXPECT_TRUE(p.mainPanel->activeSelf());
  // Already at the maximum: it stays there and swaps again every frame.
  p.loadingPanel->setActive(true);
  l.CurrentValue(5.f);
  EXPECT_EQ(l.CurrentValue(), 2.f);
  p.w.step();
  EXPECT_EQ(p.percent->text(), "100%");
  EXPECT_FALSE(p.loadingPanel->activeSelf());
}

TEST(StartupPanel, LoadingTextAtItsDefaultSpeedFillsOnTheFirstFrame) {
  Panel p;
  p.bar->setParent(nullptr);  // keep the bar running after the loading panel goes
  auto& t = p.bar->add<game::loadingtext>();
  t.text = p.percent;
  t.textNormal = p.caption;
  t.loadingPanel = p.loadingPanel;
  t.mainPanel = p.mainPanel;
  EXPECT_EQ(t.speed, 200.f);
  p.w.step();
  EXPECT_EQ(p.percent->text(), "100%");
  EXPECT_EQ(p.caption->text(), "Please wait...");
  EXPECT_TRUE(p.mainPanel->activeSelf());
  EXPECT_FALSE(p.loadingPanel->activeSelf());
  p.w.step();  // still active: the bar restarts and the caption stays
  EXPECT_EQ(p.percent->text(), "0%");
  EXPECT_EQ(p.caption->text(), "Please wait...");
}

TEST(StartupPanel, LoadingTextCaptionsFollowTheBands) {
  Panel p;
  auto& t = p.bar->add<game::loadingtext>();
  t.speed = 0.6f;  // 1% a frame at 60 frames a second
  t.text = p.percent;
  t.textNormal = p.caption;
  t.loadingPanel = p.loadingPanel;
  t.mainPanel = p.mainPanel;
  struct Case {
    int frames;
    const char* caption;
  };
  // Frames run before each look, away from the band edges (float steps round either way).
  for (Case c :
       {Case{1, "Loading..."}, Case{19, "Loading..."}, Case{30, "Downloading..."}, Case{30, "Please wait..."}}) {
    p.w.runFrames(c.frames);
    EXPECT_EQ(p.caption->text(), c.caption) << p.percent->text();
  }
}

}  // namespace
