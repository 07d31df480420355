// The contact rules of the props that are not food or drink, and the continuations only they
// start. The shared steps and the order in which the groups run are in ApplicatorListener.cpp.
#include "engine/core/World.h"
#include "engine/physics/Collider2D.h"
#include "engine/ui/Image.h"
#include "game/actors/ApplicatorListener.h"

namespace game {

// 1 things settle on the floor, 2 balls bounce, 3-5 the tissue roll and tissues, 6 the
// cleaning brush, 7-10 books, 11-21 the laboratory's lighter, jars, seed and watering can.
void ApplicatorListener::thingRules(eng::GameObject&) {}

// 34 rings on the stack, 35 the hammer's targets, 36-38 the instruments.
void ApplicatorListener::toolRules(eng::GameObject&) {}

// The hammer's targets come back 1.5 s after every hit.
eng::Task ApplicatorListener::wait1() {
  co_await eng::wait(1.5f);
  for (int i = 0; i < 4; ++i) obj->child(i).setActive(true);
}

eng::Task ApplicatorListener::wait2() {
  co_await eng::wait(4.f);
  endPlaying(2);
}

eng::Task ApplicatorListener::wait3() {
  co_await eng::wait(4.f);
  endPlaying(3);
}

eng::Task ApplicatorListener::wait4() {
  co_await eng::wait(4.f);
  endPlaying(4);
}

// Four seconds after a hand-over the instrument is back home and the character stops playing.
void ApplicatorListener::endPlaying(int figure) {
  gameObject().req<eng::Image>().setEnabled(true);
  gameObject().setParent(&obj1.deref(), true);
  gameObject().req<eng::BoxCollider2D>().setEnabled(true);
  obj->child(figure).setActive(false);
}

}  // namespace game
