#include "seats.h"

#include <algorithm>
#include <cmath>

#include "engine/physics/Collider2D.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/ui/Camera.h"
#include "engine/ui/Image.h"
#include "game/actors/Character.h"

namespace seats {

namespace {

// What the seat rules do for each seat and ride, by name: the codes stored (none for the
// couch; the office chair and the rides store 3 and then their own), the seated figure's
// scale, and whether she then hangs from the seat (and below it, by child index). The bench,
// the couch and "stooll" seat her at her own size.
struct Rule {
  const char* name;
  std::vector<int> codes;
  float scale;
  bool parented;
  std::vector<long> path;
};
const Rule kRules[] = {
    {"benchCollider", {31}, 1.f, false, {}},  {"couchImage", {}, 1.f, false, {}},
    {"chairCollider", {3}, 0.8f, true, {}},   {"officechairCollider", {3, 4}, 0.8f, true, {}},
    {"stool", {3}, 0.7f, false, {}},          {"stooll (1)", {3}, 0.9f, true, {}},
    {"stooll", {3}, 1.f, false, {}},          {"commodeImage", {3}, 0.6f, true, {}},
    {"horseObject", {3, 5}, 0.7f, true, {1}}, {"planeObject", {3, 4}, 0.7f, true, {1, 0}},
    {"slidelyer", {3}, 0.6f, false, {}},
};

const Rule& ruleFor(const std::string& seat) {
  for (const Rule& r : kRules)
    if (seat == r.name) return r;
  throw std::runtime_error("no seat rule for \"" + seat + "\"");
}

struct Box {
  float l, r, b, t;
  float cx() const { return (l + r) / 2; }
  float cy() const { return (b + t) / 2; }
};

Box pictureOf(eng::GameObject& o) {
  eng::Vec2 c = o.position().xy(), sc = o.lossyScale();
  float hw = std::fabs(o.size.x * sc.x) / 2, hh = std::fabs(o.size.y * sc.y) / 2;
  return {c.x - hw, c.x + hw, c.y - hh, c.y + hh};
}

Box pictureOf(play::Game& g, const std::string& picture) { return pictureOf(g.obj(picture)); }

// The seat whose picture spans x, as its place in the list; -1 for none.
int seatAt(play::Game& g, const std::vector<Seat>& seats, float x) {
  for (size_t i = 0; i < seats.size(); ++i) {
    Box b = pictureOf(g, seats[i].picture);
    if (x >= b.l && x <= b.r) return static_cast<int>(i);
  }
  return -1;
}

// The seat's collider object: of the showing objects with its name (a room may have several
// chairs, all "chairCollider"), the one nearest the seat's picture.
eng::GameObject& colliderOf(play::Game& g, const Seat& s) {
  eng::Vec2 at = g.obj(s.picture).position().xy();
  eng::GameObject* best = nullptr;
  float bestDist = 1e9f;
  g.world().forEachObject([&](eng::GameObject& o) {
    if (o.name != s.collider || !o.activeInHierarchy()) return;
    float d = (o.position().xy() - at).length();
    if (d < bestDist) best = &o, bestDist = d;
  });
  if (!best) throw std::runtime_error("no seat " + s.collider);
  return *best;
}

// The top of the room's floor: the highest collider top among objects tagged "floor".
float floorTop(play::Game& g) {
  float top = -1e9f;
  std::vector<eng::GameObject*> todo;
  for (auto& scene : g.world().scenes())
    for (auto& r : scene->roots()) todo.push_back(r.get());
  while (!todo.empty()) {
    eng::GameObject* o = todo.back();
    todo.pop_back();
    for (eng::GameObject* k : o->children()) todo.push_back(k);
    auto* box = o->get<eng::BoxCollider2D>();
    if (o->tag != "floor" || !box || !o->activeInHierarchy()) continue;
    float h = (box->size().y != 0 ? box->size().y : o->size.y) * o->lossyScale().y;
    top = std::max(top, o->position().y + box->offset().y * o->lossyScale().y + h / 2);
  }
  return top;
}

void preorder(const eng::GameObject& o, std::vector<const eng::GameObject*>& out) {
  out.push_back(&o);
  for (const eng::GameObject* k : o.children()) preorder(*k, out);
}

std::vector<const eng::GameObject*> drawingOrder(eng::World& world) {
  std::vector<const eng::GameObject*> out;
  for (auto& scene : world.scenes())
    for (auto& r : scene->roots()) preorder(*r, out);
  return out;
}

constexpr auto px = &play::Game::px;

}  // namespace

std::vector<Seat> seatsOf(play::Game& g) {
  auto shows = [](eng::GameObject& o) {
    auto* img = o.get<eng::Image>();
    return img && img->enabled() && o.activeInHierarchy();
  };
  auto unique = [&](const std::string& name) {
    int n = 0;
    g.world().forEachObject([&](eng::GameObject& o) { n += o.name == name; });
    return n == 1;
  };
  std::vector<Seat> out;
  g.world().forEachObject([&](eng::GameObject& o) {
    auto* trough = o.get<eng::TroughCollider2D>();
    if (!trough || !o.activeInHierarchy()) return;
    bool known = std::any_of(std::begin(kRules), std::end(kRules), [&](const Rule& r) { return o.name == r.name; });
    if (!known) throw std::runtime_error("the seat \"" + o.name + "\" has no seat rule");
    // Is `p` a picture at the seat's place, as wide as the trough and a landing block more?
    float width = trough->width * std::fabs(o.lossyScale().x) + 0.12f;
    eng::Vec2 at = o.position().xy();
    auto atPlace = [&](eng::GameObject& p) {
      Box b = pictureOf(p);
      return std::fabs(b.cx() - at.x) < 0.1f && std::fabs(b.r - b.l - width) < 0.1f;
    };
    // How far the seat's point is from the picture, up or down (0 on it).
    auto off = [&](eng::GameObject& p) {
      Box b = pictureOf(p);
      return std::max({b.b - at.y, at.y - b.t, 0.f});
    };
    eng::GameObject* picture = nullptr;
    if (shows(o)) {
      picture = &o;
    } else if (!o.children().empty() && atPlace(o.child(0))) {
      picture = &o.child(0);  // a ride
    } else {
      float best = 1e9f;
      g.world().forEachObject([&](eng::GameObject& p) {
        // A picture of its own, or one made of pieces (a sofa of seat, back and arms).
        if (&p == &o || !p.activeInHierarchy() || !(shows(p) || !p.children().empty()) || !atPlace(p)) return;
        float dy = off(p);
        if (dy < best) picture = &p, best = dy;
      });
    }
    if (!picture) throw std::runtime_error("the seat \"" + o.name + "\" has no picture at its place");
    // A picture inside a placed piece (a stool's seat, a cushion's body) goes by the piece's
    // name: the outermost object around it that still has the seat's place.
    eng::GameObject* named = picture;
    for (eng::GameObject* up = picture->parent(); up && atPlace(*up) && off(*up) <= off(*picture); up = up->parent())
      named = up;
    if (!unique(named->name))
      throw std::runtime_error("the seat \"" + o.name + "\"'s picture \"" + named->name + "\" shares its name");
    out.push_back({o.name, named->name});
  });
  return out;
}

long drawIndex(eng::World& world, const eng::GameObject& obj) {
  auto order = drawingOrder(world);
  return std::find(order.begin(), order.end(), &obj) - order.begin();
}

long lastDrawIndex(eng::World& world, const eng::GameObject& obj) {
  std::vector<const eng::GameObject*> below;
  preorder(obj, below);
  return drawIndex(world, *below.back());
}

std::vector<Drop> dropPoints(play::Game& g, const std::vector<Seat>& seats, const std::vector<std::string>& notFloor) {
  std::vector<Drop> out;
  // The drag holds her within x -9 to 9 and y -2.5 to 2.5, so that is where she is let go.
  auto add = [&](eng::Vec2 p, const std::string& what) {
    float x = std::clamp(p.x, -9.f, 9.f);
    int seat = seatAt(g, seats, x);
    out.push_back({p, seat < 0 ? "" : seats[static_cast<size_t>(seat)].collider,
                   what + (x != p.x ? " (held at the room's edge)" : ""), seat});
  };
  const float in = 0.15f, outside = 0.08f;
  std::vector<Box> boxes;
  for (const Seat& s : seats) {
    Box b = pictureOf(g, s.picture);
    boxes.push_back(b);
    const char* xs[] = {"left", "middle", "right"};
    const char* ys[] = {"bottom", "middle", "top"};
    float px[] = {b.l + in, b.cx(), b.r - in}, py[] = {b.b + in, b.cy(), b.t - in};
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) add({px[i], py[j]}, s.picture + " " + ys[j] + " " + xs[i]);
    // Where a small finger lets go: 40 canvas px inside each edge, low and high, a little
    // above the picture, and a little beside it (past the edge, what is there takes her).
    const float finger = 40.f / 72.f;
    for (float y : {b.b + in, b.cy(), b.t - in}) {
      add({b.l + finger, y}, s.picture + " a finger inside its left edge");
      add({b.r - finger, y}, s.picture + " a finger inside its right edge");
    }
    add({b.cx(), b.t + 0.3f}, s.picture + " a little above");
    add({b.l + finger, b.t + 0.3f}, s.picture + " a little above its left side");
    add({b.r - finger, b.t + 0.3f}, s.picture + " a little above its right side");
    add({b.l - 0.25f, b.cy()}, s.picture + " a little left of it");
    add({b.r + 0.25f, b.cy()}, s.picture + " a little right of it");
    add({b.cx(), b.t + 1.2f}, s.picture + " high above");
    add({b.l + in, b.t + 0.6f}, s.picture + " above its left edge");
    add({b.l - outside, b.cy()}, s.picture + " just left of it");
    add({b.r + outside, b.cy()}, s.picture + " just right of it");
  }
  std::sort(boxes.begin(), boxes.end(), [](const Box& a, const Box& b) { return a.l < b.l; });
  for (size_t i = 0; i + 1 < boxes.size(); ++i)
    if (boxes[i + 1].l > boxes[i].r) add({(boxes[i].r + boxes[i + 1].l) / 2, boxes[i].cy()}, "between two seats");
  // The open floor, away from every seat and whatever else she would stand on.
  for (const std::string& n : notFloor) boxes.push_back(pictureOf(g, n));
  float y = floorTop(g) + 0.5f;
  for (float x = -8.8f; x <= 8.8f; x += 2.2f) {
    bool clear =
        std::all_of(boxes.begin(), boxes.end(), [&](const Box& b) { return x < b.l - 0.35f || x > b.r + 0.35f; });
    if (clear) add({x, y}, "the floor");
  }
  return out;
}

