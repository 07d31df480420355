#pragma once
// A 2D body simulated by the physics system. The colliders on its object and on the objects
// below it (down to the next body) are its fixtures. The simulation writes the body's position
// and rotation back to the object after every step; moving the object by hand moves the body.
#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace eng {

class PhysicsSystem;
struct BodyRecord;

enum class BodyType { Dynamic, Kinematic, Static };

// Which degrees of freedom the simulation may not change.
enum class Constraints : unsigned {
  None = 0,
  FreezePositionX = 1,
  FreezePositionY = 2,
  FreezeRotation = 4,
  FreezePosition = 3,
  FreezeAll = 7,
};
constexpr Constraints operator|(Constraints a, Constraints b) {
  return static_cast<Constraints>(static_cast<unsigned>(a) | static_cast<unsigned>(b));
}
constexpr Constraints operator&(Constraints a, Constraints b) {
  return static_cast<Constraints>(static_cast<unsigned>(a) & static_cast<unsigned>(b));
}
constexpr Constraints operator~(Constraints a) { return static_cast<Constraints>(~static_cast<unsigned>(a) & 7u); }
// True when every flag of `flag` is set in `set`.
constexpr bool hasAll(Constraints set, Constraints flag) { return (set & flag) == flag; }

class Rigidbody2D : public Component {
  LS_COMPONENT(Rigidbody2D)

 public:
  Rigidbody2D() = default;
  ~Rigidbody2D() override;
  // bodyType ("dynamic", "kinematic", "static"), gravityScale, freezePositionX,
  // freezePositionY, freezeRotation, angularVelocity (degrees/s), mass (0: from the shapes),
  // sweptMoves.
  void fields(Fields& f) override;
  void onEnable() override;
  void onDisable() override;
  void onDestroy() override;

  // Changes take effect at once.
  void setBodyType(BodyType t);
  BodyType bodyType() const { return type_; }
  void setGravityScale(float s);
  float gravityScale() const { return gravityScale_; }
  void setConstraints(Constraints c);
  Constraints constraints() const;
  void freezeAll() { setConstraints(Constraints::FreezeAll); }
  // Degrees per second; positive turns counter-clockwise on screen.
  void setAngularVelocity(float degPerSec);
  float angularVelocity() const;
  Vec2 velocity() const;  // world units per second
  void setVelocity(Vec2 v);
  // Mass in simulation units; setting 0 goes back to the mass the shapes give (density 1).
  float mass() const;
  void setMass(float m);
  // The simulated position (the object's world position until the body exists).
  Vec2 position() const;
  // True while the body exists in the simulation (object active, component enabled, and
  // the physics system has stepped since).
  bool simulated() const;
  // True while the simulation has the body asleep (at rest, costing next to nothing until
  // something touches or moves it).
  bool sleeping() const;

  // A body moved by hand jumps from place to place between steps. With swept moves on, every
  // contact it would have begun on the way (ending before it arrives) still begins, so a quick
  // swipe misses nothing. Meant for the time a finger moves it; off for jumps like going home
  // (turning it off sweeps a move not yet simulated first).
  void setSweptMoves(bool on);
  bool sweptMoves() const { return sweptMoves_; }
  // Moves the body (and its object) straight up by the least rise that leaves its solid shapes
  // clear of every solid shape they collide with that does not give way (static or kinematic),
  // at most maxRise; returns the rise. For letting go of something inside a piece of furniture:
  // it comes to rest on top instead of being pushed out to a side.
  float liftClear(float maxRise = 20.f);

 private:
  friend class PhysicsSystem;
  void pull();  // members <- live body state

  BodyType type_ = BodyType::Dynamic;
  float gravityScale_ = 1.f;
  bool freezeX_ = false, freezeY_ = false, freezeRot_ = false;
  float angularVelocity_ = 0.f;  // degrees/s, used until the body exists
  Vec2 velocity_;                // idem
  float mass_ = 0.f;
  bool sweptMoves_ = false;
  PhysicsSystem* sys_ = nullptr;  // set while registered
  BodyRecord* rec_ = nullptr;
};

}  // namespace eng
