// The wardrobe and the costume state: picked in the corridor, dragged onto the children, and
// worn in every room visited afterwards.
#include "engine/ui/Image.h"
#include "game/actors/CostumeController.h"
#include "game/rooms/SchoolCorridor.h"
#include "play.h"

namespace {

using game::CostumeController;

const char* kKids[] = {"CharacterObject/corridor", "CharacterObject (1)/corridor", "CharacterObject (2)/corridor",
                       "CharacterObject (3)/corridor"};

// From the menu into the corridor the way a child gets there.
void walkIn(play::Game& g) {
  g.run({"wait 2", "tap playButton", "frames 2", "tap Button", "wait 0.6", "tap enterButton", "frames 2"});
  ASSERT_EQ(g.scene(), "SchoolCorridorScene");
}

// Presses on the wardrobe item and moves it through the points, a little at a time.
void dragItem(play::Game& g, std::vector<eng::Vec2> points) { g.dragVia(g.obj("costumeItem"), points, 20); }

eng::Vec2 head(play::Game& g, int kid) {
  eng::GameObject& layer = g.obj(kKids[kid]).child(0).child(1);
  return layer.position().xy();
}

eng::Image& layer(play::Game& g, const std::string& kid, int figure) {
  return g.obj(kid).child(figure).child(1).req<eng::Image>();
}

TEST(Wardrobe, ThePickerCyclesThroughSixCostumes) {
  play::Game g("SchoolCorridorScene");
  g.run({"frames 2", "tap closedoor"});
  auto& room = g.comp<game::SchoolCorridor>("Corridor");
  auto& picture = g.comp<eng::Image>("costumeItem");
  g.take();
  for (int want : {1, 2, 3, 4, 5, 0}) {
    g.run("tap nextButton");
    EXPECT_EQ(room.costume, want);
    EXPECT_EQ(picture.sprite(), room._costume[want]);
  }
  EXPECT_TRUE(g.sounds().empty());  // the picker is silent
}

TEST(Wardrobe, OneDragDressesTwoChildrenAndTheItemGoesHome) {
  play::Game g;
  walkIn(g);
  g.run({"tap characterButton", "wait 0.5", "tap closedoor", "tap nextButton"});
  eng::GameObject& item = g.obj("costumeItem");
  eng::GameObject* home = item.parent();
  eng::Vec2 anchored = item.anchoredPosition();
  g.take();
  // From beside the first to beside the second, no nearer the third than the panel spaces them.
  eng::Vec2 apart = head(g, 1) - head(g, 0);
  dragItem(g, {head(g, 0) - apart * 0.3f, head(g, 1) + apart * 0.2f});
  auto voices = g.sounds();
  ASSERT_EQ(voices.size(), 2u);
  for (auto& v : voices) EXPECT_EQ(v.rfind("verbal", 0), 0u) << v;
  auto& state = *CostumeController::instance;
  EXPECT_TRUE(state.character1_costume);
  EXPECT_TRUE(state.character2_costume);
  EXPECT_FALSE(state.character3_costume);
  EXPECT_EQ(state.costume_char1, 1);
  EXPECT_EQ(state.costume_char2, 1);
  for (int k : {0, 1}) {
    EXPECT_TRUE(layer(g, kKids[k], 0).enabled());
    EXPECT_EQ(layer(g, kKids[k], 0).sprite()->text, "🎩");
  }
  // Let go anywhere: back in the wardrobe, where the drag began, at scale 1.
  EXPECT_EQ(item.parent(), home);
  EXPECT_NEAR(item.anchoredPosition().x, anchored.x, 1e-4);
  EXPECT_NEAR(item.anchoredPosition().y, anchored.y, 1e-4);
  EXPECT_EQ(item.localScale.x, 1.f);
}

TEST(Wardrobe, ACostumeIsWornInTheNextRoomAndBackInTheCorridor) {
  play::Game g;
  walkIn(g);
  g.run({"tap characterButton", "wait 0.5", "tap closedoor", "tap nextButton", "tap nextButton"});
  dragItem(g, {head(g, 0)});            // a cap for the first child
  g.world().loadScene("outdoorScene");  // the next room
  g.run("frames 2");
  for (int figure : {0, 1}) {
    EXPECT_TRUE(layer(g, "CharacterObject/outdoor", figure).enabled()) << figure;
    EXPECT_EQ(layer(g, "CharacterObject/outdoor", figure).sprite()->text, "🧢") << figure;
    EXPECT_FALSE(layer(g, "CharacterObject (2)/outdoor", figure).enabled()) << "never dressed";
  }
  g.run({"tap Button", "wait 0.6", "tap enterButton", "frames 2"});
  EXPECT_EQ(layer(g, kKids[0], 1).sprite()->text, "🧢");
  // A second costume replaces the first in every later room.
  g.run({"tap characterButton", "wait 0.5", "tap closedoor", "tap nextButton", "tap nextButton", "tap nextButton"});
  dragItem(g, {head(g, 0)});
  g.world().loadScene("outdoorScene");
  g.run("frames 2");
  EXPECT_EQ(layer(g, "CharacterObject/outdoor", 0).sprite()->text, "👒");
  EXPECT_EQ(layer(g, "CharacterObject/outdoor", 1).sprite()->text, "👒");
}

TEST(Wardrobe, WithoutACostumeStateTheRoomStartStopsAtTheCostumeStep) {
  play::Game g("SchoolCorridorScene");  // straight in: the menu that holds the state never ran
  g.run("frames 2");
  EXPECT_EQ(CostumeController::instance.get(), nullptr);
  EXPECT_EQ(game::SchoolCorridor::instance.get(), &g.comp<game::SchoolCorridor>("Corridor"));
  EXPECT_TRUE(g.world().screen().multiTouch);  // the steps after the costume step did not run
  EXPECT_TRUE(g.world().screen().fullScreen);  // the ones before it did
  // Dressing still shows the picture and says so, and records nothing.
  g.run({"tap characterButton", "wait 0.5", "tap closedoor"});
  g.take();
  dragItem(g, {head(g, 0)});
  EXPECT_TRUE(layer(g, kKids[0], 0).enabled());
  EXPECT_EQ(g.sounds().size(), 1u);
}

}  // namespace