void checkDrops(play::Game& g, const std::string& kid, const std::vector<Seat>& seats,
                const std::vector<std::string>& notFloor) {
  eng::GameObject& k = g.obj(kid);
  auto& ch = k.req<game::Character>();
  auto& body = k.req<eng::Rigidbody2D>();
  float floorY = floorTop(g);
  for (const Drop& d : dropPoints(g, seats, notFloor)) {
    SCOPED_TRACE(d.what + " at (" + std::to_string(d.at.x) + ", " + std::to_string(d.at.y) + ")");
    bool wasSitting = ch.sit;
    g.take();
    g.run("drag \"" + kid + "\" to " + px(d.at));
    g.run("wait 1.5");
    std::vector<int> writes;
    for (auto& e : g.take())
      if (e["event"] == "pref" && e["key"] == kid) writes.push_back(e["value"].get<int>());
    ASSERT_FALSE(writes.empty()) << "she was not picked up";
    EXPECT_EQ(writes.front(), 1);
    std::vector<int> seatCodes;
    for (int w : writes)
      if (w != 1 && w != 2) seatCodes.push_back(w);
    int carried = wasSitting ? 2 : 1;  // picked up from a seat, the first drag step stores 2
    bool seated = k.child(1).activeSelf() && !k.child(0).activeSelf();
    EXPECT_LT(body.velocity().length(), 0.05f) << "she is not at rest";
    if (d.seat.empty()) {
      EXPECT_FALSE(seated) << "the floor shows her standing";
      EXPECT_TRUE(seatCodes.empty()) << "a seat's code on the floor: " << seatCodes.front();
      EXPECT_EQ(g.pref(kid), carried);
      EXPECT_EQ(k.parent(), ch.parentObj.get());
      EXPECT_NEAR(k.position().y, floorY, 0.06f) << "her feet are on the floor";
      continue;
    }
    const Rule& rule = ruleFor(d.seat);
    const Seat& which = seats.at(static_cast<size_t>(d.index));
    eng::GameObject& seat = colliderOf(g, which);
    EXPECT_TRUE(seated) << "the seat shows her seated";
    EXPECT_FLOAT_EQ(k.child(1).localScale.x, rule.scale);
    EXPECT_EQ(seatCodes, rule.codes) << "the seat's codes, once";
    if (!rule.codes.empty()) {
      EXPECT_EQ(g.pref(kid), rule.codes.back());
    }
    eng::GameObject* parent = rule.parented ? &seat : ch.parentObj.get();
    for (long i : rule.path) parent = &parent->child(i);
    EXPECT_EQ(k.parent(), parent);
    // On the seat: in a hollow of its trough, or at least over its picture.
    Box pic = pictureOf(g, which.picture);
    eng::Vec2 at = k.position().xy();
    if (auto* trough = seat.get<eng::TroughCollider2D>()) {
      eng::Vec2 sc = seat.lossyScale();
      float floor = seat.position().y + trough->offset().y * sc.y;
      float cell = trough->width / static_cast<float>(std::max(1, trough->hollows)) * sc.x;
      float left = seat.position().x + (trough->offset().x - trough->width / 2) * sc.x;
      float nearest = 1e9f;
      for (int i = 0; i < std::max(1, trough->hollows); ++i)
        nearest = std::min(nearest, std::fabs(at.x - (left + cell * (i + 0.5f))));
      EXPECT_NEAR(at.y, floor, 0.06f) << "she sits on the seat";
      EXPECT_LE(nearest, trough->floor * sc.x / 2 + 0.05f) << "she sits in a hollow, x " << at.x;
    } else {
      EXPECT_GE(at.x, pic.l);
      EXPECT_LE(at.x, pic.r);
    }
    EXPECT_GT(drawIndex(g.world(), k), lastDrawIndex(g.world(), g.obj(which.picture))) << "drawn in front of the seat";
  }
  checkOccupied(g, kid, seats);
}

