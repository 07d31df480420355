// One fixed physics step (syncing objects, simulating, writing poses back, delivering contacts)
// with 200 dynamic bodies over a floor: while they tumble onto it, and once they rest there.
#include <benchmark/benchmark.h>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/physics/Physics.h"

using namespace eng;

namespace {

struct Pile {
  World world;
  std::vector<GameObject*> bodies;
  PhysicsSystem* physics = nullptr;

  Pile() {
    registerPhysics(world);
    physics = world.system<PhysicsSystem>();
    GameObject& floor = world.create("floor");
    floor.localPosition = {0, -4.5f, 0};
    floor.size = {20, 1};
    floor.add<BoxCollider2D>();
    for (int i = 0; i < 200; ++i) {
      GameObject& o = world.create("box");
      o.size = {0.4f, 0.4f};
      auto& rb = o.add<Rigidbody2D>();
      rb.setGravityScale(2);
      if (i % 2) o.add<BoxCollider2D>();
      else o.add<CircleCollider2D>();
      bodies.push_back(&o);
    }
    drop();
  }

  // Places the bodies in a loose grid above the floor, at rest.
  void drop() {
    for (size_t i = 0; i < bodies.size(); ++i) {
      GameObject& o = *bodies[i];
      o.localPosition = {-8.f + 0.8f * static_cast<float>(i % 20), -2.f + 0.6f * static_cast<float>(i / 20), 0};
      o.localEuler.z = 0;
      o.req<Rigidbody2D>().setVelocity({0, 0});
      o.req<Rigidbody2D>().setAngularVelocity(0);
    }
  }
};

void BM_PhysicsStepTumbling(benchmark::State& state) {
  Pile pile;
  int n = 0;
  for (auto _ : state) {
    if (++n % 60 == 0) {  // start the fall again before the pile settles
      state.PauseTiming();
      pile.drop();
      state.ResumeTiming();
    }
    pile.physics->stepOnce();
  }
  state.counters["bodies"] = static_cast<double>(pile.bodies.size());
}
BENCHMARK(BM_PhysicsStepTumbling)->Unit(benchmark::kMicrosecond);

void BM_PhysicsStepResting(benchmark::State& state) {
  Pile pile;
  for (int i = 0; i < 400; ++i) pile.physics->stepOnce();
  for (auto _ : state) pile.physics->stepOnce();
  state.counters["bodies"] = static_cast<double>(pile.bodies.size());
}
BENCHMARK(BM_PhysicsStepResting)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
