#pragma once
// A world with the engine's media and physics and the game's behaviours, and one empty scene
// to build a small fixture in; log echo is off while it lives.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/media/Media.h"
#include "engine/physics/Physics.h"
#include "game/Game.h"

struct GameWorld : ::testing::Test {
  std::unique_ptr<eng::World> w;
  explicit GameWorld(std::string scene) : scene_(std::move(scene)) {}
  void SetUp() override {
    eng::log::setEcho(false);
    w = std::make_unique<eng::World>(eng::WorldConfig{LS_SOURCE_DATA_DIR, "", 1});
    eng::registerMedia(*w);
    eng::registerPhysics(*w);
    game::registerGame(*w);
    w->addEmptyScene(scene_);
  }
  void TearDown() override {
    w.reset();
    eng::log::setEcho(true);
  }

 private:
  std::string scene_;
};
