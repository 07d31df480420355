#include "engine/physics/PhysicsSystem.h"

#include <box2d/b2_distance.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <unordered_map>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsInternal.h"
#include "engine/physics/Rigidbody2D.h"

#include <box2d/b2_time_of_impact.h>

namespace eng {

namespace {

constexpr int kVelocityIterations = 8;
constexpr int kPositionIterations = 3;
// Below these, a reshaped collider is the same shape (float noise of the hierarchy maths).
constexpr float kShapeTolerance = 1e-4f;
// A body moving more than this share of its thinnest side in one step is swept (continuous
// collision): discrete steps would let it sink too deep into a wall, or pass a thin one.
constexpr float kFastShare = 0.5f;

// Beyond this distance or size (world units; the canvas is 20 wide) a body or a shape is out of
// the simulation: Box2D's sums overflow there, and its own checks then stop the program.
constexpr float kMaxExtent = 1e5f;
bool within(float v) { return std::isfinite(v) && std::fabs(v) <= kMaxExtent; }
// Where Box2D is told a body is: the object's place, held inside the simulated world.
b2Vec2 inWorld(Vec2 p) {
  auto held = [](float v) { return std::isfinite(v) ? std::clamp(v, -kMaxExtent, kMaxExtent) : 0.f; };
  return {held(p.x), held(p.y)};
}
float radians(float deg) { return std::isfinite(deg) ? std::remainder(deg, 360.f) * kDegToRad : 0.f; }
// What code or data may ask of a body, held to what the solver's sums stay finite with: an
// infinite velocity inside a step would leave not a number in the broad phase, and every other
// body would fall through the floor.
float held(float v, float limit) { return std::isfinite(v) ? std::clamp(v, -limit, limit) : 0.f; }
constexpr float kMaxGravityScale = 1e4f;
constexpr float kRestitutionThreshold = 2.5f;  // world units a second
constexpr float kMaxSpeed = 1e4f;              // units a second (Box2D moves at most 2 a step anyway)
constexpr float kMaxTurning = 1e6f;            // degrees a second
constexpr float kMinMass = 1e-4f, kMaxMass = 1e6f;

// A rotation by degrees, with the trigonometry done once.
struct Turn {
  float c = 1, s = 0;
  explicit Turn(float deg) {
    if (deg != 0) c = std::cos(deg * kDegToRad), s = std::sin(deg * kDegToRad);
  }
  Vec2 operator()(Vec2 v) const { return {v.x * c - v.y * s, v.x * s + v.y * c}; }
};

b2BodyType toB2(BodyType t) {
  switch (t) {
    case BodyType::Kinematic:
      return b2_kinematicBody;
    case BodyType::Static:
      return b2_staticBody;
    default:
      return b2_dynamicBody;
  }
}

using PairKey = std::pair<uint64_t, uint64_t>;
PairKey pairKey(uint64_t a, uint64_t b) { return a < b ? PairKey{a, b} : PairKey{b, a}; }

ColliderRecord* recordOf(b2Fixture* f) { return reinterpret_cast<ColliderRecord*>(f->GetUserData().pointer); }

// Box2D's own rule before any filter: two bodies meet only when one of them is dynamic.
bool bodiesMeet(const b2Body* a, const b2Body* b) {
  return a != b && (a->GetType() == b2_dynamicBody || b->GetType() == b2_dynamicBody);
}

b2AABB boxAt(const b2Fixture* f, const b2Transform& xf) {
  b2AABB box;
  f->GetShape()->ComputeAABB(&box, xf, 0);
  return box;
}

// The shapes themselves overlap or touch (Box2D's thin skin around polygons left out).
bool overlapAt(const b2Fixture* a, const b2Transform& xa, const b2Fixture* b) {
  b2DistanceInput in;
  in.proxyA.Set(a->GetShape(), 0);
  in.proxyB.Set(b->GetShape(), 0);
  in.transformA = xa;
  in.transformB = b->GetBody()->GetTransform();
  in.useRadii = false;
  b2SimplexCache cache;
  cache.count = 0;
  b2DistanceOutput out;
  b2Distance(&out, &cache, &in);
  return out.distance < 10.f * b2_epsilon;
}

// Calls fn(fixture) for every fixture whose box overlaps `box`.
template <class Fn>
void eachFixtureIn(b2World& w, const b2AABB& box, Fn fn) {
  struct Query : b2QueryCallback {
    Fn& fn;
    explicit Query(Fn& f) : fn(f) {}
    bool ReportFixture(b2Fixture* f) override {
      fn(f);
      return true;
    }
  } q(fn);
  w.QueryAABB(&q, box);
}

double cross(Vec2 o, Vec2 a, Vec2 b) {
  return double(a.x - o.x) * double(b.y - o.y) - double(a.y - o.y) * double(b.x - o.x);
}

bool usableTriangle(Vec2 a, Vec2 b, Vec2 c) {
  float slop = b2_linearSlop;
  if ((a - b).length() < slop || (b - c).length() < slop || (c - a).length() < slop) return false;
  return std::fabs(cross(a, b, c)) > double(slop) * slop;
}

// Splits a simple polygon into pieces Box2D accepts: itself when convex with at most 8 corners,
// otherwise triangles by ear clipping.
std::vector<std::vector<Vec2>> convexPieces(std::vector<Vec2> pts) {
  // Box2D welds corners closer than its slop; drop them first so no piece degenerates.
  std::vector<Vec2> clean;
  for (Vec2 p : pts)
    if (std::none_of(clean.begin(), clean.end(), [&](Vec2 q) { return (p - q).length() < b2_linearSlop; }))
      clean.push_back(p);
  std::vector<std::vector<Vec2>> out;
  size_t n = clean.size();
  if (n < 3) return out;
  double area = 0;
  for (size_t i = 0; i < n; ++i) area += cross({0, 0}, clean[i], clean[(i + 1) % n]);
  if (std::fabs(area) < double(b2_linearSlop) * b2_linearSlop) return out;
  if (area < 0) std::reverse(clean.begin(), clean.end());
  bool convex = true;
  for (size_t i = 0; i < n && convex; ++i)
    if (cross(clean[i], clean[(i + 1) % n], clean[(i + 2) % n]) < -1e-9) convex = false;
  if (convex && n <= static_cast<size_t>(b2_maxPolygonVertices)) {
    out.push_back(clean);
    return out;
  }
  std::vector<Vec2> ring = clean;
  size_t guard = 0;
  while (ring.size() > 3 && guard++ < 10000) {
    size_t m = ring.size();
    bool clipped = false;
    for (size_t i = 0; i < m; ++i) {
      Vec2 a = ring[(i + m - 1) % m], b = ring[i], c = ring[(i + 1) % m];
      if (cross(a, b, c) <= 0) continue;  // reflex corner
      bool inside = false;
      for (size_t j = 0; j < m && !inside; ++j) {
        if (j == i || j == (i + 1) % m || j == (i + m - 1) % m) continue;
        Vec2 p = ring[j];
        inside = cross(a, b, p) >= 0 && cross(b, c, p) >= 0 && cross(c, a, p) >= 0;
      }
      if (inside) continue;
      if (usableTriangle(a, b, c)) out.push_back({a, b, c});
      ring.erase(ring.begin() + static_cast<long>(i));
      clipped = true;
      break;
    }
    if (!clipped) break;  // not a simple polygon: keep what was found
  }
  if (ring.size() == 3 && usableTriangle(ring[0], ring[1], ring[2])) out.push_back(ring);
  return out;
}

// Box2D updates a contact (its touch, its manifold, the listener's calls) only inside a step;
// a thawed island needs its resting contacts back before the next one.
struct ContactUpdate : b2Contact {
  static constexpr auto update = &ContactUpdate::Update;
};

// Around a body that may reach a frozen island this step: Box2D's position correction (at
// most 0.2 a step) and the skin it touches at.
constexpr float kThawMargin = 0.25f;

}  // namespace

// A frozen island: its bodies, and what their touching contacts were when it froze.
struct FrozenIsland {
  struct Contact {
    b2Fixture* a;
    int32 ia;
    b2Fixture* b;
    int32 ib;
    b2Manifold manifold;
  };
  std::vector<BodyRecord*> members;
  std::vector<Contact> contacts;
  std::vector<std::pair<uint64_t, uint64_t>> touches;
  std::list<FrozenIsland>::iterator place;
};

struct PhysicsSystem::Impl : b2ContactListener, b2ContactFilter {
  explicit Impl(World& w) : world(w), b2w(b2Vec2(0.f, -9.81f)) {
    b2w.SetContactListener(this);
    b2w.SetContactFilter(this);
    b2w.SetContinuousPhysics(false);  // fast bodies are swept one by one instead
    // Nothing here applies forces, so there are none to clear: clearing would visit every body.
    b2w.SetAutoClearForces(false);
    b2BodyDef gd;
    ground = b2w.CreateBody(&gd);
  }

