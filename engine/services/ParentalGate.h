#pragma once
// The grown-up check before anything leaves the game (a store page, an advertiser's page): a
// card that writes a three-digit number out in words ("seven, two, five") over a keypad.
// Typing its digits passes and the link opens; a wrong digit or the close control refuses and
// nothing leaves. A child who cannot read yet cannot pass it by chance more than once in a
// thousand tries. The card takes every press while it shows, over ads and the consent form.
//
//   eng::parentalGate(world).openLink("market://details?id=…");
//
// The preference kOffKey set to a non-zero value turns the gate off (links open at once); it
// is on when the key is absent. Each ask, pass and refusal is traced ("gate").
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/services/OverlayDraw.h"

namespace eng {

class World;

class ParentalGate {
 public:
  static constexpr const char* kOffKey = "ParentalGateOff";
  using Rect = services::PxRect;

  explicit ParentalGate(World& world);
  ~ParentalGate();
  ParentalGate(const ParentalGate&) = delete;
  ParentalGate& operator=(const ParentalGate&) = delete;

  // Off only when the preference says so.
  bool enabled() const;
  // Asks a grown-up, then opens the link through the device services; with the gate off it
  // opens at once. A link the device would refuse is refused at once, without asking.
  void openLink(const std::string& url);
  // Asks a grown-up; `pass` runs on the main thread once they answer right, `refused` when a
  // wrong digit or the close control ends the question (or another question replaces it).
  // A question already open is refused first. `prompt` is the line above the number (a
  // message of the catalogue); empty, the card says what a link needs.
  void ask(const std::string& what, std::function<void()> pass, std::function<void()> refused = {},
           const std::string& prompt = "");

  // What the card shows (tests and scripts tap these).
  bool showing() const;
  std::string number() const;         // the digits to type, "" when not showing
  std::string numberInWords() const;  // in the world's language
  std::optional<Rect> key(int digit) const;
  std::optional<Rect> closeControl() const;

  struct Impl;

 private:
  void answer(int digit);
  void refuse(const char* why);
  World& world_;
  std::unique_ptr<Impl> impl_;
};

// The world's gate; registers the engine services (headless) on first use.
ParentalGate& parentalGate(World& world);

}  // namespace eng
