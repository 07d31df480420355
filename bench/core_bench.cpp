// Engine core: building a scene of 1,000 objects from JSON, and one frame of 1,000 behaviours.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "engine/core/SceneData.h"
#include "engine/core/World.h"

namespace {

// Times two costs of a generated scene file: building its objects, and stepping a world that holds
// them. Both benchmarks write the file, then register this component before loading, since the
// JSON names it as a type. Its update turns the object by speed times the frame's delta, so speed
// 10 over 0.02 adds 0.2.
class Spinner : public eng::Component {
  LS_COMPONENT(Spinner)
 public:
  float speed = 10;
  eng::Ref<eng::GameObject> buddy;
  void fields(eng::Fields& f) override {
    f.field("speed", speed);
    f.field("buddy", buddy);
  }
  void update() override { gameObject().localEuler.z += speed * world().deltaTime(); }
};

// Yields 100 groups of one parent and nine children, 100 * (1 + 9) = 1,000 objects, each with one
// Spinner. A child's buddy is its own parent's id: every item in group 7 points to "g7".
std::string writeScene() {
  nlohmann::json objs = nlohmann::json::array();
  for (int g = 0; g < 100; ++g) {
    nlohmann::json group = {{"name", "Group (" + std::to_string(g) + ")"},
                            {"id", "g" + std::to_string(g)},
                            {"children", nlohmann::json::array()}};
    for (int i = 0; i < 9; ++i)
      group["children"].push_back(
          {{"name", "Item/" + std::to_string(i)},
           {"position", {i, g * 0.1}},
           {"components", {{{"type", "Spinner"}, {"speed", i}, {"buddy", "g" + std::to_string(g)}}}}});
    group["components"] = {{{"type", "Spinner"}}};
    objs.push_back(group);
  }
  auto path = std::filesystem::temp_directory_path() / "ls-bench-1000.json";
  // The temporary stream closes at the end of this statement, so the file is complete before its
  // path is returned.
  std::ofstream(path) << nlohmann::json{{"scene", "Bench"}, {"objects", objs}}.dump();
  return path.string();
}

void BM_LoadSceneOf1000Objects(benchmark::State& state) {
  std::string path = writeScene();
  eng::World w(eng::WorldConfig{LS_SOURCE_DATA_DIR, "", 1});
  w.registry().add<Spinner>();
  for (auto _ : state) {
    auto scene = eng::buildScene(w, path, "Bench");
    benchmark::DoNotOptimize(scene);
  }
}
BENCHMARK(BM_LoadSceneOf1000Objects)->Unit(benchmark::kMillisecond);

void BM_FrameOf1000Behaviours(benchmark::State& state) {
  std::string path = writeScene();
  eng::World w(eng::WorldConfig{LS_SOURCE_DATA_DIR, "", 1});
  w.registry().add<Spinner>();
  w.addSceneFromFile(path, "Bench");
  // One step runs untimed, keeping first-frame work out of the measurement.
  w.step();
  for (auto _ : state) w.step();
}
BENCHMARK(BM_FrameOf1000Behaviours)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