  World& world;
  b2World b2w;
  b2Body* ground = nullptr;  // what frozen axes are held against
  BodyList bodies;
  ColliderList colliders;
  // Frozen bodies and their colliders, out of the per-step walks.
  BodyList frozenBodies;
  ColliderList frozenColliders;
  std::list<FrozenIsland> islands;
  // What a frozen body's object and collider were when it froze, in one array: the same again
  // means game code left it alone.
  struct Watch {
    GameObject* obj;
    Collider2D* col;
    BodyRecord* br;
    float x, y, deg, scaleX, scaleY;
    Vec2 size;
    uint64_t changes;
  };
  std::vector<Watch> watched;
  std::vector<BodyRecord*> stirred, candidates;  // reused
  size_t freezeFrom = 1000;
  float freezeAfter = 2.f;
  long freezeRound = 0;
  bool freezing = false;
  uint64_t collidersEnabled = 0;
  std::unordered_map<const GameObject*, std::unique_ptr<HolderRecord>> holders;  // lookup only
  std::set<PairKey> ignoredPairs;
  struct Touch {
    int count = 0;
    bool trigger = false;
    bool stale = false;   // ended only because physics rebuilt a fixture
    bool frozen = false;  // ended only because its island froze
  };
  std::map<PairKey, Touch> touching;
  bool rebuilding = false;
  bool anyStale = false;
  struct Event {
    Ref<Collider2D> a, b;
    bool trigger;
    float speed = 0;
  };
  std::vector<Event> events;
  double accumulator = 0;
  long steps = 0;
  long syncRound = 0;
  Collider2D::Outline outline;  // reused
  std::vector<b2Vec2> shapePoints;

  // ---- Contacts (inside b2World::Step: only bookkeeping here) ----

  bool ShouldCollide(b2Fixture* a, b2Fixture* b) override {
    if (!b2ContactFilter::ShouldCollide(a, b)) return false;
    if (ignoredPairs.empty()) return true;
    return !ignoredPairs.count(pairKey(recordOf(a)->id, recordOf(b)->id));
  }

  void BeginContact(b2Contact* c) override {
    ColliderRecord* ra = recordOf(c->GetFixtureA());
    ColliderRecord* rb = recordOf(c->GetFixtureB());
    bool trigger = c->GetFixtureA()->IsSensor() || c->GetFixtureB()->IsSensor();
    Touch& t = touching[pairKey(ra->id, rb->id)];
    // A fixture rebuilt under a touching pair continues the touch rather than starting one.
    if (t.count == 0 && !(t.stale && t.trigger == trigger))
      events.push_back({ra->col, rb->col, trigger, meetingSpeed(c)});
    ++t.count;
    t.stale = false;
    t.trigger = trigger;
  }

  // Called before the step solves the contact, so the bodies still move as they met.
  static float meetingSpeed(b2Contact* c) {
    b2Body* a = c->GetFixtureA()->GetBody();
    b2Body* b = c->GetFixtureB()->GetBody();
    float speed = 0;
    int n = c->GetManifold()->pointCount;
    if (n == 0) {
      speed = (b->GetLinearVelocity() - a->GetLinearVelocity()).Length();  // a trigger: no normal
    } else {
      b2WorldManifold m;
      c->GetWorldManifold(&m);
      for (int i = 0; i < n; ++i) {
        b2Vec2 dv = b->GetLinearVelocityFromWorldPoint(m.points[i]) - a->GetLinearVelocityFromWorldPoint(m.points[i]);
        speed = std::max(speed, std::fabs(b2Dot(dv, m.normal)));
      }
    }
    for (b2Fixture* f : {c->GetFixtureA(), c->GetFixtureB()})
      if (BodyRecord* br = recordOf(f)->owner) speed = std::max(speed, br->handSpeed);
    return speed;
  }

  // Contacts with a collider that does not push are reported but never solved.
  void PreSolve(b2Contact* c, const b2Manifold*) override {
    if (!recordOf(c->GetFixtureA())->col->pushes_ || !recordOf(c->GetFixtureB())->col->pushes_) c->SetEnabled(false);
  }

  void EndContact(b2Contact* c) override {
    auto it = touching.find(pairKey(recordOf(c->GetFixtureA())->id, recordOf(c->GetFixtureB())->id));
    if (it == touching.end()) return;
    if (--it->second.count > 0) return;
    if (rebuilding) {
      it->second.count = 0;
      it->second.stale = true;
      anyStale = true;
    } else if (freezing) {
      it->second.count = 0;
      it->second.frozen = true;
    } else {
      touching.erase(it);
    }
  }

  void purgeStale() {
    if (!anyStale) return;  // the map holds every touching pair of every pile: walk it only when needed
    anyStale = false;
    for (auto it = touching.begin(); it != touching.end();)
      it = it->second.count <= 0 && !it->second.frozen ? touching.erase(it) : std::next(it);
  }

  // ---- Bodies ----

  static Vec2 objPos(const GameObject& o) { return o.position().xy(); }

  // Called whenever objPos and objDeg are taken from the object.
  static void remember(BodyRecord& br, const GameObject& o) {
    br.rootPose = o.parent() == nullptr;
    br.rawPos = {o.localPosition.x, o.localPosition.y};
    br.rawDeg = o.localEuler.z;
  }
  // True when the object is where physics last saw or put it. An object without a parent has
  // its own fields for its world pose, so a resting body costs a few comparisons.
  static bool unmoved(const BodyRecord& br, const GameObject& o) {
    return br.rootPose && !o.parent() && o.localPosition.x == br.rawPos.x && o.localPosition.y == br.rawPos.y &&
           o.localEuler.z == br.rawDeg;
  }

  void wakeTouching(b2Body* body) {
    for (b2ContactEdge* e = body->GetContactList(); e; e = e->next) e->other->SetAwake(true);
  }

