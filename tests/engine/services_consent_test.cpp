// The simulated consent service: status by the under-age tag, geography and stored answer,
// the form cycle, the grown-ups' check before its dialog, errors, and the answer kept across
// a reopen of the store.
#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "engine/services/Consent.h"
#include "engine/services/Device.h"
#include "engine/services/ParentalGate.h"
#include "services_fixture.h"

using namespace eng::consent;

namespace {

// The game's request, but without the under-age tag unless asked: a tagged one never needs
// consent, so the form's cycle is seen on untagged ones (the grown-ups' corner asks so).
ConsentRequestParameters gameParams(DebugGeography g = DebugGeography::EEA, bool underAge = false) {
  ConsentRequestParameters p;
  p.tagForUnderAgeOfConsent = underAge;
  p.debugSettings.debugGeography = g;
  p.debugSettings.testDeviceHashedIds = {""};
  return p;
}

// The members are public because the case tables below hold lambdas that reach them through a
// ConsentTest reference. The callbacks of runGameFlow and loadForm write steps and form while the
// world runs, and the tests read them afterwards.
class ConsentTest : public svc_test::ServicesWorld {
 public:
  ConsentService& svc() { return consentService(world); }

  // The game's sequence: refresh, load when available, show when required, load again after.
  void runGameFlow() {
    // The callback runs later, while the test runs the world. A failed update or an unavailable
    // form ends the flow here, with "update error" or "updated" as the last step.
    ConsentInformation::update(gameParams(), [this](const FormError* e) {
      steps.push_back(e ? "update error" : "updated");
      if (!e && ConsentInformation::isConsentFormAvailable()) loadForm();
    });
  }
  void loadForm() {
    // Load and show follow each other through their callbacks. The first load finds the status
    // Required and shows the form; its dismissal loads again, and by then the status is Obtained,
    // so the second load ends the cycle.
    ConsentForm::load([this](std::shared_ptr<ConsentForm> f, const FormError* e) {
      steps.push_back(e ? "load error " + std::to_string(e->errorCode) : "loaded");
      if (e) return;
      // Stored before show, so that a test can call show a second time on the very form that is on
      // the screen.
      form = f;
      if (ConsentInformation::consentStatus() == ConsentStatus::Required)
        form->show([this](const FormError* e) {
          steps.push_back(e ? "show error" : "dismissed");
          if (!e) loadForm();
        });
    });
  }

  // Types the grown-ups' check's number, as a grown-up would.
  void passCheck() {
    // A failed assertion here returns from this helper but not from the calling test, which goes
    // on to its next line.
    eng::ParentalGate& gate = eng::parentalGate(world);
    ASSERT_TRUE(gate.showing());
    // Subtracting '0' turns a digit character into the index of its key, so '7' presses key 7. The
    // gate closes after the last digit without a confirming press.
    for (char c : gate.number()) tap(gate.key(c - '0')->centre());
    ASSERT_FALSE(gate.showing());
  }

