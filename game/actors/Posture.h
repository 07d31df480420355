#pragma once
// The two figures of a child, as the posture restores show them: child 0 standing, child 1
// seated (its local scale is the seat's). And the seats as a child meets them: by name, with
// the place on a seat that is hers.
#include <string>

#include "engine/core/Math.h"

namespace eng {
class GameObject;
class World;
}  // namespace eng

namespace game::posture {

void standing(eng::GameObject& kid);
void seated(eng::GameObject& kid);
void seatScale(eng::GameObject& kid, float s);

// The seats whose rule makes her hang from the seat itself (she moves and is drawn with it).
bool hangsFromSeat(const std::string& name);

// The seat (an object of a seat's name carrying a trough) whose picture holds the point, or
// above it up to `above`; the nearest by x when pictures meet. Null for none.
eng::GameObject* seatAt(eng::World& world, eng::Vec2 at, float above, bool hangingOnly = false);

// Where on `seat` a child let go at `at` sits, clear of the children already on it: the
// nearest free point of its flats; false when it is full.
bool freePlace(eng::World& world, eng::GameObject& seat, const eng::GameObject& kid, eng::Vec2 at, eng::Vec2& place);

// Right beside a full seat: the nearest free place of a seat next to it, or the floor on either
// side, inside the room, clear of the seats and of where other children stand or sit.
eng::Vec2 besideSeat(eng::World& world, const eng::GameObject& seat, const eng::GameObject& kid, eng::Vec2 at);

// The stage (the object named "stage") when its picture holds the point, or above it up to
// `above`; null otherwise.
eng::GameObject* stageAt(eng::World& world, eng::Vec2 at, float above);
// Where on the stage's top a child let go at `at` stands, clear of the children on it; false
// when it is full.
bool freeOnStage(eng::World& world, eng::GameObject& stage, const eng::GameObject& kid, eng::Vec2 at, eng::Vec2& place);

// The nearest x to `at` (inside the room) where no other child in the room is at about her
// height: where a child who slid down to a friend at the slide's foot moves along to.
float clearAlong(eng::World& world, const eng::GameObject& kid, eng::Vec2 at);

}  // namespace game::posture