  void createBody(BodyRecord& br) {
    Rigidbody2D& rb = *br.rb;
    GameObject& o = rb.gameObject();
    b2BodyDef bd;
    bd.type = toB2(rb.type_);
    Vec2 p = objPos(o);
    float deg = o.rotationZ();
    bd.position = inWorld(p);
    bd.angle = radians(deg);
    bd.gravityScale = held(rb.gravityScale_, kMaxGravityScale);
    bd.userData.pointer = reinterpret_cast<uintptr_t>(&br);
    br.body = b2w.CreateBody(&bd);
    br.objPos = p;
    br.objDeg = deg;
    remember(br, o);
    br.bodyPos = br.body->GetPosition();
    br.bodyAngle = br.body->GetAngle();
    applyConstraints(br, true);
    applyVelocity(br);
    br.fixturesChanged = true;
  }

  void destroyJoint(BodyRecord& br) {
    if (br.joint) b2w.DestroyJoint(br.joint);
    br.joint = nullptr;
  }

  // Rotation through fixed rotation; position axes through a joint to the ground (so the
  // solver treats the body as held) plus an exact reset after each step.
  void applyConstraints(BodyRecord& br, bool force) {
    Rigidbody2D& rb = *br.rb;
    unsigned c = static_cast<unsigned>(rb.constraints());
    bool dynamic = rb.type_ == BodyType::Dynamic;
    if (!dynamic) c = 0;
    if (!force && c == br.constraints) return;
    br.constraints = c;
    destroyJoint(br);
    br.body->SetFixedRotation(c & static_cast<unsigned>(Constraints::FreezeRotation));
    br.anchor = br.body->GetPosition();
    bool fx = c & static_cast<unsigned>(Constraints::FreezePositionX);
    bool fy = c & static_cast<unsigned>(Constraints::FreezePositionY);
    if (fx && fy) {
      b2RevoluteJointDef jd;
      jd.Initialize(ground, br.body, br.anchor);
      br.joint = b2w.CreateJoint(&jd);
    } else if (fx || fy) {
      b2WheelJointDef jd;
      jd.Initialize(ground, br.body, br.anchor, fx ? b2Vec2(0, 1) : b2Vec2(1, 0));
      br.joint = b2w.CreateJoint(&jd);
    }
    if (fx || fy) {
      b2Vec2 v = br.body->GetLinearVelocity();
      if (fx) v.x = 0;
      if (fy) v.y = 0;
      br.body->SetLinearVelocity(v);
    }
    br.body->SetAwake(true);
  }

  void applyVelocity(BodyRecord& br) {
    Rigidbody2D& rb = *br.rb;
    if (!br.body || rb.type_ == BodyType::Static) return;
    thaw(br);
    b2Vec2 v(held(rb.velocity_.x, kMaxSpeed), held(rb.velocity_.y, kMaxSpeed));
    bool dynamic = rb.type_ == BodyType::Dynamic;
    if (dynamic && rb.freezeX_) v.x = 0;
    if (dynamic && rb.freezeY_) v.y = 0;
    br.body->SetLinearVelocity(v);
    br.body->SetAngularVelocity(dynamic && rb.freezeRot_ ? 0.f : held(rb.angularVelocity_, kMaxTurning) * kDegToRad);
  }

  void applyMass(BodyRecord& br) {
    Rigidbody2D& rb = *br.rb;
    br.massApplied = rb.mass_;
    if (br.body->GetType() != b2_dynamicBody) return;
    br.body->ResetMassData();
    if (!(rb.mass_ > 0)) return;
    b2MassData md;
    br.body->GetMassData(&md);
    float mass = std::min(std::max(rb.mass_, kMinMass), kMaxMass);
    float k = md.mass > 0 ? mass / md.mass : 1.f;
    md.mass = mass;
    md.I *= k;
    br.body->SetMassData(&md);
  }

  void applySettings(BodyRecord& br) {
    Rigidbody2D& rb = *br.rb;
    if (!br.body) return;
    thaw(br);
    b2BodyType t = toB2(rb.type_);
    bool typeChanged = br.body->GetType() != t;
    if (typeChanged) {
      br.body->SetType(t);
      // A body held by hand (kinematic) or fixed (static) starts at rest.
      if (t != b2_dynamicBody) {
        br.body->SetLinearVelocity({0, 0});
        br.body->SetAngularVelocity(0);
      }
    }
    if (float g = held(rb.gravityScale_, kMaxGravityScale); br.body->GetGravityScale() != g) {
      br.body->SetGravityScale(g);
      br.body->SetAwake(true);
    }
    applyConstraints(br, typeChanged);
    if (typeChanged || br.massApplied != rb.mass_) applyMass(br);
  }

  // The object was moved from outside since physics last left it: the body goes there.
  void followObject(BodyRecord& br) {
    GameObject& o = br.rb->gameObject();
    Vec2 p = objPos(o);
    float deg = o.rotationZ();
    if (p == br.objPos && deg == br.objDeg) return remember(br, o);
    // A finger carrying a body into another knocks it as hard as the finger moves.
    if (float dt = world.fixedDeltaTime(); dt > 0)
      br.handSpeed = std::max(br.handSpeed, (inWorld(p) - br.body->GetPosition()).Length() / dt);
    if (br.rb->sweptMoves_ && !br.moved) {
      br.moved = true;
      br.movedFrom = br.body->GetPosition();
      br.movedFromAngle = br.body->GetAngle();
    }
    thawAlong(*br.body, inWorld(p) - br.body->GetPosition());  // on the way there
    br.body->SetTransform(inWorld(p), radians(deg));
    thawAround(*br.body, 0);
    if (br.body->GetType() != b2_staticBody) br.body->SetAwake(true);
    wakeTouching(br.body);
    br.objPos = p;
    br.objDeg = deg;
    remember(br, o);
    br.bodyPos = br.body->GetPosition();
    br.bodyAngle = br.body->GetAngle();
    if (br.joint) applyConstraints(br, true);  // hold the new place
  }

  HolderRecord& holderFor(GameObject& o) {
    // Colliders release their holder when destroyed, so a record found here is this object's.
    auto found = holders.find(&o);
    HolderRecord* h = found != holders.end() ? found->second.get() : nullptr;
    if (!h) {
      auto rec = std::make_unique<HolderRecord>();
      rec->obj = &o;
      b2BodyDef bd;
      Vec2 p = objPos(o);
      rec->objPos = p;
      rec->objDeg = o.rotationZ();
      bd.position = inWorld(p);
      bd.angle = radians(rec->objDeg);
      rec->body = b2w.CreateBody(&bd);
      rec->checked = syncRound;
      h = rec.get();
      holders[&o] = std::move(rec);
      return *h;
    }
    if (h->checked != syncRound) {
      h->checked = syncRound;
      Vec2 p = objPos(o);
      float deg = o.rotationZ();
      if (!(p == h->objPos) || deg != h->objDeg) {
        thawAround(*h->body, 0);  // what rests on it
        h->body->SetTransform(inWorld(p), radians(deg));
        thawAround(*h->body, 0);
        wakeTouching(h->body);
        h->objPos = p;
        h->objDeg = deg;
      }
    }
    return *h;
  }

  void releaseHolder(HolderRecord* h) {
    if (!h || --h->users > 0) return;
    b2w.DestroyBody(h->body);
    auto it = holders.find(h->obj);
    if (it != holders.end() && it->second.get() == h) holders.erase(it);
  }

  // ---- Colliders ----

