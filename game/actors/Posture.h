#pragma once
// The two figures of a child, as the posture restores show them: child 0 standing, child 1
// seated (its local scale is the seat's).
namespace eng {
class GameObject;
}

namespace game::posture {

void standing(eng::GameObject& kid);
void seated(eng::GameObject& kid);
void seatScale(eng::GameObject& kid, float s);

}  // namespace game::posture
