// Props acting on contact, things and tools that live in other rooms' scenes: books over the
// table and the books, a ball's bounces, the three instruments a child plays for four seconds,
// and the laboratory's props where there is no laboratory. A small room of them is laid over
// the menu and played through the pointer.
#include "engine/physics/Collider2D.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/ui/Image.h"
#include "game/actors/ApplicatorListener.h"
#include "play.h"

namespace {

using eng::Vec2;
using play::Sounds;

const std::string kTools = std::string(LS_SOURCE_DATA_DIR) + "/tests/scenarios/fixtures/props/Tools.json";

struct Tools : ::testing::Test {
  play::Game g;
  play::Fixture room{g, kTools};
  eng::GameObject& o(const std::string& id) { return room.o(id); }
  // Carried over the target and let go there: what happens, happens as it lands.
  void dropOn(eng::GameObject& prop, eng::GameObject& target, float above = 1.2f, float along = 0) {
    Vec2 t = target.position().xy();
    g.dragVia(prop, {{t.x + along, t.y + above}});
    g.run("wait 1");
  }
};

TEST_F(Tools, ABookLiesOpenOnTheTableAndClosedAmongTheBooksAtItsPicturesOwnSize) {
  float along = -0.7f;  // side by side, so the second does not land on the first
  for (const char* name : {"BookImage", "bookImage"}) {
    SCOPED_TRACE(name);
    eng::GameObject& book = o(name);
    auto& image = book.req<eng::Image>();
    dropOn(book, o("table"), 1.2f, along);
    EXPECT_EQ(image.sprite()->ref, "shape:rect:#c62828@144x72");
    EXPECT_FLOAT_EQ(book.size.x, 2.f);  // 144 x 72 pixels at 72 a unit
    EXPECT_FLOAT_EQ(book.size.y, 1.f);
    dropOn(book, o("books"), 2.f, along);
    EXPECT_EQ(image.sprite()->ref, "shape:rect:#1565c0@72x144");
    EXPECT_FLOAT_EQ(book.size.x, 1.f);
    EXPECT_FLOAT_EQ(book.size.y, 2.f);
    along = -along;
  }
  EXPECT_EQ(g.sounds(), Sounds{});
}

TEST_F(Tools, ABallSoundsEachTimeItMeetsTheFloor) {
  eng::GameObject& ball = o("ball");
  g.dragVia(ball, {{2.5f, 3.f}});
  g.run("wait 4");
  Sounds heard = g.sounds();
  EXPECT_GE(heard.size(), 2u);  // the landing and at least one bounce
  EXPECT_EQ(heard, Sounds(heard.size(), "ball"));
}

TEST_F(Tools, AChildPlaysOneInstrumentAtATimeForFourSeconds) {
  eng::GameObject& kid = o("kidA");
  eng::GameObject& stand = o("stand");
  eng::GameObject& trumpet = o("trumpetProp");
  eng::GameObject& guitar = o("guitarProp");
  Vec2 home = trumpet.position().xy();
  dropOn(trumpet, kid);
  double handed = g.world().time() - 1;
  EXPECT_TRUE(kid.child(2).activeSelf());  // she plays the trumpet
  EXPECT_FALSE(trumpet.req<eng::Image>().enabled());
  EXPECT_FALSE(trumpet.req<eng::BoxCollider2D>().enabled());
  EXPECT_EQ(trumpet.req<eng::Rigidbody2D>().constraints(), eng::Constraints::FreezeAll);
  EXPECT_EQ(trumpet.parent(), &stand);
  EXPECT_NEAR(trumpet.position().x, home.x, 0.02);  // put back where it was picked up
  EXPECT_NEAR(trumpet.position().y, home.y, 0.02);

  // Refused while she plays: the guitar just lies on her.
  dropOn(guitar, kid);
  EXPECT_FALSE(kid.child(3).activeSelf());
  EXPECT_TRUE(guitar.req<eng::Image>().enabled());
  // Another child takes it.
  dropOn(guitar, o("kidB"));
  EXPECT_TRUE(o("kidB").child(3).activeSelf());

  while (g.world().time() < handed + 3.8) g.run("frames 1");
  EXPECT_TRUE(kid.child(2).activeSelf());
  g.run("wait 0.4");
  EXPECT_FALSE(kid.child(2).activeSelf());  // four seconds on, the trumpet is back on its stand
  EXPECT_TRUE(trumpet.req<eng::Image>().enabled());
  EXPECT_TRUE(trumpet.req<eng::BoxCollider2D>().enabled());
  EXPECT_EQ(trumpet.parent(), &stand);

  // Now she takes the violin.
  dropOn(o("violinProp"), kid);
  EXPECT_TRUE(kid.child(4).activeSelf());
  EXPECT_EQ(g.sounds(), Sounds{});
}

TEST_F(Tools, WithNoLaboratoryItsPropsStopAtTheLaboratoryStep) {
  // The flame comes before the burner is remembered as lit; nothing remembers it.
  dropOn(o("lighter"), o("burner"));
  EXPECT_TRUE(o("burner").child(0).activeSelf());
  dropOn(o("jar"), o("burnerstandImage"));
  EXPECT_FALSE(o("jar").child(0).activeSelf());
  dropOn(o("seed"), o("pot"));
  EXPECT_FLOAT_EQ(o("seed").localEuler.z, 45.f);  // the tilt comes first
  EXPECT_EQ(g.sounds(), Sounds{});
}

}  // namespace
