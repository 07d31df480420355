#pragma once
// SimConsent: the simulated consent service. It refreshes the consent information, says
// whether a form is available and whether consent is required, and loads and shows the
// consent form: a dialog for a grown-up with two equal answers, "Yes" and "No", drawn as an
// overlay that takes every press while it shows.
//
//   ConsentRequestParameters p;  p.tagForUnderAgeOfConsent = true;
//   p.debugSettings.debugGeography = DebugGeography::EEA;
//   ConsentInformation::update(p, [](const FormError* e) { ... });
//   ConsentForm::load([](std::shared_ptr<ConsentForm> f, const FormError* e) { ... });
//   form->show([](const FormError* e) { ... });   // runs when the dialog is dismissed
//
// A request tagged for a user under the age of consent needs no consent at all ("not
// required": nothing personal is used), as the services it stands for answer. Otherwise
// consent is required in the European Economic Area while no answer is stored, and a shown
// form first passes the grown-ups' check (ParentalGate): a refused check dismisses it with
// "no", the answer that protects a child. The answer is kept across runs in the world's
// preference store under kAnswerKey (1 yes, 2 no). Answers come after ConsentSettings::delay
// seconds of game time; every callback runs on the main thread, in the service's afterUpdate
// step of the frame.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/services/OverlayDraw.h"

namespace eng {
class World;
}

namespace eng::consent {

enum class DebugGeography { Disabled, EEA, NotEEA };
enum class ConsentStatus { Unknown, NotRequired, Required, Obtained };
const char* statusName(ConsentStatus s);  // "unknown", "notRequired", "required", "obtained"

struct ConsentDebugSettings {
  DebugGeography debugGeography = DebugGeography::Disabled;
  std::vector<std::string> testDeviceHashedIds;
};

struct ConsentRequestParameters {
  bool tagForUnderAgeOfConsent = false;
  ConsentDebugSettings debugSettings;
};

// Codes: 1 internal error, 2 network error, 3 no form available, 4 invalid operation.
struct FormError {
  int errorCode = 0;
  std::string message;
  std::string toString() const;  // "FormError 3: No consent form is available."
};

struct ConsentSettings {
  float delay = 0.3f;         // game seconds for an update or a form load to answer
  bool inEEA = false;         // the device's own geography, used when no debug geography applies
  bool formAvailable = true;  // a form is configured for the app
  bool needsInternet = true;  // updates fail with a network error while the device is offline
  bool updateFails = false;
  bool loadFails = false;
  bool showFails = false;
  // Debug settings apply on this device, as on an emulator; when false only if its hashed id
  // is among the test devices.
  bool simulatorIsTestDevice = true;
  std::string deviceHashedId = "51AD5EB1CE0000000000000000000001";
};

class ConsentForm;

// One per World.
class ConsentService : public std::enable_shared_from_this<ConsentService> {
 public:
  static constexpr const char* kAnswerKey = "__consent.answer";
  using Rect = services::PxRect;

  explicit ConsentService(World& world);
  ~ConsentService();
  ConsentService(const ConsentService&) = delete;
  ConsentService& operator=(const ConsentService&) = delete;

  ConsentSettings& settings() { return settings_; }
  ConsentStatus status() const { return status_; }
  bool formAvailable() const { return available_; }
  int storedAnswer() const;  // 0 none, 1 yes, 2 no thanks
  void reset();              // forgets the stored answer and the refreshed information

  bool dialogShowing() const;
  std::optional<Rect> yesButton() const;
  std::optional<Rect> noButton() const;

  void afterUpdate();  // due answers and callbacks

  // Used by ConsentInformation and ConsentForm.
  void update(const ConsentRequestParameters& params, std::function<void(const FormError*)> done);
  void loadForm(std::function<void(std::shared_ptr<ConsentForm>, const FormError*)> done);
  void showForm(ConsentForm& form, std::function<void(const FormError*)> done);

  struct Impl;

 private:
  void schedule(float delay, std::function<void()> fn);
  void fail(const char* step, FormError e, std::function<void()> deliver);
  void answer(bool yes, const char* by = nullptr);
  World& world_;
  ConsentSettings settings_;
  ConsentStatus status_ = ConsentStatus::Unknown;
  bool available_ = false;
  bool updated_ = false;
  bool eea_ = false;
  std::unique_ptr<Impl> impl_;
};

// The world's consent service; registers the engine services (headless) on first use.
ConsentService& consentService(World& world);

// The calls below work on the current world's service.
class ConsentInformation {
 public:
  static void update(const ConsentRequestParameters& params, std::function<void(const FormError*)> done);
  static bool isConsentFormAvailable();
  static ConsentStatus consentStatus();
  static void reset();
};

class ConsentForm {
 public:
  using LoadCallback = std::function<void(std::shared_ptr<ConsentForm>, const FormError*)>;
  static void load(LoadCallback done);
  // done runs when the player has answered (nullptr) or the form cannot show (an error).
  void show(std::function<void(const FormError*)> done);

  struct Made {};  // lets only the service create forms
  ConsentForm(Made, std::weak_ptr<ConsentService> service, int serial)
      : service_(std::move(service)), serial_(serial) {}
  int serial() const { return serial_; }
  bool used() const { return used_; }

 private:
  friend class ConsentService;
  std::weak_ptr<ConsentService> service_;
  int serial_;
  bool used_ = false;  // a form shows once
};

}  // namespace eng::consent