  void destroyFixtures(ColliderRecord& cr, bool rebuild) {
    if (cr.owner) thaw(*cr.owner);
    if (!cr.body) return;
    if (!islands.empty())  // what rests on it
      for (b2Fixture* f : cr.fixtures)
        for (int32 child = 0; child < f->GetShape()->GetChildCount(); ++child) thawNear(f->GetAABB(child));
    rebuilding = rebuild;
    for (b2Fixture* f : cr.fixtures) {
      for (b2ContactEdge* e = cr.body->GetContactList(); e; e = e->next)
        if (e->contact->GetFixtureA() == f || e->contact->GetFixtureB() == f) e->other->SetAwake(true);
      cr.body->DestroyFixture(f);
    }
    rebuilding = false;
    cr.fixtures.clear();
    cr.body->SetAwake(true);
    if (cr.owner) cr.owner->fixturesChanged = true;
    cr.body = nullptr;
    cr.built = false;
  }

  static void setOwner(ColliderRecord& cr, BodyRecord* owner) {
    if (cr.owner == owner) return;
    if (cr.owner) std::erase(cr.owner->owned, &cr);
    cr.owner = owner;
    if (owner) owner->owned.push_back(&cr);
  }

  BodyRecord* ownerOf(Collider2D& c) {
    Rigidbody2D* rb = c.attachedRigidbody();
    return rb && rb->rec_ && rb->rec_->body ? rb->rec_ : nullptr;
  }

  // Whether the collider is as it was when its shape was last found the same as built.
  static bool unchanged(const ColliderRecord& cr, const Collider2D& c, const GameObject& co) {
    return cr.reusable && cr.body && cr.owner && cr.body == cr.owner->body && !co.parent() &&
           c.changes_ == cr.changes && co.localScale.x == cr.rawScale.x && co.localScale.y == cr.rawScale.y &&
           co.size == cr.rawSize;
  }

  void syncCollider(ColliderRecord& cr) {
    Collider2D& c = *cr.col;
    GameObject& co = c.gameObject();
    // On its body's own object the shape sits at the body's origin, unturned: with the same
    // fields, size and scale it is the same shape wherever the body went.
    if (unchanged(cr, c, co)) return;
    cr.reusable = false;
    outline.points.clear();
    c.outline(outline);
    Vec2 s = co.lossyScale();
    // A shape too large or too far away for the simulation touches nothing, and says so once.
    auto leaveOut = [&] {
      destroyFixtures(cr, true);
      if (!cr.outside)
        log::error("physics: the collider of \"" + co.name + "\" is larger or farther away than " +
                   std::to_string(static_cast<int>(kMaxExtent)) + " units; it touches nothing");
      cr.outside = true;
    };
    float reach = std::max(std::fabs(s.x), std::fabs(s.y));
    bool sized = within(reach) &&
                 (outline.circle ? within(outline.radius * reach) && within(outline.center.x * reach) &&
                                       within(outline.center.y * reach)
                                 : std::all_of(outline.points.begin(), outline.points.end(),
                                               [&](Vec2 q) { return within(q.x * reach) && within(q.y * reach); }));
    if (!sized) return leaveOut();
    // A body on the collider's own object is the nearest one for as long as it is simulated
    // (leaving the simulation clears the owner): no need to look up the hierarchy again.
    BodyRecord* owner = cr.owner && cr.owner->body && &cr.owner->rb->gameObject() == &co ? cr.owner : ownerOf(c);
    if (owner) thaw(*owner);
    HolderRecord* holder = owner ? nullptr : &holderFor(co);
    b2Body* target = owner ? owner->body : holder->body;
    Vec2 bodyPos = owner ? owner->objPos : holder->objPos;
    float bodyDeg = owner ? owner->objDeg : holder->objDeg;

    // The shape in the body's frame, through the object's world transform.
    // A collider on the body's own object sits at the body's origin, unturned.
    bool own = owner ? &owner->rb->gameObject() == &co : holder->obj == &co;
    Turn rel(own ? 0.f : co.rotationZ() - bodyDeg);
    Vec2 base = own ? Vec2{0, 0} : Turn(-bodyDeg)(objPos(co) - bodyPos);
    if (!within(base.x) || !within(base.y)) return leaveOut();  // only ever with a body above: no holder made
    cr.outside = false;
    auto toBody = [&](Vec2 local) {
      Vec2 v = rel({local.x * s.x, local.y * s.y});
      return b2Vec2(base.x + v.x, base.y + v.y);
    };
    shapePoints.clear();
    float radius = 0;
    if (outline.circle) {
      shapePoints.push_back(toBody(outline.center));
      radius = outline.radius * std::max(std::fabs(s.x), std::fabs(s.y));
    } else {
      for (Vec2 q : outline.points) shapePoints.push_back(toBody(q));
    }

    bool same = cr.built && cr.body == target && cr.circle == outline.circle && cr.trigger == c.trigger_ &&
                cr.friction == c.friction_ && cr.bounce == c.bounciness_ &&
                std::fabs(cr.radius - radius) < kShapeTolerance && cr.points.size() == shapePoints.size();
    for (size_t i = 0; same && i < shapePoints.size(); ++i)
      same = std::fabs(cr.points[i].x - shapePoints[i].x) < kShapeTolerance &&
             std::fabs(cr.points[i].y - shapePoints[i].y) < kShapeTolerance;
    if (same) {
      cr.reusable = owner && own && !co.parent() && c.countsChanges();
      cr.changes = c.changes_;
      cr.rawScale = {co.localScale.x, co.localScale.y};
      cr.rawSize = co.size;
      return;
    }

    destroyFixtures(cr, true);
    if (cr.holder != holder) {
      if (holder) holder->users++;
      releaseHolder(cr.holder);
      cr.holder = holder;
    }
    setOwner(cr, owner);
    cr.body = target;
    cr.built = true;
    cr.circle = outline.circle;
    cr.trigger = c.trigger_;
    cr.friction = c.friction_;
    cr.bounce = c.bounciness_;
    cr.radius = radius;
    cr.points = shapePoints;

    b2FixtureDef fd;
    fd.density = 1.f;
    fd.friction = c.friction_;
    fd.restitution = c.bounciness_;
    // Slower meetings than this do not bounce. At 60 steps a second a body under double gravity
    // gains a third of a unit a second every step, and with Box2D's own line (1) a bouncy ball
    // finds a small hop it keeps for ever instead of coming to rest.
    fd.restitutionThreshold = kRestitutionThreshold;
    fd.isSensor = c.trigger_;
    fd.filter.categoryBits = static_cast<uint16>(c.category_ & 0xFFFF);
    fd.filter.maskBits = static_cast<uint16>(c.mask_ & 0xFFFF);
    fd.userData.pointer = reinterpret_cast<uintptr_t>(&cr);
    if (outline.circle) {
      if (radius < b2_linearSlop) return;
      b2CircleShape shape;
      shape.m_p = shapePoints[0];
      shape.m_radius = radius;
      fd.shape = &shape;
      cr.fixtures.push_back(target->CreateFixture(&fd));
    } else {
      std::vector<Vec2> pts;
      for (auto& q : shapePoints) pts.push_back({q.x, q.y});
      for (auto& piece : convexPieces(std::move(pts))) {
        b2Vec2 v[b2_maxPolygonVertices];
        for (size_t i = 0; i < piece.size(); ++i) v[i].Set(piece[i].x, piece[i].y);
        b2PolygonShape shape;
        shape.Set(v, static_cast<int32>(piece.size()));
        fd.shape = &shape;
        cr.fixtures.push_back(target->CreateFixture(&fd));
      }
    }
    target->SetAwake(true);
    thawAround(*target, 0);  // what the new shape meets
    if (owner) owner->fixturesChanged = true;
  }

