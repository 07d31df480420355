// The drop table over every seat of every scene of the catalogue, found in the scene itself (by
// its collider), so a seat added to any room, or a new room's seat, is played without a test of
// its own. The rooms' own tests keep their tables and the checks that only their rooms need.
#include <fstream>
#include <map>

#include "engine/core/GameObject.h"
#include "seats.h"

namespace {

// What a child lands on in a room that is neither a seat nor the floor: no floor point is
// taken over it (each is played by its room's own test).
const std::map<std::string, std::vector<std::string>> kNotFloor = {
    {"officeScene", {"stage"}},
    {"groundScene", {"slidelyer"}},
};

// The first child of the room's panel ("CharacterObject/ROOM"); "" in a scene without one.
std::string firstChild(play::Game& g) {
  std::string kid;
  g.world().forEachObject([&](eng::GameObject& o) {
    if (kid.empty() && o.name.rfind("CharacterObject/", 0) == 0) kid = o.name;
  });
  return kid;
}

TEST(SeatTable, EverySeatOfEveryRoomTakesAChildWhereverSheIsLetGo) {
  int rooms = 0;
  for (const std::string& scene : play::catalogueScenes()) {
    SCOPED_TRACE(scene);
    play::Game g(scene);
    g.run("frames 2");
    std::vector<seats::Seat> found;
    ASSERT_NO_THROW(found = seats::seatsOf(g));
    if (found.empty()) continue;
    std::string kid = firstChild(g);
    ASSERT_FALSE(kid.empty()) << "seats but no child to put on them";
    ++rooms;
    // Out of the panel onto the open floor first, as a child brings her into the room.
    auto notFloor = kNotFloor.count(scene) ? kNotFloor.at(scene) : std::vector<std::string>{};
    float x = -8.8f;
    for (const seats::Drop& d : seats::dropPoints(g, found, notFloor))
      if (d.seat.empty() && d.what == "the floor") {
        x = d.at.x;
        break;
      }
    g.run({"tap characterButton", "wait 0.5"});
    g.run({"drag \"" + kid + "\" to " + play::Game::px({x, -2.5f}), "wait 1.5", "tap characterButton", "wait 0.5"});
    seats::checkDrops(g, kid, found, notFloor);
  }
  EXPECT_GT(rooms, 0) << "no seat found in any room";
}

// The finder sees the seats the rooms' own tables list, each with its picture (found in
// hierarchy order), so the table above plays them all.
TEST(SeatTable, FindsEachRoomsSeatsWithTheirPictures) {
  using Seats = std::vector<std::pair<std::string, std::string>>;
  const std::pair<const char*, Seats> kRooms[] = {
      {"SchoolCorridorScene", {{"benchCollider", "benchCollider"}, {"chairCollider", "chair"}}},
      {"SchoolUpperCorridorScene", {{"benchCollider", "benchCollider"}}},
      {"classroomScene",
       {{"stool", "teacherStool"},
        {"stool", "readingStool"},
        {"chairCollider", "chair"},
        {"chairCollider", "chair (1)"},
        {"chairCollider", "chair (2)"}}},
      {"labScene", {{"stool", "labStool"}, {"stooll", "labStool (1)"}, {"stooll (1)", "labStool (2)"}}},
      {"officeScene", {{"couchImage", "couchImage"}, {"officechairCollider", "officeChair"}}},
      {"washroomScene",
       {{"commodeImage", "commode1"},
        {"commodeImage", "commode2"},
        {"commodeImage", "commode3"},
        {"commodeImage", "commode4"}}},
      {"groundScene", {{"benchCollider", "benchCollider"}, {"horseObject", "carouselHorse"}, {"planeObject", "plane"}}},
      {"libraryScene", {{"benchCollider", "sofa"}, {"stool", "cushion"}}},
      {"MainScene", {}},
      {"outdoorScene", {}},
  };
  for (const auto& [scene, want] : kRooms) {
    SCOPED_TRACE(scene);
    play::Game g(scene);
    g.run("frames 2");
    Seats got;
    for (const seats::Seat& s : seats::seatsOf(g)) got.emplace_back(s.collider, s.picture);
    EXPECT_EQ(got, want);
  }
}

}  // namespace
