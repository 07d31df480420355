#pragma once
// The drop table: a child dragged by finger to points over a room's seats and floor, and what
// she must show, store and hang from at each. Any room with seats can run it.
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "play.h"

namespace seats {

// A seat as the room builds it: the object the seat rules know by name (with the collider she
// lands on) and the object whose rect is the seat's picture (may be the same object). Seats of
// one name (a classroom's chairs) each have a picture of their own name; the collider meant is
// the one nearest it.
struct Seat {
  std::string collider;
  std::string picture;
};

// One drop: where the finger lets go (world units), the seat expected ("" for the floor), what
// the point is, for the failure message, and the seat's place in the list (-1 for the floor).
struct Drop {
  eng::Vec2 at;
  std::string seat;
  std::string what;
  int index = -1;
};

// Points over every seat's picture (middle, corners, edge middles), just inside and just
// outside its edges, high above it, between neighbouring seats and over the open floor.
// `notFloor` names the pictures of things a child lands on that are neither seats nor floor
// (a stage, a slide tested on its own): no floor point is taken over them.
std::vector<Drop> dropPoints(play::Game& g, const std::vector<Seat>& seats,
                             const std::vector<std::string>& notFloor = {});

// Drags `kid` (already in the room) to every point through the input path, lets go, waits for
// her to come to rest and checks: the figure shown, the one posture code stored, her parent,
// her place on the seat or floor, and that she is drawn in front of the seat's picture; then
// the seats taken (checkOccupied).
void checkDrops(play::Game& g, const std::string& kid, const std::vector<Seat>& seats,
                const std::vector<std::string>& notFloor = {});

// Three children let go one after another on the middle of each seat: the first sits on it,
// each other one on a free place of it or standing right beside it, and no face covers another.
// The panel is opened for them and shut again.
void checkOccupied(play::Game& g, const std::string& kid, const std::vector<Seat>& seats);

// Every seat and ride the room builds, found by its collider (an object the seat rules know by
// name, with a trough): its picture is the collider's own, a ride's child 0, or else the one
// picture at its place whose width is the trough's and a child's landing block more.
std::vector<Seat> seatsOf(play::Game& g);

// Whether the faces the two children show cover one another.
bool facesOverlap(eng::GameObject& a, eng::GameObject& b);

// The object's place in the drawing order (hierarchy order across the loaded scenes).
long drawIndex(eng::World& world, const eng::GameObject& obj);
// The last place in the drawing order taken by the object or anything below it.
long lastDrawIndex(eng::World& world, const eng::GameObject& obj);

}  // namespace seats