  // ---- Frozen islands ----
  // A sleeping island costs Box2D a visit of each of its bodies and contacts every step, and
  // our own walks a visit of each body. Frozen, its bodies are static (static bodies make no
  // contacts with each other) and out of our lists; thawed, they are dynamic and asleep again
  // with their resting contacts as they were, so a pile carries on as a sleeping one would.

  bool freezingApplies() const { return static_cast<size_t>(b2w.GetBodyCount()) >= freezeFrom; }
  long freezeSteps() const {
    float dt = world.fixedDeltaTime();
    return dt > 0 ? static_cast<long>(std::ceil(freezeAfter / dt)) : 0;
  }

  static BodyRecord* bodyRecordOf(b2Body* b) { return reinterpret_cast<BodyRecord*>(b->GetUserData().pointer); }

  // A body that may freeze: dynamic, free, asleep long enough, one collider on its own object,
  // and the object without a parent (so one array can tell when game code touches it).
  bool freezable(BodyRecord& br) {
    b2Body* b = br.body;
    Rigidbody2D& rb = *br.rb;
    if (!b || br.island || b->GetType() != b2_dynamicBody || b->IsAwake() || br.joint || br.constraints ||
        rb.sweptMoves_ || br.moved || br.fixturesChanged || br.owned.size() != 1)
      return false;
    if (br.asleepSince < 0 || steps - br.asleepSince < freezeSteps()) return false;
    GameObject& o = rb.gameObject();
    ColliderRecord& cr = *br.owned[0];
    return unmoved(br, o) && &cr.col->gameObject() == &o && !cr.fixtures.empty() && unchanged(cr, *cr.col, o);
  }

  // The island is what touches the seed through bodies that are not static, as Box2D's are;
  // it freezes only if all of it may and nothing awake is beside it.
  void tryFreeze(BodyRecord& seed) {
    if (!freezable(seed)) return;
    long round = ++freezeRound;
    std::vector<BodyRecord*> group{&seed};
    seed.mark = round;
    bool ok = true;
    for (size_t i = 0; ok && i < group.size(); ++i)
      for (b2ContactEdge* e = group[i]->body->GetContactList(); e && ok; e = e->next) {
        BodyRecord* other = bodyRecordOf(e->other);
        if (e->other->GetType() == b2_staticBody) {
          ok = !(other && other->island && e->contact->IsTouching());
        } else if (!e->contact->IsTouching()) {
          ok = !e->other->IsAwake();
        } else if (!other || other->mark != round) {
          ok = other && freezable(*other);
          if (ok) {
            other->mark = round;
            group.push_back(other);
          }
        }
      }
    if (!ok) {
      for (BodyRecord* m : group) m->asleepSince = steps;  // try again after as long
      return;
    }
    FrozenIsland& is = islands.emplace_back();
    is.place = std::prev(islands.end());
    is.members = std::move(group);
    for (BodyRecord* m : is.members)
      for (b2ContactEdge* e = m->body->GetContactList(); e; e = e->next) {
        b2Contact* c = e->contact;
        if (!c->IsTouching()) continue;
        BodyRecord* other = e->other->GetType() == b2_staticBody ? nullptr : bodyRecordOf(e->other);
        if (other && other->mark == round && c->GetFixtureA()->GetBody() != m->body) continue;  // once a pair
        is.contacts.push_back(
            {c->GetFixtureA(), c->GetChildIndexA(), c->GetFixtureB(), c->GetChildIndexB(), *c->GetManifold()});
        is.touches.push_back(pairKey(recordOf(c->GetFixtureA())->id, recordOf(c->GetFixtureB())->id));
      }
    freezing = true;
    for (BodyRecord* m : is.members) {
      m->frozenMass = m->body->GetMass();
      m->body->SetType(b2_staticBody);
      m->island = &is;
      frozenBodies.splice(frozenBodies.end(), bodies, m->place);
      ColliderRecord& cr = *m->owned[0];
      frozenColliders.splice(frozenColliders.end(), colliders, cr.place);
      GameObject& o = m->rb->gameObject();
      m->watch = watched.size();
      watched.push_back({&o, cr.col, m, o.localPosition.x, o.localPosition.y, o.localEuler.z, o.localScale.x,
                         o.localScale.y, o.size, cr.col->changes_});
    }
    freezing = false;
  }

  void thaw(FrozenIsland& is) {
    for (BodyRecord* m : is.members) {
      m->body->SetType(b2_dynamicBody);
      if (m->rb->mass_ > 0) applyMass(*m);
      m->island = nullptr;
      bodies.splice(bodies.end(), frozenBodies, m->place);
      for (ColliderRecord* cr : m->owned) colliders.splice(colliders.end(), frozenColliders, cr->place);
      Watch& last = watched.back();
      last.br->watch = m->watch;
      watched[m->watch] = last;
      watched.pop_back();
      m->asleepSince = steps;
    }
    // The touches go on: their contacts begin again below without a new meeting.
    for (PairKey k : is.touches)
      if (auto it = touching.find(k); it != touching.end() && it->second.frozen) {
        it->second.frozen = false;
        it->second.stale = true;
        anyStale = true;
      }
    const_cast<b2ContactManager&>(b2w.GetContactManager()).FindNewContacts();
    for (FrozenIsland::Contact& saved : is.contacts) {
      for (b2ContactEdge* e = saved.a->GetBody()->GetContactList(); e; e = e->next) {
        b2Contact* c = e->contact;
        if (c->GetFixtureA() != saved.a || c->GetFixtureB() != saved.b || c->GetChildIndexA() != saved.ia ||
            c->GetChildIndexB() != saved.ib)
          continue;
        // The last manifold with its impulses, as the sleeping contact kept it.
        *c->GetManifold() = saved.manifold;
        (c->*ContactUpdate::update)(this);
        if (c->GetManifold()->pointCount == saved.manifold.pointCount) *c->GetManifold() = saved.manifold;
        break;
      }
    }
    for (BodyRecord* m : is.members) m->body->SetAwake(false);
    islands.erase(is.place);
  }

  void thaw(BodyRecord& br) {
    if (br.island) thaw(*br.island);
  }

  // Thaws every frozen island with a shape whose box meets `box`.
  void thawNear(const b2AABB& box) {
    if (islands.empty()) return;
    stirred.clear();
    eachFixtureIn(b2w, box, [&](b2Fixture* f) {
      if (BodyRecord* o = recordOf(f)->owner; o && o->island) stirred.push_back(o);
    });
    for (BodyRecord* o : stirred) thaw(*o);
  }

  // Thaws what each of the body's shapes reaches: its box as `reach` widens it, and the margin.
  template <class Reach>
  void thawFrom(b2Body& b, const Reach& reach) {
    if (islands.empty()) return;
    for (b2Fixture* f = b.GetFixtureList(); f; f = f->GetNext())
      for (int32 child = 0; child < f->GetShape()->GetChildCount(); ++child) {
        b2AABB box = reach(f->GetAABB(child));
        box.lowerBound -= b2Vec2(kThawMargin, kThawMargin);
        box.upperBound += b2Vec2(kThawMargin, kThawMargin);
        thawNear(box);
      }
  }

  // Thaws what the body's shapes come near, moving by `travel` (either way) at most.
  void thawAround(b2Body& b, float travel) {
    thawFrom(b, [&](b2AABB box) {
      box.lowerBound -= b2Vec2(travel, travel);
      box.upperBound += b2Vec2(travel, travel);
      return box;
    });
  }