namespace {

// The face a child shows, as it is drawn.
eng::WorldRect faceOf(eng::GameObject& kid) {
  eng::GameObject& figure = kid.child(kid.child(1).activeSelf() ? 1 : 0).child(0);
  for (eng::GameObject* part : figure.children())
    if (part->name == "face") return eng::worldRect(*part);
  throw std::runtime_error("no face on " + kid.name);
}

bool overlap(const eng::WorldRect& a, const eng::WorldRect& b) {
  const float slack = 0.02f;
  return std::fabs(a.center.x - b.center.x) < (std::fabs(a.size.x) + std::fabs(b.size.x)) / 2 - slack &&
         std::fabs(a.center.y - b.center.y) < (std::fabs(a.size.y) + std::fabs(b.size.y)) / 2 - slack;
}

}  // namespace

bool facesOverlap(eng::GameObject& a, eng::GameObject& b) { return overlap(faceOf(a), faceOf(b)); }

void checkOccupied(play::Game& g, const std::string& kid, const std::vector<Seat>& seats) {
  // Two other children of the room, by the first one's name ("CharacterObject (N)/ROOM").
  const std::string room = kid.substr(kid.find('/'));
  std::vector<std::string> kids = {kid};
  for (const char* other : {"CharacterObject", "CharacterObject (1)", "CharacterObject (2)", "CharacterObject (3)"})
    if (kids.size() < 3 && other + room != kid) kids.push_back(other + room);
  float floorY = floorTop(g);
  if (g.obj("grid").position().y < -5.f) g.run({"tap characterButton", "wait 0.5"});
  for (const Seat& s : seats) {
    Box pic = pictureOf(g, s.picture);
    eng::Vec2 middle{pic.cx(), pic.cy()};
    // A child left over from the seat before may sit on it already.
    bool freeAtFirst = std::none_of(kids.begin() + 1, kids.end(), [&](const std::string& n) {
      eng::GameObject& o = g.obj(n);
      return o.child(1).activeSelf() && o.position().x >= pic.l && o.position().x <= pic.r;
    });
    for (size_t i = 0; i < kids.size(); ++i) {
      SCOPED_TRACE(kids[i] + " let go on " + s.picture + " after " + std::to_string(i) + " others");
      g.run("drag \"" + kids[i] + "\" to " + px(middle));
      g.run("wait 1.5");
      eng::GameObject& k = g.obj(kids[i]);
      bool seated = k.child(1).activeSelf() && !k.child(0).activeSelf();
      if (i == 0 && freeAtFirst) {
        EXPECT_TRUE(seated) << "the seat is free";
      }
      if (seated) {
        // On the seat, or the free one next to it, as its rule seats her.
        int on = seatAt(g, seats, k.position().x);
        ASSERT_GE(on, 0) << "seated off every seat, at x " << k.position().x;
        const Seat& sat = seats[static_cast<size_t>(on)];
        if (i == 0 && freeAtFirst) {
          EXPECT_EQ(sat.picture, s.picture);
        }
        const Rule& satRule = ruleFor(sat.collider);
        EXPECT_FLOAT_EQ(k.child(1).localScale.x, satRule.scale);
        if (!satRule.codes.empty()) {
          EXPECT_EQ(g.pref(kids[i]), satRule.codes.back());
        }
        if (satRule.parented && satRule.path.empty()) {
          EXPECT_EQ(k.parent(), &colliderOf(g, sat));
        }
        if (sat.picture != s.picture) {
          float gap = std::min(std::fabs(k.position().x - pic.l), std::fabs(k.position().x - pic.r));
          EXPECT_LT(gap, 3.f) << "on a seat beside it, at x " << k.position().x;
        }
      } else {
        // Beside it, standing on the floor, under no seat.
        EXPECT_NEAR(k.position().y, floorY, 0.06f) << "her feet are on the floor, at x " << k.position().x;
        EXPECT_LT(seatAt(g, seats, k.position().x), 0) << "standing under a seat, at x " << k.position().x;
      }
      for (size_t j = 0; j < i; ++j)
        EXPECT_FALSE(overlap(faceOf(k), faceOf(g.obj(kids[j]))))
            << "her face is over " << kids[j] << "'s: she is at x " << k.position().x << ", y " << k.position().y
            << ", the other at x " << g.obj(kids[j]).position().x << ", y " << g.obj(kids[j]).position().y;
    }
  }
  g.run({"tap characterButton", "wait 0.5"});
}

}  // namespace seats
