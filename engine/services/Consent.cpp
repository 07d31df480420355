/*
 * Simulates a consent service on the world's clock: requests are traced, queued in Impl::ops and
 * answered from the settings when afterUpdate runs what is due. An update works out the status and
 * whether a form exists, a load then yields a ConsentForm, and showing that form opens the dialog,
 * straight away or after the parental gate. A tap on a button and a refused gate both end in
 * answer(), which stores the choice, hides the dialog and queues the dismissal callback. The
 * static calls at the end forward to the current world's service, while a form finds its own
 * through a weak pointer.
 */
#include "engine/services/Consent.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/core/Messages.h"
#include "engine/core/World.h"
#include "engine/services/DelayedOps.h"
#include "engine/services/ServicesHost.h"

namespace eng::consent {
using nlohmann::json;
using services::PxRect;

const char* statusName(ConsentStatus s) {
  switch (s) {
    case ConsentStatus::Unknown:
      return "unknown";
    case ConsentStatus::NotRequired:
      return "notRequired";
    case ConsentStatus::Required:
      return "required";
    case ConsentStatus::Obtained:
      return "obtained";
  }
  return "?";
}

std::string FormError::toString() const { return "FormError " + std::to_string(errorCode) + ": " + message; }

namespace {
const char* geographyName(DebugGeography g) {
  return g == DebugGeography::EEA ? "EEA" : g == DebugGeography::NotEEA ? "notEEA" : "disabled";
}

// The dialog on the 1440 x 720 canvas: the two answers side by side, alike in size, colour
// and weight, over plain lines saying what each means.
constexpr PxRect kCard{90, 60, 1260, 600};
// The buttons mirror each other about the canvas centre at x = 720: Yes spans 250 to 690 and No
// 750 to 1190, each 160 from its edge of the card. Drawing, hit testing and yesButton()/noButton()
// share these rectangles, so a move here keeps them in step.
constexpr PxRect kYes{250, 480, 440, 116};
constexpr PxRect kNo{750, 480, 440, 116};
}  // namespace

// The overlay itself. It knows nothing of forms or storage: the service switches showing on and
// off, and a completed tap is reported through answered_.
class ConsentDialog : public Overlay {
 public:
  explicit ConsentDialog(std::function<void(bool)> answered) : answered_(std::move(answered)) {}
  bool showing = false;

  void draw(std::vector<DrawCmd>& out) override {
    using namespace services;
    if (!showing) return;
    const Color ink = hexColor("#3d405b"), soft = hexColor("#6d6875"), answer = hexColor("#4a6fa5");
    addRect(out, {0, 0, 1440, 720}, hexColor("#2b2d4299"));
    addRound(out, kCard, hexColor("#fffaf0"), 40);
    addText(out, {kCard.x, 96, kCard.w, 60}, tr("Ads in this game"), 44, ink);
    addText(out, {kCard.x, 172, kCard.w, 40}, tr("This game shows ads to stay free."), 28, ink);
    addText(out, {kCard.x, 218, kCard.w, 40}, tr("May ads be chosen using this device's data?"), 28, ink);
    addText(out, {kCard.x, 290, kCard.w, 36}, tr("Yes: ads may be chosen using this device's data."), 24, soft);
    addText(out, {kCard.x, 330, kCard.w, 36}, tr("No: ads are chosen without this device's data."), 24, soft);
    addText(out, {kCard.x, 390, kCard.w, 36}, tr("The game is the same either way."), 24, soft);
    addRound(out, kYes, answer, 30);
    addText(out, kYes, tr("Yes"), 44, hexColor("#ffffff"));
    addRound(out, kNo, answer, 30);
    addText(out, kNo, tr("No"), 44, hexColor("#ffffff"));
  }
  // Takes every press while it shows; a tap is a press and a release on the same button.
  bool pointer(Vec2 p, bool down) override {
    // A press that began on the dialog still has its release taken here after the dialog has
    // closed, so the game does not receive half a tap.
    if (!showing && !tap_.pressing()) return false;
    // 1 is Yes, 2 is No and 0 is anywhere else; the release below is read with the same numbers,
    // so a tapped value of 2 calls answered_(false).
    int hit = kYes.contains(p) ? 1 : kNo.contains(p) ? 2 : 0;
    if (down) {
      tap_.press(hit);
      return true;
    }
    int tapped = tap_.release(hit);
    // showing is tested again because the line above also lets releases through after the dialog
    // has closed; those answer nothing.
    if (showing && tapped > 0) answered_(tapped == 1);
    return true;
  }
  int order() const override { return 250; }