  // Thaws what the body's shapes meet on a straight way by `way`.
  void thawAlong(b2Body& b, b2Vec2 way) {
    thawFrom(b, [&](b2AABB box) {
      b2AABB there = box;
      there.lowerBound += way;
      there.upperBound += way;
      box.Combine(there);
      return box;
    });
  }

  // Game code left frozen bodies alone, or their islands thaw.
  void checkFrozen() {
    if (watched.empty()) return;
    stirred.clear();
    for (const Watch& w : watched) {
      const GameObject& o = *w.obj;
      if (o.localPosition.x != w.x || o.localPosition.y != w.y || o.localEuler.z != w.deg || o.parent() ||
          o.localScale.x != w.scaleX || o.localScale.y != w.scaleY || !(o.size == w.size) ||
          w.col->changes_ != w.changes)
        stirred.push_back(w.br);
    }
    std::vector<BodyRecord*> found;
    found.swap(stirred);
    for (BodyRecord* br : found) thaw(*br);
  }

  // Before the step: each awake body thaws what it could reach in it.
  void thawAhead() {
    if (islands.empty()) return;
    float dt = world.fixedDeltaTime();
    float g = b2w.GetGravity().Length();
    for (auto& br : bodies) {
      b2Body* b = br->body;
      if (!b || b->GetType() == b2_staticBody || !b->IsAwake()) continue;
      float speed = b->GetLinearVelocity().Length() + g * std::fabs(b->GetGravityScale()) * dt +
                    std::fabs(b->GetAngularVelocity()) * br->reach;
      thawAround(*b, std::min(speed * dt, b2_maxTranslation));
    }
  }

  // After the step: the bodies asleep long enough try to freeze with their islands.
  void freezeResting() {
    if (!freezingApplies()) return;
    long due = freezeSteps();
    candidates.clear();
    for (auto& br : bodies) {
      b2Body* b = br->body;
      if (!b || b->GetType() != b2_dynamicBody || b->IsAwake())
        br->asleepSince = -1;
      else if (br->asleepSince < 0)
        br->asleepSince = steps;
      else if (steps - br->asleepSince >= due)
        candidates.push_back(br.get());
    }
    for (BodyRecord* br : candidates)
      if (!br->island) tryFreeze(*br);
  }

  // ---- The step ----

  // The extent of a body's shapes in its own frame, for continuous collision.
  static void measure(BodyRecord& br) {
    b2AABB box;
    bool any = false;
    b2Transform id;
    id.SetIdentity();
    for (b2Fixture* f = br.body->GetFixtureList(); f; f = f->GetNext())
      for (int32 child = 0; child < f->GetShape()->GetChildCount(); ++child) {
        b2AABB one;
        f->GetShape()->ComputeAABB(&one, id, child);
        if (any)
          box.Combine(one);
        else
          box = one, any = true;
      }
    if (!any) {
      br.thinnest = br.reach = 0;
      return;
    }
    b2Vec2 size = box.upperBound - box.lowerBound, c = br.body->GetLocalCenter();
    br.thinnest = std::min(size.x, size.y);
    float dx = std::max(std::fabs(box.lowerBound.x - c.x), std::fabs(box.upperBound.x - c.x));
    float dy = std::max(std::fabs(box.lowerBound.y - c.y), std::fabs(box.upperBound.y - c.y));
    br.reach = std::sqrt(dx * dx + dy * dy);
  }

  // Continuous collision only where it is needed. Box2D's own sweep visits every contact of
  // the world each step (every contact of every resting pile), so it stays off; instead each
  // body that moves fast for its size this step is swept on its own: when its path meets
  // another shape, it is moved up to the point of touching, and the step then meets the
  // contact and answers it as any other.
  void sweepFastBodies() {
    float dt = world.fixedDeltaTime();
    for (auto& br : bodies) {
      b2Body* b = br->body;
      if (!b || b->GetType() != b2_dynamicBody || !b->IsAwake() || br->thinnest <= 0) continue;
      b2Vec2 v = b->GetLinearVelocity();
      float w = b->GetAngularVelocity();
      if ((v.Length() + std::fabs(w) * br->reach) * dt <= kFastShare * br->thinnest) continue;
      sweepAhead(*b, v, w, dt);
    }
  }

  // A body's sweep from where it stands, to where it stands.
  static b2Sweep standing(const b2Body& b) {
    b2Sweep s;
    s.localCenter = b.GetLocalCenter();
    s.c0 = s.c = b.GetWorldCenter();
    s.a0 = s.a = b.GetAngle();
    s.alpha0 = 0;
    return s;
  }

  void sweepAhead(b2Body& b, b2Vec2 v, float w, float dt) {
    b2Sweep from = standing(b);
    from.c += dt * v;
    from.a += dt * w;
    b2Transform start = b.GetTransform(), end;
    from.GetTransform(&end, 1);
    float first = 1;
    for (b2Fixture* f = b.GetFixtureList(); f; f = f->GetNext()) {
      if (f->IsSensor()) continue;
      for (int32 child = 0; child < f->GetShape()->GetChildCount(); ++child) {
        b2AABB a0, a1, path;
        f->GetShape()->ComputeAABB(&a0, start, child);
        f->GetShape()->ComputeAABB(&a1, end, child);
        path.Combine(a0, a1);
        // The earliest touch among the shapes the path box overlaps (taken as still for this).
        eachFixtureIn(b2w, path, [&](b2Fixture* other) {
          if (other->GetBody() == &b || other->IsSensor() || !ShouldCollide(f, other)) return;
          b2Sweep still = standing(*other->GetBody());
          for (int32 oc = 0; oc < other->GetShape()->GetChildCount(); ++oc) {
            b2TOIInput in;
            in.proxyA.Set(f->GetShape(), child);
            in.proxyB.Set(other->GetShape(), oc);
            in.sweepA = from;
            in.sweepB = still;
            in.tMax = first;
            b2TOIOutput out;
            b2TimeOfImpact(&out, &in);
            if (out.state == b2TOIOutput::e_touching && out.t < first) first = out.t;
          }
        });
      }
    }
    if (first >= 1) return;
    from.Advance(first);
    b.SetTransform(from.c0 - b2Mul(b2Rot(from.a0), from.localCenter), from.a0);
  }

  void sync() {
    ++syncRound;
    checkFrozen();
    for (auto& br : bodies) {
      if (!br->body)
        createBody(*br);
      else if (!unmoved(*br, br->rb->gameObject()))
        followObject(*br);
    }
    for (auto& cr : colliders) syncCollider(*cr);
    // A body's mass and extent change nothing another body's sweep looks at: one pass.
    for (auto& br : bodies) {
      if (br->fixturesChanged) {
        br->fixturesChanged = false;
        applyMass(*br);
        measure(*br);
      }
      if (br->moved) {
        br->moved = false;
        if (br->body && br->rb->sweptMoves_) sweep(*br);
      }
    }
  }

  // ---- Hand-moved bodies: the way between two steps ----

