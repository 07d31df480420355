/*
 * Switches a child between her two figures and works out where she may be put when let go near a
 * seat, the stage or other children. The searches share one pattern: they collect the x of the
 * children in the way, leaving out the one being placed and those still in the panel, then try
 * candidate x values and keep the nearest that is far enough from each of them. Seats and stages
 * are measured by rectangles built from world position and scale. No function here changes a
 * child's position: the place found goes back to the caller, who has to apply it.
 */
#include "game/actors/Posture.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/physics/Collider2D.h"
#include "game/actors/SaveParent.h"

namespace game::posture {

// Both flags are written, here and in seated(), so exactly one figure is on whatever was showing
// before. The figures are found by index, so the order of the first two children must not change.
void standing(eng::GameObject& kid) {
  kid.child(0).setActive(true);
  kid.child(1).setActive(false);
}

void seated(eng::GameObject& kid) {
  kid.child(0).setActive(false);
  kid.child(1).setActive(true);
}

// Only the seated figure is resized; the child's own scale, and with it the standing figure, stays
// as it is.
void seatScale(eng::GameObject& kid, float s) { kid.child(1).localScale = {s, s, s}; }

namespace {

const char* const kSeats[] = {"benchCollider", "couchImage", "chairCollider", "officechairCollider", "stool",
                              "stooll (1)",    "stooll",     "commodeImage",  "horseObject",         "planeObject"};

// Names are compared whole, so a seat given a new name stops being a seat until the list has it
// too.
bool isSeat(const std::string& name) {
  return std::any_of(std::begin(kSeats), std::end(kSeats), [&](const char* s) { return name == s; });
}

// Two seated children this far apart show both faces whole.
constexpr float kApart = 1.2f;
// Her landing block's half width, kept clear of a flat's walls.
constexpr float kHalfBlock = 0.07f;

struct Rect {
  float l, r, b, t;
};

Rect rectOf(const eng::GameObject& o) {
  eng::Vec2 c = o.position().xy(), sc = o.lossyScale();
  // A mirrored object has a negative scale; without fabs its left edge would lie right of its
  // right edge and no point would be inside. Size 2 at scale -1.5 gives a half width of 1.5.
  float hw = std::fabs(o.size.x * sc.x) / 2, hh = std::fabs(o.size.y * sc.y) / 2;
  return {c.x - hw, c.x + hw, c.y - hh, c.y + hh};
}

// Children still on the panel's shelf are not in the room.
bool inPanel(const eng::GameObject& kid) {
  // A child without the component, or with its parent unset, counts as being in the room.
  auto* home = kid.get<SaveParent>();
  return home && home->parent.get() && kid.isDescendantOf(*home->parent.get());
}

// A seat's picture: the seat object's own rect, or a ride's picture (its child 0).
Rect seatRect(const eng::GameObject& seat) {
  bool ride = seat.name == "horseObject" || seat.name == "planeObject";
  const eng::GameObject* picture = ride && seat.childCount() > 0 ? seat.children()[0] : &seat;
  return rectOf(*picture);
}

}  // namespace

bool hangsFromSeat(const std::string& name) {
  return name == "chairCollider" || name == "officechairCollider" || name == "stooll (1)" || name == "commodeImage";
}

eng::GameObject* seatAt(eng::World& world, eng::Vec2 at, float above, bool hangingOnly) {
  eng::GameObject* best = nullptr;
  float bestDist = 1e9f;
  world.forEachObject([&](eng::GameObject& o) {
    if (!o.activeInHierarchy() || !isSeat(o.name) || (hangingOnly && !hangsFromSeat(o.name))) return;
    auto* trough = o.get<eng::TroughCollider2D>();
    if (!trough || !trough->enabled()) return;
    Rect r = seatRect(o);
    // A little slack below the picture, and the caller's allowance on top: with the top at 1 and
    // `above` 0.3, a y up to 1.3 still counts.
    if (at.x < r.l || at.x > r.r || at.y < r.b - 0.1f || at.y > r.t + above) return;
    float d = std::fabs(at.x - (r.l + r.r) / 2);
    // The comparison is strict, so of two seats equally near the one visited first stays.
    if (d < bestDist) best = &o, bestDist = d;
  });
  return best;
}

// The seat must carry a trough. Only the x of `at` is used, since the height comes from the
// trough, and `place` is left untouched when the result is false.
bool freePlace(eng::World& world, eng::GameObject& seat, const eng::GameObject& kid, eng::Vec2 at, eng::Vec2& place) {
  auto& trough = seat.req<eng::TroughCollider2D>();
  eng::Vec2 pos = seat.position().xy(), sc = seat.lossyScale();
  float floorY = pos.y + trough.offset().y * sc.y;
  Rect r = seatRect(seat);
  // The children sitting on it now: hanging from it, or seated on its flat.
  std::vector<float> taken;
  for (eng::GameObject* other : world.findWithTag("character")) {
    // The child count is tested before child(1) is asked for. Whoever shows her standing figure
    // takes no room on the seat.
    if (other == &kid || inPanel(*other) || other->childCount() < 2 || !other->child(1).activeSelf()) continue;
    eng::Vec2 p = other->position().xy();
    bool on = other->isDescendantOf(seat) || (p.x >= r.l && p.x <= r.r && std::fabs(p.y - floorY) < 0.4f);
    if (on) taken.push_back(p.x);
  }
  // At least one hollow, or the division below would be by zero.
  int n = std::max(1, trough.hollows);
  float cell = trough.width / static_cast<float>(n);
  // Half the stretch her middle may take in one cell. With cells 1 wide and a floor of 0.8 it is
  // 0.4 - 0.07 = 0.33; a floor too narrow for her block gives 0, which leaves just the cell's
  // centre.
  float half = std::max(0.f, std::min(trough.floor, cell) / 2 - kHalfBlock);
  float left = trough.offset().x - trough.width / 2;
  bool found = false;
  float bestX = 0;
  auto consider = [&](float x, float lo, float hi) {
    x = std::clamp(x, lo, hi);
    // The small tolerance matters: a candidate made as q + kApart may round to slightly less than
    // kApart away, and would then be refused by the very child it was measured from.
    for (float q : taken)
      if (std::fabs(x - q) < kApart - 1e-3f) return;
    if (!found || std::fabs(x - at.x) < std::fabs(bestX - at.x)) bestX = x, found = true;
  };
  for (int i = 0; i < n; ++i) {
    // Centre of hollow i: a width of 3 with 3 hollows, no offset and scale 1 puts the centres at
    // -1, 0 and 1 from the seat.
    float c = pos.x + (left + cell * (static_cast<float>(i) + 0.5f)) * sc.x;
    // fabs keeps lo at or below hi on a mirrored seat, as std::clamp requires.
    float lo = c - half * std::fabs(sc.x), hi = c + half * std::fabs(sc.x);
    consider(at.x, lo, hi);
    // The nearest free x is where she was let go, an end of the flat, or exactly kApart from a
    // child. Let go at 0.3 beside a child at 0 on a flat from -2 to 2, she gets 1.2 (0.9 away)
    // rather than -1.2 (1.5 away).
    for (float q : taken) {
      consider(q - kApart, lo, hi);
      consider(q + kApart, lo, hi);
    }
  }
  if (found) place = {bestX, floorY + 0.02f};
  return found;
}

// Three searches share best and bestDist: the two sides of the seat, then the whole floor if
// neither side is clear, then other seats, which win only by being nearer.
eng::Vec2 besideSeat(eng::World& world, const eng::GameObject& seat, const eng::GameObject& kid, eng::Vec2 at) {
  // A standing child's half width past the picture's edge: she is seen whole beside whoever sits.
  constexpr float kBeside = 0.85f;
  // Standing children this far apart show both faces whole.
  constexpr float kApartStanding = 1.35f;
  // A free seat this near is beside it too: she sits there.
  constexpr float kNearSeat = 3.f;
  Rect r = seatRect(seat);
  std::vector<float> taken;
  std::vector<Rect> seats;
  for (eng::GameObject* other : world.findWithTag("character"))
    if (other != &kid && !inPanel(*other)) taken.push_back(other->position().x);
  world.forEachObject([&](eng::GameObject& o) {
    auto* trough = isSeat(o.name) ? o.get<eng::TroughCollider2D>() : nullptr;
    if (!o.activeInHierarchy() || (!trough && o.name != "slidelyer")) return;
    Rect q = seatRect(o);
    if (trough) {  // a ride's trough may reach past its picture
      // A trough centred at 0 and 4 wide widens a picture from -1 to 1 into a blocked stretch from
      // -2 to 2.
      float c = o.position().x + trough->offset().x * o.lossyScale().x;
      float hw = std::fabs(trough->width * o.lossyScale().x) / 2;
      q.l = std::min(q.l, c - hw), q.r = std::max(q.r, c + hw);
    }
    seats.push_back(q);
  });
  // On the floor, not under or over any seat or the slide: there she would sit (or slide down),
  // maybe behind whoever is there.
  auto clear = [&](float x) {
    return x >= -9.f && x <= 9.f &&
           std::none_of(seats.begin(), seats.end(),
                        [&](const Rect& q) { return x >= q.l - 0.1f && x <= q.r + 0.1f; }) &&
           std::all_of(taken.begin(), taken.end(), [&](float q) { return std::fabs(x - q) >= kApartStanding - 1e-3f; });
  };
  // Nowhere free: where she was let go.
  eng::Vec2 best = at;
  float bestDist = 1e9f;
  for (float x : {r.l - kBeside, r.r + kBeside})
    if (clear(x) && std::fabs(x - at.x) < bestDist) best = {x, r.b + 0.02f}, bestDist = std::fabs(x - at.x);
  // Further along, in the gaps between the seats and the children.
  bool rightBeside = bestDist < 1e8f;
  // Steps of 0.05 from -9 to 9. The margin of 1e-4 keeps rounding from swapping one spot for
  // another equally near.
  for (int i = 0; i <= 360 && !rightBeside; ++i) {
    float x = -9.f + 0.05f * static_cast<float>(i);
    if (clear(x) && std::fabs(x - at.x) < bestDist - 1e-4f) best = {x, r.b + 0.02f}, bestDist = std::fabs(x - at.x);
  }
  // Or a free place on a seat next to it (not a ride: those move).
  world.forEachObject([&](eng::GameObject& o) {
    if (&o == &seat || !o.activeInHierarchy() || !isSeat(o.name) || o.name == "horseObject" || o.name == "planeObject")
      return;
    if (!o.get<eng::TroughCollider2D>()) return;
    Rect q = seatRect(o);
    eng::Vec2 p;
    if (!freePlace(world, o, kid, {std::clamp(at.x, q.l, q.r), q.t}, p)) return;
    // Measured from where she was let go, not from the clamped x, so a seat further off pays for
    // its distance. With a floor spot 1.5 away, a seat place 1 away wins and one 2 away loses.
    float d = std::fabs(p.x - at.x);
    if (d < kNearSeat && d < bestDist) best = p, bestDist = d;
  });
  return best;
}

eng::GameObject* stageAt(eng::World& world, eng::Vec2 at, float above) {
  eng::GameObject* found = nullptr;
  world.forEachObject([&](eng::GameObject& o) {
    // Once a stage is found the remaining objects are passed over, so the first match stays.
    if (found || o.name != "stage" || !o.activeInHierarchy()) return;
    Rect r = rectOf(o);
    if (at.x >= r.l && at.x <= r.r && at.y >= r.b - 0.1f && at.y <= r.t + above) found = &o;
  });
  return found;
}

bool freeOnStage(eng::World& world, eng::GameObject& stage, const eng::GameObject& kid, eng::Vec2 at,
                 eng::Vec2& place) {
  constexpr float kApartStanding = 1.35f, kFromEdge = 0.3f;
  Rect r = rectOf(stage);
  std::vector<float> taken;
  for (eng::GameObject* other : world.findWithTag("character")) {
    eng::Vec2 p = other->position().xy();
    bool on = other->isDescendantOf(stage) || (p.x >= r.l && p.x <= r.r && std::fabs(p.y - r.t) < 0.4f);
    if (other != &kid && !inPanel(*other) && on) taken.push_back(p.x);
  }
  // std::clamp needs lo at or below hi, so the stage's picture has to be at least 0.6 wide.
  float lo = r.l + kFromEdge, hi = r.r - kFromEdge;
  bool found = false;
  float bestX = 0;
  auto consider = [&](float x) {
    x = std::clamp(x, lo, hi);
    for (float q : taken)
      if (std::fabs(x - q) < kApartStanding - 1e-3f) return;
    if (!found || std::fabs(x - at.x) < std::fabs(bestX - at.x)) bestX = x, found = true;
  };
  consider(at.x);
  for (float q : taken) {
    consider(q - kApartStanding);
    consider(q + kApartStanding);
  }
  if (found) place = {bestX, r.t + 0.02f};
  return found;
}

float clearAlong(eng::World& world, const eng::GameObject& kid, eng::Vec2 at) {
  constexpr float kApartStanding = 1.35f;
  std::vector<float> taken;
  for (eng::GameObject* other : world.findWithTag("character")) {
    eng::Vec2 p = other->position().xy();
    if (other != &kid && !inPanel(*other) && std::fabs(p.y - at.y) < 1.f) taken.push_back(p.x);
  }
  auto clear = [&](float x) {
    return std::all_of(taken.begin(), taken.end(), [&](float q) { return std::fabs(x - q) >= kApartStanding - 1e-3f; });
  };
  // A clear spot is returned exactly as given, not rounded to the 0.05 grid below. When the grid
  // has no clear spot either, she also stays at this x.
  if (clear(at.x)) return at.x;
  float best = at.x, bestDist = 1e9f;
  for (int i = 0; i <= 360; ++i) {
    float x = -9.f + 0.05f * static_cast<float>(i);
    if (clear(x) && std::fabs(x - at.x) < bestDist) best = x, bestDist = std::fabs(x - at.x);
  }
  return best;
}

}  // namespace game::posture
