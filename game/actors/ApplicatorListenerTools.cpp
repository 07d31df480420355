// The contact rules of the props that are not food or drink, and the continuations only they
// start. The shared steps and the order in which the groups run are in ApplicatorListener.cpp.
#include "engine/core/World.h"
#include "engine/media/Animation.h"
#include "engine/media/ParticleSystem.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/ui/Camera.h"
#include "engine/ui/Image.h"
#include "game/actors/ApplicatorListener.h"
#include "game/actors/LabState.h"
#include "game/audio/SoundManager.h"

namespace game {

namespace {

using Sound = void (SoundManager::*)();

struct Jar {
  const char* name;
  Sound onTheFire;
  bool clinks;  // on the floor; the blue jar lands without a sound
};
const Jar kJars[] = {{"purplejarImage", &SoundManager::PlaylabSound, true},
                     {"pinkjarImage", &SoundManager::Playlab1Sound, true},
                     {"bluejarImage", &SoundManager::Playlab2Sound, false},
                     {"yellowjarImage", &SoundManager::PlaylabSound, true}};

// The character's child that plays each instrument.
struct Instrument {
  const char* name;
  int figure;
};
const Instrument kInstruments[] = {{"trumpet", 2}, {"guitar", 3}, {"violin", 4}};

constexpr float kTilt = 45;  // degrees: the seed dropping in, the can pouring

}  // namespace

// 1 things settle on the floor, 2 balls bounce, 3-5 the tissue roll and tissues, 6 the
// cleaning brush, 7-10 books, 11-21 the laboratory's lighter, jars, seed and watering can.
void ApplicatorListener::thingRules(eng::GameObject& other) {
  eng::GameObject& self = gameObject();
  const std::string& tag = self.tag;
  const std::string& name = self.name;
  const bool onFloor = other.tag == "floor";

  if (tag == "things" && onFloor) self.req<eng::Rigidbody2D>().setConstraints(eng::Constraints::FreezeAll);
  if (tag == "ball" && onFloor) contactSound(&SoundManager::PlayballSound);

  if (name == "tissuerollImage" && other.name == "trash") self.req<eng::Animation>().playDefault();
  // A used tissue: a fresh one waits in the box and the oldest one there goes two seconds on.
  if (tag == "tissue" && other.name == "trash") {
    copyBack();
    self.req<eng::Animation>().playDefault();
    throwAwayOldest();
  }
  if (tag == "tissue" && onFloor) {
    copyBack();
    throwAwayOldest();
  }

  // The brush's foam comes where the finger is.
  if (name == "cleanerbrushImage" && other.name == "boundary") {
    eng::Vec3 at = eng::Camera::main().screenToWorld(world().input().pointer);
    obj->setPosition({at.x, at.y, 0});
    obj->req<eng::ParticleSystem>().play();
  }

  // A book lies open on the table and closed among the books.
  for (const char* book : {"BookImage", "bookImage"})
    if (name == book && other.name == "tableCollider") showPicture(0);
  for (const char* book : {"BookImage", "bookImage"})
    if (name == book && other.name == "books") showPicture(1);

  // The laboratory: lit once, the burner's stand makes every jar react until it is put down.
  if (name == "lighterImage" && other.name == "burner") {
    other.child(0).setActive(true);
    LabState::current().fire = true;
  }
  for (const Jar& j : kJars)
    if (name == j.name && other.name == "burnerstandImage" && LabState::current().fire) {
      contactSound(j.onTheFire);
      obj->setActive(true);
    }
  for (const Jar& j : kJars)
    if (name == j.name && onFloor) {
      if (j.clinks) contactSound(&SoundManager::PlayutensilSound);
      obj->setActive(false);
    }
  if (name == "seedImage" && other.name == "potImage") {
    self.localEuler = {0, 0, kTilt};
    LabState::current().seeding = true;
  }
  if (name == "showerImage" && other.name == "potImage" && LabState::current().seeding) {
    self.localEuler = {0, 0, kTilt};
    other.child(0).setActive(true);
  }
}

// 34 rings on the stack, 35 the hammer's targets, 36-38 the instruments.
void ApplicatorListener::toolRules(eng::GameObject& other) {
  eng::GameObject& self = gameObject();
  const std::string& name = self.name;

  if (self.tag == "ring" && other.name == "stack") self.setParent(&other, true);
  if (name == "hammer" && other.tag == "smash") {
    other.setActive(false);
    contactSound(&SoundManager::PlaySmashSound);
    startTask(wait1());
  }
  for (const Instrument& i : kInstruments)
    if (name == i.name && other.tag == "character" && !playing(other)) {
      handOver(other, i.figure);
      startTask(i.figure == 2 ? wait2() : i.figure == 3 ? wait3() : wait4());
    }
}

void ApplicatorListener::showPicture(int entry) {
  auto& image = gameObject().req<eng::Image>();
  image.setSprite(eng::at(breakItem, entry));
  image.setNativeSize();
}

// Whatever is child 0 of the container now: the tissue that was there first.
void ApplicatorListener::throwAwayOldest() { world().destroy(parentObj->child(0), 2.f); }

bool ApplicatorListener::playing(eng::GameObject& character) {
  for (int figure = 2; figure <= 4; ++figure)
    if (character.child(figure).activeInHierarchy()) return true;
  return false;
}

// The character shows the figure playing it; the instrument, out of sight and out of reach,
// goes back to where it was picked up, in its home.
void ApplicatorListener::handOver(eng::GameObject& character, int figure) {
  eng::GameObject& self = gameObject();
  character.child(figure).setActive(true);
  obj = &character;
  self.req<eng::Image>().setEnabled(false);
  self.req<eng::BoxCollider2D>().setEnabled(false);
  self.setAnchoredPosition(anchorPos);
  self.req<eng::Rigidbody2D>().setConstraints(eng::Constraints::FreezeAll);
  self.setParent(&obj1.deref(), true);
}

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