  // A body that jumped since the last step is tried at points along the way, closer together
  // than a quarter of its smallest shape. A contact that would have begun there and is over by
  // the time the body arrives begins now; one still going on at the end begins in the step,
  // unless the body is about to leave before any step (`toTheEnd`), when it begins now too.
  void sweep(BodyRecord& br, bool toTheEnd = false) {
    b2Body* b = br.body;
    b2Vec2 to = b->GetPosition();
    float toAngle = b->GetAngle();
    b2Vec2 way = to - br.movedFrom;
    float extent = 0;
    for (b2Fixture* f = b->GetFixtureList(); f; f = f->GetNext()) {
      b2AABB box = boxAt(f, b->GetTransform());
      b2Vec2 size = box.upperBound - box.lowerBound;
      float least = std::min(size.x, size.y);
      extent = extent == 0 ? least : std::min(extent, least);
    }
    float spacing = std::max(0.02f, extent * 0.25f);
    float length = way.Length();
    if (length <= spacing && !toTheEnd) return;
    int n = std::max(1, std::min(256, static_cast<int>(std::ceil(length / spacing))));
    std::set<PairKey> tried;
    for (int i = 1; i < n + (toTheEnd ? 1 : 0); ++i) {
      float t = static_cast<float>(i) / static_cast<float>(n);
      b2Transform xf(br.movedFrom + t * way, b2Rot(br.movedFromAngle + t * (toAngle - br.movedFromAngle)));
      for (b2Fixture* f = b->GetFixtureList(); f; f = f->GetNext()) {
        eachFixtureIn(b2w, boxAt(f, xf), [&](b2Fixture* g) {
          if (!bodiesMeet(b, g->GetBody()) || !ShouldCollide(f, g)) return;
          PairKey key = pairKey(recordOf(f)->id, recordOf(g)->id);
          if (tried.count(key) || touching.count(key) || !overlapAt(f, xf, g)) return;
          tried.insert(key);
          if (!toTheEnd && overlapAt(f, b->GetTransform(), g)) return;
          events.push_back({recordOf(f)->col, recordOf(g)->col, f->IsSensor() || g->IsSensor(), br.handSpeed});
        });
      }
    }
  }

  // ---- Letting go inside something ----

  float liftClear(BodyRecord& br, float maxRise) {
    sync();
    b2Body* b = br.body;
    if (!b) return 0;
    thaw(br);
    thawAround(*b, maxRise);
    constexpr float kEnough = 0.001f;
    float total = 0;
    for (int round = 0; round < 8 && total < maxRise; ++round) {
      float need = 0;
      for (b2Fixture* f = b->GetFixtureList(); f; f = f->GetNext()) {
        if (f->IsSensor()) continue;
        b2Transform xf = b->GetTransform();
        b2AABB own = boxAt(f, xf);
        eachFixtureIn(b2w, own, [&](b2Fixture* g) {
          b2Body* gb = g->GetBody();
          if (g->IsSensor() || gb == b || gb->GetType() == b2_dynamicBody || !ShouldCollide(f, g)) return;
          if (!overlapAt(f, xf, g)) return;
          // Convex against convex: the rises that still overlap form one interval from 0.
          float lo = 0, hi = g->GetAABB(0).upperBound.y - own.lowerBound.y + 4 * b2_polygonRadius + kEnough;
          for (int i = 0; i < 40 && hi - lo > kEnough * 0.1f; ++i) {
            float mid = 0.5f * (lo + hi);
            b2Transform up(xf.p + b2Vec2(0, mid), xf.q);
            (overlapAt(f, up, g) ? lo : hi) = mid;
          }
          need = std::max(need, hi);
        });
      }
      if (need <= kEnough) break;
      need = std::min(need, maxRise - total);
      total += need;
      b->SetTransform(b->GetPosition() + b2Vec2(0, need), b->GetAngle());
    }
    if (total <= 0) return 0;
    GameObject& o = br.rb->gameObject();
    Vec3 p = o.position();
    o.setPosition({p.x, p.y + total, p.z});
    br.objPos = objPos(o);
    remember(br, o);
    br.bodyPos = b->GetPosition();
    if (br.joint) applyConstraints(br, true);
    b->SetAwake(true);
    return total;
  }

  static void holdFrozenAxes(BodyRecord& br) {
    unsigned c = br.constraints;
    bool fx = c & static_cast<unsigned>(Constraints::FreezePositionX);
    bool fy = c & static_cast<unsigned>(Constraints::FreezePositionY);
    if (!(fx || fy)) return;
    b2Vec2 p = br.body->GetPosition(), v = br.body->GetLinearVelocity();
    bool moved = (fx && p.x != br.anchor.x) || (fy && p.y != br.anchor.y);
    if (fx) p.x = br.anchor.x, v.x = 0;
    if (fy) p.y = br.anchor.y, v.y = 0;
    if (moved) br.body->SetTransform(p, br.body->GetAngle());
    br.body->SetLinearVelocity(v);
  }

  static void writeBack(BodyRecord& br) {
    b2Body* b = br.body;
    if (b->GetType() == b2_staticBody) return;
    // The component's fields show the live motion; a body asleep has none, so once is enough.
    bool awake = b->IsAwake();
    if (!awake && !br.awakeWhenPulled) return;  // asleep since it was last mirrored: nothing moved
    br.rb->pull();
    br.awakeWhenPulled = awake;
    b2Vec2 p = b->GetPosition();
    float a = b->GetAngle();
    if (p == br.bodyPos && a == br.bodyAngle) return;
    br.bodyPos = p;
    br.bodyAngle = a;
    GameObject& o = br.rb->gameObject();
    Vec3 local = o.parent() ? o.parent()->toLocal({p.x, p.y, 0}) : Vec3{p.x, p.y, 0};
    o.localPosition.x = local.x;
    o.localPosition.y = local.y;
    o.setRotationZ(a / kDegToRad);
    br.objPos = objPos(o);
    br.objDeg = o.rotationZ();
    remember(br, o);
  }

  // After the step, body by body: frozen axes held exactly, then the pose written back.
  void afterStep() {
    for (auto& br : bodies) {
      br->handSpeed = 0;
      if (!br->body) continue;
      holdFrozenAxes(*br);
      writeBack(*br);
    }
  }

  // Delivers one party's side of a contact: to the object owning its body and to its own object.
  void deliverSide(Collider2D* own, Collider2D* other, bool trigger, float speed) {
    Ref<Collider2D> ownRef(own), otherRef(other);
    GameObject* targets[2] = {&own->bodyObject(), &own->gameObject()};
    if (targets[1] == targets[0]) targets[1] = nullptr;
    std::vector<Ref<GameObject>> refs;
    for (GameObject* t : targets)
      if (t) refs.emplace_back(t);
    for (auto& tref : refs) {
      GameObject* t = tref.get();
      if (!t || !t->activeInHierarchy()) continue;
      std::vector<Ref<Component>> comps;
      for (auto& c : t->components()) comps.emplace_back(c.get());
      for (auto& cref : comps) {
        Component* comp = cref.get();
        if (!comp || !tref || !t->activeInHierarchy() || !ownRef || !otherRef) continue;
        if (trigger) {
          World::guard("onTriggerEnter2D", [&] { comp->onTriggerEnter2D(*otherRef.get()); });
        } else {
          Collision2D col{&otherRef->bodyObject(), otherRef.get(), ownRef.get(), speed};
          World::guard("onCollisionEnter2D", [&] { comp->onCollisionEnter2D(col); });
        }
      }
    }
  }

  void deliver() {
    std::vector<Event> due;
    due.swap(events);
    for (auto& e : due) {
      if (Collider2D* a = e.a.get(); a && e.b) deliverSide(a, e.b.get(), e.trigger, e.speed);
      if (Collider2D* b = e.b.get(); b && e.a) deliverSide(b, e.a.get(), e.trigger, e.speed);
    }
  }

