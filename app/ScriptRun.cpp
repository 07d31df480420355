/*
 * Carries out script commands on a Session's world. runScript() reads the lines, runLine() parses
 * each one and execute() does it: input commands change the world's input and run frames, while
 * dumps and settings act on the world with no frame of their own. Objects are found by resolve()
 * and touched at pressPoint(). Errors travel as exceptions up to runScript(), which traces them
 * with the line number and hands the status to finish().
 */
#include "app/Program.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "app/Dump.h"
#include "app/Modules.h"
#include "app/Perf.h"
#include "app/Script.h"
#include "app/TraceWriter.h"
#include "engine/core/Errors.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/platform/Canvas.h"
#include "engine/services/ParentalGate.h"
#include "engine/ui/Image.h"

namespace app {
namespace fs = std::filesystem;

// ---- Script execution -----------------------------------------------------------------------

eng::Vec2 pressPoint(const eng::GameObject& o) {
  auto* own = o.get<eng::Image>();
  if ((own && own->enabled()) || !o.activeInHierarchy()) return eng::worldToScreen(o.position().xy());
  bool any = false;
  eng::Vec2 lo, hi;
  auto add = [&](auto& self, const eng::GameObject& g) -> void {
    // An inactive child hides its whole branch; a disabled picture is only skipped itself, and its
    // children still count.
    if (!g.activeSelf()) return;
    if (auto* img = g.get<eng::Image>(); img && img->enabled()) {
      eng::WorldRect r = eng::worldRect(g, &img->sprite());
      // The turned rect's corners.
      float a = r.rotationDeg * eng::kDegToRad, c = std::cos(a), s = std::sin(a);
      for (float sx : {-0.5f, 0.5f})
        for (float sy : {-0.5f, 0.5f}) {
          eng::Vec2 d{r.size.x * sx, r.size.y * sy};
          eng::Vec2 p{r.center.x + d.x * c - d.y * s, r.center.y + d.x * s + d.y * c};
          // The first corner starts the box; growing it from a default point could stretch it to a
          // place where no picture is.
          lo = any ? eng::Vec2{std::min(lo.x, p.x), std::min(lo.y, p.y)} : p;
          hi = any ? eng::Vec2{std::max(hi.x, p.x), std::max(hi.y, p.y)} : p;
          any = true;
        }
    }
    for (const eng::GameObject* k : g.children()) self(self, *k);
  };
  for (const eng::GameObject* k : o.children()) add(add, *k);
  return eng::worldToScreen(any ? (lo + hi) * 0.5f : o.position().xy());
}

eng::GameObject* Session::resolve(const std::string& name, bool anyState) {
  if (name.empty()) return nullptr;
  auto matches = [&](eng::GameObject& o) {
    if (name[0] != '@') return o.name == name;
    for (auto& c : o.components())
      if (c->alive() && name.compare(1, std::string::npos, c->typeName()) == 0) return true;
    return false;
  };
  eng::GameObject* active = nullptr;
  eng::GameObject* any = nullptr;
  world_->forEachObject([&](eng::GameObject& o) {
    if (active || o.destroyPending() || !matches(o)) return;
    if (o.activeInHierarchy())
      active = &o;
    else if (!any)
      any = &o;
  });
  return active ? active : anyState ? any : nullptr;
}

int Session::runScript(std::istream& script, std::ostream& out) {
  trace_->setOutput(&out);
  int status = 0;
  std::string line;
  for (long n = 1; std::getline(script, line); ++n) {
    try {
      runLine(line);
    } catch (const ScriptError& e) {
      world_->trace("error", {{"text", "line " + std::to_string(n) + ": " + e.what()}});
      status = 2;
      break;
    } catch (const std::exception& e) {
      world_->trace("error", {{"text", "line " + std::to_string(n) + ": " + e.what()}});
      status = 1;
      break;
    }
    trace_->flush();
  }
  // getline stops the loop both at the end of the script and on a read error; bad() tells the two
  // apart.
  if (status == 0 && script.bad()) {
    world_->trace("error", {{"text", "the script could not be read to its end"}});
    status = 1;
  }
  return finish(status);
}

void Session::runLine(const std::string& line) {
  if (auto c = parseCommand(line)) execute(*c);
}

void Session::execute(const Command& c) {
  using K = Command::Kind;
  // Counted before the work, so that after a command that fails halfway restart() still reloads
  // the scene.
  ++commands_;
  eng::Input& in = world_->input();
  auto point = [&](const Target& t) -> eng::Vec2 {
    if (t.isPoint) return t.point;
    eng::GameObject* o = resolve(t.name);
    if (!o)
      throw ScriptError("no such object: \"" + t.name + "\"" + (resolve(t.name, true) ? " (it is inactive)" : ""));
    return pressPoint(*o);
  };
  switch (c.kind) {
    case K::Tap: {
      eng::Vec2 p = point(c.a);
      // These ids start at 1'000'000, above kMaxFinger, so they cannot clash with the script's own
      // fingers. The press and the release each get a frame, so the game can see both.
      int64_t f = nextTapFinger_++;
      fingers_.down(f, p).applyTo(in);
      frame();
      fingers_.up(f, p)->applyTo(in);
      frame();
      break;
    }
    case K::Drag: {
      // Both ends are fixed before the first frame, so a target that moves meanwhile is not
      // followed. With 10 steps from x 0 to 100 the moves go to 10, 20 and so on up to 100, in 12
      // frames with the press and the release.
      eng::Vec2 a = point(c.a), b = point(c.b);
      int64_t f = nextTapFinger_++;
      fingers_.down(f, a).applyTo(in);
      frame();
      for (int i = 1; i <= c.steps; ++i) {
        float t = static_cast<float>(i) / static_cast<float>(c.steps);
        fingers_.move(f, a + (b - a) * t)->applyTo(in);
        frame();
      }
      fingers_.up(f, b)->applyTo(in);
      frame();
      break;
    }
    case K::Press:
    case K::FingerDown:
      fingers_.down(c.kind == K::Press ? 0 : c.finger, c.a.point).applyTo(in);
      lastAt_[c.kind == K::Press ? 0 : c.finger] = c.a.point;
      frame();
      break;
    case K::Move:
    case K::FingerMove: {
      int64_t f = c.kind == K::Move ? 0 : c.finger;
      if (auto s = fingers_.move(f, c.a.point)) s->applyTo(in);
      // Kept even when the move gives nothing to apply, so a later release uses the newest point.
      lastAt_[f] = c.a.point;
      frame();
      break;
    }
    case K::Release:
    case K::FingerUp: {
      // A finger lifts where it last was; one that is no longer the pointer lifts unseen.
      int64_t f = c.kind == K::Release ? 0 : c.finger;
      auto at = lastAt_.find(f);
      // With no point on record, the lift happens at the game's current pointer.
      eng::Vec2 p = at != lastAt_.end() ? at->second : in.pointer;
      if (auto s = fingers_.up(f, p)) s->applyTo(in);
      lastAt_.erase(f);
      frame();
      break;
    }
    case K::Back:
      in.back();
      frame();
      break;
    case K::Wait:
      frames(world_->framesFor(c.seconds));
      break;
    case K::Frames:
      frames(c.frames);
      break;
    case K::Dump: {
      // Dump accepts an inactive object, which tap and drag refuse.
      eng::GameObject* o = resolve(c.text, true);
      if (!o) throw ScriptError("no such object: \"" + c.text + "\"");
      world_->trace("dump", dumpObject(*o));
      break;
    }
    case K::Prefs: {
      nlohmann::json values = nlohmann::json::object();
      for (auto& [k, v] : world_->prefs().all()) values[k] = v;
      world_->trace("prefs", {{"values", values}});
      break;
    }
    case K::Scene:
      world_->trace("scene", {{"names", world_->sceneNames()}});
      break;
    case K::Pref:
      world_->prefs().setInt(c.text, c.value);
      break;
    case K::Load: {
      bool listed = false;
      for (auto& e : world_->catalogue()) listed = listed || e.name == c.text;
      // Checked first, so that a wrong name is a script error with status 2 and the current scene
      // stays.
      if (!listed) throw ScriptError("load: \"" + c.text + "\" is not in the scene catalogue");
      world_->loadSceneNow(c.text);
      break;
    }
    case K::Screenshot: {
      eng::Canvas* cv = canvas();
      if (!cv) throw ScriptError("screenshot: no off-screen canvas");
      cv->draw(*world_);
      if (!cv->savePng(c.text)) throw ScriptError("screenshot: cannot write " + c.text);
      break;
    }
    case K::Online:
      modules::setOnline(*world_, c.online);
      break;
  }
}

}  // namespace app