  // Outcomes in the order the callbacks ran. Comparing the whole list catches a missing, extra or
  // misplaced callback alike.
  std::vector<std::string> steps;
  std::shared_ptr<ConsentForm> form;
};

// The debug geography overrides the real one only on a test device. In "not a test device" the
// request says EEA, but the device is neither a simulator test device nor listed, so the real
// location (inEEA false) decides and the result is NotRequired.
TEST_F(ConsentTest, StatusFollowsGeographyAndStoredAnswer) {
  struct Case {
    const char* name;
    DebugGeography geography;
    bool inEEA;
    // 0 stores nothing, 1 stores yes and 2 stores no.
    int answer;
    bool simulatorIsTestDevice;
    bool listed;  // the device's hashed id is among the test devices
    ConsentStatus expected;
    // The default lets the rows about untagged users leave this last field out.
    bool underAge = false;  // the request says the user is under the age of consent
  };
  const std::vector<Case> cases = {
      {"debug EEA", DebugGeography::EEA, false, 0, true, false, ConsentStatus::Required},
      {"debug not EEA", DebugGeography::NotEEA, true, 0, true, false, ConsentStatus::NotRequired},
      {"real, outside", DebugGeography::Disabled, false, 0, true, false, ConsentStatus::NotRequired},
      {"real, inside", DebugGeography::Disabled, true, 0, true, false, ConsentStatus::Required},
      {"answered yes", DebugGeography::EEA, false, 1, true, false, ConsentStatus::Obtained},
      {"answered no", DebugGeography::EEA, false, 2, true, false, ConsentStatus::Obtained},
      {"not a test device", DebugGeography::EEA, false, 0, false, false, ConsentStatus::NotRequired},
      {"listed test device", DebugGeography::EEA, false, 0, false, true, ConsentStatus::Required},
      // A child is never asked, wherever the device is and whatever was answered before.
      {"under age, debug EEA", DebugGeography::EEA, false, 0, true, false, ConsentStatus::NotRequired, true},
      {"under age, real, inside", DebugGeography::Disabled, true, 0, true, false, ConsentStatus::NotRequired, true},
      {"under age, answered yes", DebugGeography::EEA, false, 1, true, false, ConsentStatus::NotRequired, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one world, so the answer of the previous one has to go first. The new answer
    // is written after the reset, which would otherwise wipe it.
    svc().reset();
    if (c.answer) world.prefs().setInt(ConsentService::kAnswerKey, c.answer);
    svc().settings().inEEA = c.inEEA;
    svc().settings().simulatorIsTestDevice = c.simulatorIsTestDevice;
    auto params = gameParams(c.geography, c.underAge);
    if (c.listed) params.debugSettings.testDeviceHashedIds.push_back(svc().settings().deviceHashedId);
    // A stored answer does not show in the status by itself: even the "answered" rows read Unknown
    // until an update has been made.
    EXPECT_EQ(ConsentInformation::consentStatus(), ConsentStatus::Unknown);
    // Without this flag a callback that never ran would go unnoticed, since its own expectation
    // would simply be skipped.
    bool called = false;
    ConsentInformation::update(params, [&](const FormError* e) {
      called = true;
      EXPECT_EQ(e, nullptr);
    });
    seconds(0.4);
    EXPECT_TRUE(called);
    EXPECT_EQ(ConsentInformation::consentStatus(), c.expected);
    // The form is available even where consent is not required, so availability alone is no reason
    // to show it. That is why loadForm looks at the status as well.
    EXPECT_TRUE(ConsentInformation::isConsentFormAvailable());
  }
}

TEST_F(ConsentTest, RequiredFormShowsOnceThenIsOnlyReloaded) {
  runGameFlow();
  seconds(1);
  // Show has been called by now, but its callback waits for an answer, so there is no third step
  // yet.
  EXPECT_EQ(steps, (std::vector<std::string>{"updated", "loaded"}));
  EXPECT_FALSE(svc().dialogShowing()) << "the grown-ups' check comes first";
  passCheck();
  ASSERT_TRUE(svc().dialogShowing());
  // This point lies on no button: the press is taken and the dialog stays. The same point is
  // pressed again at the end of the test, when nothing may take it any more.
  EXPECT_TRUE(tap({40, 40})) << "the dialog takes every press";
  EXPECT_TRUE(svc().dialogShowing());
  ASSERT_TRUE(svc().yesButton());
  tap(svc().yesButton()->centre());
  EXPECT_FALSE(svc().dialogShowing());
  // The status changes with the tap itself, while the callback follows on the next step of the
  // world.
  EXPECT_EQ(ConsentInformation::consentStatus(), ConsentStatus::Obtained);
  world.step();
  EXPECT_EQ(steps.back(), "dismissed") << "the callback comes within the frame";
  seconds(1);
  EXPECT_EQ(steps, (std::vector<std::string>{"updated", "loaded", "dismissed", "loaded"}));
  EXPECT_FALSE(svc().dialogShowing()) << "obtained: the new form is kept, not shown";
  EXPECT_EQ(svc().storedAnswer(), 1);
  // The trace holds a single "show": the second load is not followed by another.
  EXPECT_EQ(trace.whats("consent"),
            (std::vector<std::string>{"update", "updated", "load", "loaded", "show", "dismissed", "load", "loaded"}));
  EXPECT_FALSE(tap({40, 40}));
}

// Only a grown-up answers the form: it shows once the check is passed; a check that is
// refused (a wrong digit, the close control) dismisses it with "no", and the cycle goes on.
TEST_F(ConsentTest, TheFormWaitsForTheGrownUpsCheckAndARefusalAnswersNo) {
  struct Case {
    const char* name;
    // Takes the fixture as an argument, so the table can be built from lambdas that capture
    // nothing.
    std::function<void(ConsentTest&)> answerCheck;
    int stored;       // the answer kept
    bool dialogSeen;  // the form itself was shown
  };
  auto wrongDigit = [](ConsentTest& t) {
    eng::ParentalGate& gate = eng::parentalGate(t.world);
    // Adding one modulo ten always gives a different digit that has a key: 4 becomes 5 and 9
    // becomes 0. One wrong press is enough to end the check.
    int wrong = (gate.number()[0] - '0' + 1) % 10;
    t.tap(gate.key(wrong)->centre());
  };
  auto closeCheck = [](ConsentTest& t) { t.tap(eng::parentalGate(t.world).closeControl()->centre()); };
  const std::vector<Case> cases = {
      {"passed, then No",
       [](ConsentTest& t) {
         t.passCheck();
         t.tap(t.svc().noButton()->centre());
       },
       2, true},
      {"passed, then Yes",
       [](ConsentTest& t) {
         t.passCheck();
         t.tap(t.svc().yesButton()->centre());
       },
       1, true},
      {"a wrong digit", wrongDigit, 2, false},
      {"the close control", closeCheck, 2, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // An answer left by the previous case would make the status Obtained, and the form would then
    // be loaded but not shown. Steps and trace are cleared too, because both are compared from
    // their start.
    svc().reset();
    steps.clear();
    trace.clear();
    runGameFlow();
    seconds(1);
    ASSERT_TRUE(eng::parentalGate(world).showing());
    EXPECT_FALSE(svc().dialogShowing());
    // The gate may take this press itself, so the result of the tap is not judged alone; what must
    // not happen is that the consent dialog appears.
    EXPECT_FALSE(tap({40, 40}) && svc().dialogShowing()) << "a stray press opens nothing";
    c.answerCheck(*this);
    seconds(1);
    EXPECT_FALSE(svc().dialogShowing());
    EXPECT_FALSE(eng::parentalGate(world).showing());
    EXPECT_EQ(svc().storedAnswer(), c.stored);
    EXPECT_EQ(ConsentInformation::consentStatus(), ConsentStatus::Obtained);
    EXPECT_EQ(steps, (std::vector<std::string>{"updated", "loaded", "dismissed", "loaded"})) << "the cycle goes on";
    auto* dismissed = trace.last("consent", "dismissed");
    ASSERT_NE(dismissed, nullptr);
    // The "by" field marks a dismissal that came from the check and not from the dialog's buttons.
    // After a wrong digit dialogSeen is false, so the field must be there.
    EXPECT_EQ(dismissed->contains("by"), !c.dialogSeen);
  }
}

TEST_F(ConsentTest, CallbacksRunOnTheMainThread) {
  const auto mainId = std::this_thread::get_id();
  std::vector<std::thread::id> seen;
  ConsentInformation::update(gameParams(), [&](const FormError*) {
    seen.push_back(std::this_thread::get_id());
    // Loading from inside the update callback keeps the required order, since a load before the
    // first update ends in an error.
    ConsentForm::load(
        [&](std::shared_ptr<ConsentForm>, const FormError*) { seen.push_back(std::this_thread::get_id()); });
  });
  seconds(1);
  // The count comes first: with no callbacks at all the loop below would compare nothing and pass.
  ASSERT_EQ(seen.size(), 2u);
  for (auto id : seen) EXPECT_EQ(id, mainId);
}

TEST_F(ConsentTest, ErrorsEndTheStepWithAFormError) {
  struct Case {
    const char* name;
    std::function<void(ConsentTest&)> setup;
    // What runGameFlow must leave in the fixture's steps; the last entry also tells whether an
    // error trace is expected.
    std::vector<std::string> steps;
  };
  const std::vector<Case> cases = {
      {"update fails", [](ConsentTest& t) { t.svc().settings().updateFails = true; }, {"update error"}},
      {"offline", [](ConsentTest& t) { eng::device(t.world).setReachabilityOverride(false); }, {"update error"}},
      {"no form", [](ConsentTest& t) { t.svc().settings().formAvailable = false; }, {"updated"}},
      {"load fails", [](ConsentTest& t) { t.svc().settings().loadFails = true; }, {"updated", "load error 1"}},
      {"show fails", [](ConsentTest& t) { t.svc().settings().showFails = true; }, {"updated", "loaded", "show error"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    svc().reset();
    // Fresh settings drop the failure switched on by the previous row. The reachability override
    // belongs to the device and is cleared separately, and the row's own setup must come after
    // both.
    svc().settings() = ConsentSettings{};
    eng::device(world).clearReachabilityOverride();
    steps.clear();
    trace.clear();
    c.setup(*this);
    runGameFlow();
    seconds(1);
    EXPECT_EQ(steps, c.steps);
    EXPECT_FALSE(svc().dialogShowing());
    // An error event must exist exactly when the last step names an error. In the "no form" row
    // the flow stops at "updated", so none may be traced.
    EXPECT_EQ(trace.last("consent", "error") != nullptr, c.steps.back().find("error") != std::string::npos);
  }
}

TEST_F(ConsentTest, FormsMisusedReportInvalidOperations) {
  std::string loadError;
  // No update has been made in this world yet, so the load must fail, and it reports that through
  // the callback.
  ConsentForm::load(
      [&](std::shared_ptr<ConsentForm> f, const FormError* e) { loadError = e ? e->toString() : "none"; });
  seconds(0.5);
  EXPECT_EQ(loadError, "FormError 4: Consent information has not been updated yet.");

  runGameFlow();
  seconds(1);
  passCheck();
  ASSERT_TRUE(svc().dialogShowing());
  ASSERT_NE(form, nullptr);
  // 0 means the callback has not run, -1 that it ran without an error; otherwise this is the error
  // code.
  int again = 0;
  form->show([&](const FormError* e) { again = e ? e->errorCode : -1; });
  world.step();
  EXPECT_EQ(again, 4) << "a form shows once";
  // The rejected second show leaves the first dialog working, so its No button still stores the
  // answer.
  tap(svc().noButton()->centre());
  EXPECT_EQ(svc().storedAnswer(), 2);
}

// A plain TEST, because it opens several worlds in turn on one preferences file. Each lives in its
// own block and is destroyed before the next one opens the store.
TEST(ConsentStore, AnswerIsKeptAcrossAReopenOfTheStore) {
  namespace fs = std::filesystem;
  // The process id keeps test runs going on at the same time out of each other's directory.
  fs::path dir = fs::temp_directory_path() / ("ls-consent-test-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  eng::WorldConfig cfg;
  cfg.prefsPath = (dir / "prefs.sqlite").string();
  auto statusAfterUpdate = [](eng::World& w) {
    ConsentInformation::update(gameParams(), nullptr);
    w.runSeconds(0.5);
    return ConsentInformation::consentStatus();
  };
  {
    eng::World w(cfg);
    eng::registerServices(w, true);
    // With the check off, show opens the dialog directly, and the button can be pressed without
    // typing a number.
    w.prefs().setInt(eng::ParentalGate::kOffKey, 1);  // a grown-up turned the check off
    EXPECT_EQ(statusAfterUpdate(w), ConsentStatus::Required);
    std::shared_ptr<ConsentForm> form;
    ConsentForm::load([&](std::shared_ptr<ConsentForm> f, const FormError*) { form = f; });
    w.runSeconds(0.5);
    ASSERT_NE(form, nullptr);
    form->show(nullptr);
    auto& svc = consentService(w);
    ASSERT_TRUE(svc.noButton());
    // The fixture's tap is not available here, so press and release are sent by hand. The loop
    // stops at the first overlay that takes the press.
    for (auto* o : w.overlays()) {
      if (o->pointer(svc.noButton()->centre(), true)) {
        o->pointer(svc.noButton()->centre(), false);
        break;
      }
    }
    EXPECT_EQ(svc.storedAnswer(), 2);
  }
  {
    eng::World w(cfg);
    eng::registerServices(w, true);
    // Nothing was answered in this world, so Obtained can only come from the file.
    EXPECT_EQ(statusAfterUpdate(w), ConsentStatus::Obtained);
    EXPECT_EQ(consentService(w).storedAnswer(), 2);
    // Called while this world is still open, so that the next one can show that the reset reached
    // the store as well.
    ConsentInformation::reset();
  }
  {
    eng::World w(cfg);
    eng::registerServices(w, true);
    EXPECT_EQ(statusAfterUpdate(w), ConsentStatus::Required) << "reset forgets the answer";
  }
  fs::remove_all(dir);
}

}  // namespace