  void stepOnce() {
    sync();
    sweepFastBodies();
    thawAhead();
    b2w.Step(world.fixedDeltaTime(), kVelocityIterations, kPositionIterations);
    ++steps;
    purgeStale();
    afterStep();
    freezeResting();
    deliver();
  }
};

PhysicsSystem::PhysicsSystem(World& world) : impl_(std::make_unique<Impl>(world)) {}

PhysicsSystem::~PhysicsSystem() {
  for (BodyList* list : {&impl_->bodies, &impl_->frozenBodies})
    for (auto& br : *list) {
      br->rb->sys_ = nullptr;
      br->rb->rec_ = nullptr;
    }
  for (ColliderList* list : {&impl_->colliders, &impl_->frozenColliders})
    for (auto& cr : *list) {
      cr->col->sys_ = nullptr;
      cr->col->rec_ = nullptr;
    }
}

void PhysicsSystem::setFreezing(size_t fromBodies, float afterSeconds) {
  impl_->freezeFrom = fromBodies;
  impl_->freezeAfter = std::max(0.f, afterSeconds);
}

size_t PhysicsSystem::frozenBodyCount() const { return impl_->watched.size(); }

void PhysicsSystem::fixedStep(float dt) {
  // The world hands over the frame's time; the simulation advances in whole fixed steps.
  float fixed = impl_->world.fixedDeltaTime();
  if (fixed <= 0) return;
  impl_->accumulator += dt;
  int n = 0;
  while (impl_->accumulator + 1e-6 >= fixed && n < 1000) {
    impl_->accumulator -= fixed;
    impl_->stepOnce();
    ++n;
  }
  if (n == 1000) impl_->accumulator = 0;
}

void PhysicsSystem::onSceneUnloading() { impl_->events.clear(); }

void PhysicsSystem::stepOnce() { impl_->stepOnce(); }
long PhysicsSystem::stepCount() const { return impl_->steps; }

Vec2 PhysicsSystem::gravity() const {
  b2Vec2 g = impl_->b2w.GetGravity();
  return {g.x, g.y};
}

void PhysicsSystem::setGravity(Vec2 g) {
  while (!impl_->islands.empty()) impl_->thaw(impl_->islands.front());
  impl_->b2w.SetGravity({g.x, g.y});
  for (auto& br : impl_->bodies)
    if (br->body) br->body->SetAwake(true);
}

void PhysicsSystem::setIgnored(Collider2D& a, Collider2D& b, bool ignore) {
  if (&a == &b) return;
  PairKey k = pairKey(a.physId_, b.physId_);
  bool had = impl_->ignoredPairs.count(k) != 0;
  if (had == ignore) return;
  if (ignore)
    impl_->ignoredPairs.insert(k);
  else
    impl_->ignoredPairs.erase(k);
  for (Collider2D* c : {&a, &b})
    if (c->rec_ && c->rec_->owner) impl_->thaw(*c->rec_->owner);
  // Refiltering ends a contact the pair has now (or lets a new one be found).
  for (Collider2D* c : {&a, &b})
    if (c->rec_ && c->rec_->body) {
      for (b2Fixture* f : c->rec_->fixtures) f->Refilter();
      c->rec_->body->SetAwake(true);  // a body at rest on the other must notice
      impl_->wakeTouching(c->rec_->body);
    }
}

bool PhysicsSystem::ignored(const Collider2D& a, const Collider2D& b) const {
  return impl_->ignoredPairs.count(pairKey(a.physId_, b.physId_)) != 0;
}

size_t PhysicsSystem::bodyCount() const { return impl_->b2w.GetBodyCount() - 1; }  // less the ground

void PhysicsSystem::add(Rigidbody2D& rb) {
  if (rb.sys_) return;
  auto rec = std::make_unique<BodyRecord>();
  rec->rb = &rb;
  rb.sys_ = this;
  rb.rec_ = rec.get();
  impl_->bodies.push_back(std::move(rec));
  rb.rec_->place = std::prev(impl_->bodies.end());
}

void PhysicsSystem::remove(Rigidbody2D& rb) {
  if (rb.sys_ != this) return;
  if (BodyRecord* rec = rb.rec_) {
    BodyRecord& br = *rec;
    impl_->thaw(br);
    if (br.body) {
      rb.pull();  // re-enabling carries on with this motion
      // In the order the colliders were enabled, as they would be met walking them all.
      std::vector<ColliderRecord*> owned = br.owned;
      std::sort(owned.begin(), owned.end(),
                [](ColliderRecord* a, ColliderRecord* b) { return a->enabledAs < b->enabledAs; });
      for (ColliderRecord* cr : owned) {
        impl_->destroyFixtures(*cr, false);
        Impl::setOwner(*cr, nullptr);
      }
      impl_->destroyJoint(br);
      impl_->b2w.DestroyBody(br.body);
    }
    for (ColliderRecord* cr : std::vector<ColliderRecord*>(br.owned)) Impl::setOwner(*cr, nullptr);
    impl_->bodies.erase(br.place);
  }
  rb.sys_ = nullptr;
  rb.rec_ = nullptr;
}

void PhysicsSystem::add(Collider2D& c) {
  if (c.sys_) return;
  auto rec = std::make_unique<ColliderRecord>();
  rec->col = &c;
  rec->id = c.physId_;
  c.sys_ = this;
  c.rec_ = rec.get();
  impl_->colliders.push_back(std::move(rec));
  c.rec_->place = std::prev(impl_->colliders.end());
  c.rec_->enabledAs = ++impl_->collidersEnabled;
}

void PhysicsSystem::remove(Collider2D& c) {
  if (c.sys_ != this) return;
  if (ColliderRecord* rec = c.rec_) {
    ColliderRecord& cr = *rec;
    impl_->destroyFixtures(cr, false);
    impl_->releaseHolder(cr.holder);
    Impl::setOwner(cr, nullptr);
    impl_->colliders.erase(cr.place);
  }
  c.sys_ = nullptr;
  c.rec_ = nullptr;
}

void PhysicsSystem::applySettings(Rigidbody2D& rb) {
  if (rb.rec_) impl_->applySettings(*rb.rec_);
}

void PhysicsSystem::applyVelocity(Rigidbody2D& rb) {
  if (rb.rec_) impl_->applyVelocity(*rb.rec_);
}

void PhysicsSystem::sweepPendingMove(Rigidbody2D& rb) {
  BodyRecord* br = rb.rec_;
  if (!br || !br->body) return;
  impl_->thaw(*br);
  impl_->followObject(*br);
  if (!br->moved) return;
  br->moved = false;
  impl_->sweep(*br, true);
}

float PhysicsSystem::liftClear(Rigidbody2D& rb, float maxRise) {
  return rb.rec_ && maxRise > 0 ? impl_->liftClear(*rb.rec_, maxRise) : 0.f;
}

PhysicsSystem& physicsOf(World& world) {
  if (auto* s = world.system<PhysicsSystem>()) return *s;
  registerPhysics(world);
  return *world.system<PhysicsSystem>();
}

void registerPhysics(World& world) {
  Registry& r = world.registry();
  r.add<Rigidbody2D>();
  r.add<BoxCollider2D>();
  r.add<CircleCollider2D>();
  r.add<PolygonCollider2D>();
  r.add<TroughCollider2D>();
  if (!world.system<PhysicsSystem>()) world.addSystem(std::make_unique<PhysicsSystem>(world));
}

}  // namespace eng
