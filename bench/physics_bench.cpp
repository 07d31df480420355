// One fixed physics step (syncing objects, simulating, writing poses back, delivering contacts)
// with 200 dynamic bodies over a floor: while they tumble onto it, and once they rest there;
// and with 10,000 and 30,000 bodies resting in piles while a few props fly fast.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <vector>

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
      if (i % 2)
        o.add<BoxCollider2D>();
      else
        o.add<CircleCollider2D>();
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

// A big scene: 10,000 (30,000) boxes in piles on a floor, settled and asleep, while a few props
// fly across fast. The step should cost what the moving bodies cost, not the piles.
struct Piles {
  World world;
  PhysicsSystem* physics = nullptr;
  std::vector<GameObject*> props;
  std::vector<GameObject*> boxes;

  // Piles ten boxes high (higher ones take long to come to rest).
  explicit Piles(int n, int rows = 10, int settle = 200, bool freezing = true) {
    registerPhysics(world);
    physics = world.system<PhysicsSystem>();
    if (!freezing) physics->setFreezing(SIZE_MAX, 0);
    int columns = std::max(1, n / rows);
    GameObject& floor = world.create("floor");
    floor.localPosition = {0, -0.5f, 0};
    floor.size = {columns * 0.5f + 10, 1};
    floor.add<BoxCollider2D>();
    for (int i = 0; i < n; ++i) {
      GameObject& o = world.create("box");
      o.size = {0.4f, 0.4f};
      o.localPosition = {(i % columns - columns / 2.f) * 0.5f, 0.2f + 0.4f * static_cast<float>(i / columns), 0};
      o.add<Rigidbody2D>();
      o.add<BoxCollider2D>();
      boxes.push_back(&o);
    }
    for (int i = 0; i < 4; ++i) {
      GameObject& p = world.create("ball");
      p.size = {0.3f, 0.3f};
      p.add<Rigidbody2D>().setGravityScale(0);
      p.add<CircleCollider2D>();
      props.push_back(&p);
    }
    throwProps();
    for (int i = 0; i < settle; ++i) physics->stepOnce();  // the piles settle and fall asleep
  }

  // The props cross high above the piles at 40 units a second (0.8 a step, more than twice
  // their size), so only they need continuous collision.
  void throwProps() {
    for (size_t i = 0; i < props.size(); ++i) {
      props[i]->localPosition = {-40.f, 12.f + 2.f * static_cast<float>(i), 0};
      props[i]->req<Rigidbody2D>().setVelocity({40, 0});
    }
  }
};

void stepBigPiles(benchmark::State& state, bool freezing) {
  Piles piles(static_cast<int>(state.range(0)), 10, 400, freezing);
  int n = 0;
  for (auto _ : state) {
    if (++n % 100 == 0) {
      state.PauseTiming();
      piles.throwProps();
      state.ResumeTiming();
    }
    piles.physics->stepOnce();
  }
  state.counters["bodies"] = static_cast<double>(piles.physics->bodyCount());
  state.counters["asleep"] = static_cast<double>(std::count_if(
      piles.boxes.begin(), piles.boxes.end(), [](GameObject* o) { return o->req<Rigidbody2D>().sleeping(); }));
  state.counters["frozen"] = static_cast<double>(piles.physics->frozenBodyCount());
}

// The piles frozen (out of the step while nothing comes near), and the same step with every
// sleeping body left in it.
void BM_PhysicsStepBigPilesAsleep(benchmark::State& state) { stepBigPiles(state, true); }
BENCHMARK(BM_PhysicsStepBigPilesAsleep)->Arg(10000)->Arg(30000)->Unit(benchmark::kMicrosecond);
void BM_PhysicsStepBigPilesAsleepUnfrozen(benchmark::State& state) { stepBigPiles(state, false); }
BENCHMARK(BM_PhysicsStepBigPilesAsleepUnfrozen)->Arg(10000)->Arg(30000)->Unit(benchmark::kMicrosecond);

// The piles leave the simulation at once (their room closes): each body and collider leaves
// without a search through all the others.
void BM_PhysicsRemoveBigPiles(benchmark::State& state) {
  Piles piles(static_cast<int>(state.range(0)), 10, 2);
  for (auto _ : state) {
    for (GameObject* b : piles.boxes) b->setActive(false);
    state.PauseTiming();
    for (GameObject* b : piles.boxes) b->setActive(true);
    piles.physics->stepOnce();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_PhysicsRemoveBigPiles)->Arg(10000)->Unit(benchmark::kMillisecond);

// The same with the piles frozen: each island comes back into the step as its first body leaves.
void BM_PhysicsRemoveFrozenPiles(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    Piles piles(static_cast<int>(state.range(0)), 10, 400);
    state.ResumeTiming();
    for (GameObject* b : piles.boxes) b->setActive(false);
  }
}
BENCHMARK(BM_PhysicsRemoveFrozenPiles)->Arg(10000)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