 private:
  std::function<void(bool)> answered_;
  services::TapTracker tap_;
};

struct ConsentService::Impl {
  services::DelayedOps ops;
  // Raised before use, so the first form loaded has serial 1.
  int serial = 0;
  // The callback of the form now being shown, held until answer() takes it.
  std::function<void(const FormError*)> dismissed;
  std::unique_ptr<ConsentDialog> dialog;
};

ConsentService::ConsentService(World& world) : world_(world), impl_(std::make_unique<Impl>()) {
  // The lambda may hold a plain this, because the dialog belongs to impl_ and so does not outlive
  // the service.
  impl_->dialog = std::make_unique<ConsentDialog>([this](bool yes) { answer(yes); });
  world_.addOverlay(impl_->dialog.get());
}

// The world was given a raw pointer to the dialog, so it must drop it before impl_ frees the
// dialog.
ConsentService::~ConsentService() { world_.removeOverlay(impl_->dialog.get()); }

int ConsentService::storedAnswer() const {
  int a = world_.prefs().getInt(kAnswerKey, 0);
  // Any stored number other than 1 or 2 counts as no answer, so a 3 reads as 0 and consent can be
  // asked for again.
  return a == 1 || a == 2 ? a : 0;
}

// Afterwards a load fails with code 4 until an update has succeeded again. Requests already queued
// are not cancelled, and the settings stay as they are.
void ConsentService::reset() {
  if (world_.prefs().hasKey(kAnswerKey)) world_.prefs().remove(kAnswerKey);
  status_ = ConsentStatus::Unknown;
  available_ = updated_ = eea_ = false;
}

bool ConsentService::dialogShowing() const { return impl_->dialog->showing; }
std::optional<ConsentService::Rect> ConsentService::yesButton() const {
  if (!dialogShowing()) return std::nullopt;
  return kYes;
}
std::optional<ConsentService::Rect> ConsentService::noButton() const {
  if (!dialogShowing()) return std::nullopt;
  return kNo;
}

// Negative delays count as zero. Even then the function waits in the queue for afterUpdate, so a
// callback does not run inside the call that asked for it.
void ConsentService::schedule(float delay, std::function<void()> fn) {
  impl_->ops.add(world_.time() + std::max(0.f, delay), std::move(fn));
}

// Takes a ready-made closure instead of the user's callback because update, load and show have
// callbacks of different shapes. The error is traced before it is delivered.
void ConsentService::fail(const char* step, FormError e, std::function<void()> deliver) {
  world_.trace("consent", {{"what", "error"}, {"step", step}, {"code", e.errorCode}, {"message", e.message}});
  deliver();
}

void ConsentService::afterUpdate() {
  // Callbacks may ask for more at once; a few rounds settle it within the frame.
  for (int round = 0; round < 16; ++round) {
    // Asks for slightly more than the current time, so that an operation stamped with exactly this
    // time counts as due. Anything still being added after the sixteenth round waits for the next
    // frame.
    auto due = impl_->ops.takeDue(world_.time() + 1e-9);
    if (due.empty()) break;
    for (auto& run : due) World::guard("consent", run);
  }
}

void ConsentService::update(const ConsentRequestParameters& params, std::function<void(const FormError*)> done) {
  world_.trace("consent", {{"what", "update"},
                           {"debugGeography", geographyName(params.debugSettings.debugGeography)},
                           {"underAgeOfConsent", params.tagForUnderAgeOfConsent}});
  // The parameters and the callback are copied, since the caller's may be gone when this runs.
  // Only the delay is read now; the other settings are read when the answer falls due, so changing
  // them in between affects it.
  schedule(settings_.delay, [this, params, done] {
    // The closure keeps its own copy of the error, so the pointer handed to the callback is valid
    // during that call only.
    auto deliver = [done](FormError e) {
      return [done, e] {
        if (done) done(&e);
      };
    };
    // Each failure returns before status_, available_ and updated_ are touched, so the results of
    // an earlier successful update still stand.
    if (settings_.updateFails) return fail("update", {1, "Internal error."}, deliver({1, "Internal error."}));
    if (settings_.needsInternet && !device(world_).internetReachable()) {
      FormError e{2, "Network error: no internet connection."};
      return fail("update", e, deliver(e));
    }
    const auto& dbg = params.debugSettings;
    const auto& ids = dbg.testDeviceHashedIds;
    bool testDevice =
        settings_.simulatorIsTestDevice || std::find(ids.begin(), ids.end(), settings_.deviceHashedId) != ids.end();
    // On a test device a debug geography of EEA gives true and NotEEA gives false, whatever inEEA
    // says; Disabled, or a device that is not a test device, falls back to inEEA. In the status
    // below the order matters: the under-age tag wins over geography, and a stored "no" (2) counts
    // as Obtained just as a "yes" does.
    eea_ = testDevice && dbg.debugGeography != DebugGeography::Disabled ? dbg.debugGeography == DebugGeography::EEA
                                                                        : settings_.inEEA;
    // A request for a child under the age of consent asks nothing: nothing personal is used.
    status_ = params.tagForUnderAgeOfConsent || !eea_ ? ConsentStatus::NotRequired
              : storedAnswer()                        ? ConsentStatus::Obtained
                                                      : ConsentStatus::Required;
    available_ = settings_.formAvailable;
    updated_ = true;
    world_.trace("consent", {{"what", "updated"}, {"status", statusName(status_)}, {"formAvailable", available_}});
    if (done) done(nullptr);
  });
}

void ConsentService::loadForm(std::function<void(std::shared_ptr<ConsentForm>, const FormError*)> done) {
  world_.trace("consent", {{"what", "load"}});
  schedule(settings_.delay, [this, done] {
    // An empty message means no error, and the first condition that holds decides the code. The
    // checks run when the load falls due, so an update that finishes while it waits still counts.
    FormError e;
    if (settings_.loadFails)
      e = {1, "Internal error."};
    else if (!updated_)
      e = {4, "Consent information has not been updated yet."};
    else if (!available_)
      e = {3, "No consent form is available."};
    if (!e.message.empty())
      return fail("load", e, [done, e] {
        if (done) done(nullptr, &e);
      });
    // The form gets only a weak pointer, so holding one does not keep the service alive.
    // weak_from_this() needs the service itself to be owned by a shared_ptr.
    auto form = std::make_shared<ConsentForm>(ConsentForm::Made{}, weak_from_this(), ++impl_->serial);
    world_.trace("consent", {{"what", "loaded"}, {"form", form->serial()}});
    if (done) done(form, nullptr);
  });
}

void ConsentService::showForm(ConsentForm& form, std::function<void(const FormError*)> done) {
  world_.trace("consent", {{"what", "show"}, {"form", form.serial()}});
  // These checks run at once, but a failure is still delivered through the queue. A form turned
  // down here is not marked as used, so it can be tried again once the cause is gone.
  FormError e;
  if (form.used_)
    e = {4, "This consent form has already been shown."};
  else if (impl_->dialog->showing)
    e = {4, "Another consent form is showing."};
  else if (settings_.showFails)
    e = {1, "Internal error."};
  if (!e.message.empty()) {
    schedule(0, [this, e, done] {
      fail("show", e, [done, e] {
        if (done) done(&e);
      });
    });
    return;
  }
  // Marked before the gate is asked, so a refused check uses up the form too and the next attempt
  // needs a new load.
  form.used_ = true;
  impl_->dismissed = std::move(done);
  ParentalGate& gate = parentalGate(world_);
  if (!gate.enabled()) {
    impl_->dialog->showing = true;
    return;
  }
  // Only a grown-up answers: a child who cannot pass the check leaves the answer that
  // protects them.
  std::weak_ptr<ConsentService> self = weak_from_this();
  // Both closures hold the service weakly, because the gate may answer after the service is gone;
  // they then do nothing.
  gate.ask(
      "consent form",
      [self] {
        if (auto s = self.lock()) s->impl_->dialog->showing = true;
      },
      [self] {
        if (auto s = self.lock()) s->answer(false, "check refused");
      },
      "To answer a question about ads, type this number in digits:");
}

// by stays null for a tap on the dialog; a refused gate passes its reason, which is added to the
// trace. The answer is stored and the status set before the callback is queued, so the callback
// already sees both.
void ConsentService::answer(bool yes, const char* by) {
  world_.prefs().setInt(kAnswerKey, yes ? 1 : 2);
  status_ = ConsentStatus::Obtained;
  impl_->dialog->showing = false;
  nlohmann::json fields{{"what", "dismissed"}, {"answer", yes ? "yes" : "no"}};
  if (by) fields["by"] = by;
  world_.trace("consent", fields);
  auto done = std::move(impl_->dismissed);
  // A moved-from std::function has no guaranteed state, so the slot is emptied explicitly.
  impl_->dismissed = nullptr;
  schedule(0, [done] {
    if (done) done(nullptr);
  });
}

ConsentService& consentService(World& world) { return *services::host(world).consent; }

void ConsentInformation::update(const ConsentRequestParameters& params, std::function<void(const FormError*)> done) {
  consentService(eng::world()).update(params, std::move(done));
}
bool ConsentInformation::isConsentFormAvailable() { return consentService(eng::world()).formAvailable(); }
ConsentStatus ConsentInformation::consentStatus() { return consentService(eng::world()).status(); }
void ConsentInformation::reset() { consentService(eng::world()).reset(); }

void ConsentForm::load(LoadCallback done) { consentService(eng::world()).loadForm(std::move(done)); }

void ConsentForm::show(std::function<void(const FormError*)> done) {
  auto svc = service_.lock();
  // The service is gone, so there is no queue to deliver through; done is dropped without being
  // called.
  if (!svc) {
    log::error("SimConsent: a consent form shown after its world has closed is ignored");
    return;
  }
  svc->showForm(*this, std::move(done));
}

}  // namespace eng::consent
