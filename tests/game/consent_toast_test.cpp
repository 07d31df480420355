// The consent form's cycle on the simulated consent service, and toasts on the fake Android
// runtime with its own UI thread.
#include <gtest/gtest.h>

#include <future>

#include "engine/core/World.h"
#include "engine/services/AndroidBridge.h"
#include "engine/services/Consent.h"
#include "engine/services/Device.h"
#include "engine/services_fixture.h"
#include "game/Game.h"
#include "game/services/ConsentManager.h"
#include "game/services/ToastMessage.h"

namespace {

using namespace eng::consent;
using Lines = std::vector<std::string>;

// Shared fixture for both halves of the tests: a world with the game's behaviours registered and
// one empty scene, "Menu", for the managers to be created in. The tests drive that world, then
// compare what the services wrote to the trace and what reached the log.
class Services : public svc_test::ServicesWorld {
 protected:
  Services() : ServicesWorld(eng::WorldConfig{LS_SOURCE_DATA_DIR, "", 1}) {
    game::registerGame(world);
    world.addEmptyScene("Menu");
  }
  ConsentService& consent() { return consentService(world); }
  // Keeps only the trace's "consent" entries, so a test can compare the whole sequence without
  // other services' events getting in between.
  Lines consentSteps() { return trace.whats("consent"); }
};

TEST_F(Services, TheConsentFormCycle) {
  struct Case {
    const char* name;
    void (*setup)(ConsentSettings&);
    bool answer;           // tap "Yes" once the form shows
    Lines steps;           // the consent service's trace
    Lines errors;          // error lines
    // Rows that leave this out get true, which clears the manager's tag below; only the first row
    // passes false and so sends a tagged request.
    bool untagged = true;  // the manager's request without the under-age tag (the corner's)
  } cases[] = {
      // The game's own request says the user is a child: nothing to ask, even in the area.
      {"the game's request: not required, loaded, never shown",
       [](ConsentSettings&) {},
       false,
       {"update", "updated", "load", "loaded"},
       {},
       false},
      {"not required: loaded, never shown",
       [](ConsentSettings& s) { s.simulatorIsTestDevice = false; },
       false,
       {"update", "updated", "load", "loaded"},
       {}},
      {"required: shown once, loaded again after the answer",
       [](ConsentSettings&) {},
       true,
       {"update", "updated", "load", "loaded", "show", "dismissed", "load", "loaded"},
       {}},
      // The debug settings list one empty test-device id: a device hashed to "" is listed.
      {"listed test device",
       [](ConsentSettings& s) { s.simulatorIsTestDevice = false, s.deviceHashedId = ""; },
       true,
       {"update", "updated", "load", "loaded", "show", "dismissed", "load", "loaded"},
       {}},
      {"no form available", [](ConsentSettings& s) { s.formAvailable = false; }, false, {"update", "updated"}, {}},
      {"refresh error",
       [](ConsentSettings& s) { s.updateFails = true; },
       false,
       {"update", "error"},
       {"E FormError 1: Internal error."}},
      {"offline",
       [](ConsentSettings&) {},
       false,
       {"update", "error"},
       {"E FormError 2: Network error: no internet connection."}},
      {"load error",
       [](ConsentSettings& s) { s.loadFails = true; },
       false,
       {"update", "updated", "load", "error"},
       {"E FormError 1: Internal error."}},
      {"show error",
       [](ConsentSettings& s) { s.showFails = true; },
       false,
       {"update", "updated", "load", "loaded", "show", "error"},
       {"E FormError 1: Internal error."}},
  };
  // All rows run in one world, so the trace, the log, the service and its settings are cleared
  // first; otherwise a row would also see the steps of those before it. The settings go back to
  // their defaults before the row's setup, which changes only what it needs.
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    trace.clear();
    logs.clear();
    consent().reset();
    consent().settings() = {};
    c.setup(consent().settings());
    // The row is picked out by its name, so renaming "offline" would leave it online. Setting the
    // override on every pass also brings the network back for the row after it.
    eng::device(world).setReachabilityOverride(std::string(c.name) != "offline");
    // The grown-ups' check before the form is the engine's (its own tests); off here.
    world.prefs().setInt("ParentalGateOff", 1);
    eng::GameObject& obj = world.create("ConsentManager");
    auto& manager = obj.add<game::ConsentManager>();
    // Set before the world runs, because the request goes out during the run and the traced
    // "underAgeOfConsent" is checked against it.
    manager.tagForUnderAgeOfConsent = !c.untagged;
    world.runSeconds(1);
    if (c.answer) {
      ASSERT_TRUE(consent().dialogShowing());
      // The extra second leaves time for the dismissal and the second load, the last three steps
      // of the answered rows.
      tap(consent().yesButton()->centre());
      world.runSeconds(1);
    }
    EXPECT_FALSE(consent().dialogShowing()) << "shown only while consent is required";
    EXPECT_EQ(consentSteps(), c.steps);
    // The whole log is compared, so a row with no errors also proves that nothing else was logged.
    EXPECT_EQ(logs, c.errors) << "errors to the error log, nothing else";
    if (!c.steps.empty()) {
      auto* update = trace.last("consent", "update");
      ASSERT_NE(update, nullptr);
      EXPECT_EQ((*update)["debugGeography"], "EEA");
      EXPECT_EQ((*update)["underAgeOfConsent"], !c.untagged);
    }
    // An answered row ends in "loaded" too, so there this checks the form fetched after the
    // answer.
    if (c.steps.back() == "loaded") {
      EXPECT_NE(manager.consentForm(), nullptr);
    }
    world.destroy(obj);
    world.step();
  }
}

// One frame is enough to send the request, and the manager is destroyed before the reply. The
// service still records "updated", but no "load" follows as it would with a living manager.
TEST_F(Services, AnAnswerArrivingAfterTheManagerHasGoneIsDropped) {
  eng::GameObject& obj = world.create("ConsentManager");
  obj.add<game::ConsentManager>();
  world.step();
  world.destroy(obj);
  world.runSeconds(1);
  EXPECT_EQ(consentSteps(), (Lines{"update", "updated"}));
  EXPECT_FALSE(consent().dialogShowing());
}

// ---- Toasts ---------------------------------------------------------------------------------

class Toasts : public Services {
 protected:
  Toasts() {
    toast = &world.create("ToastMessage").add<game::ToastMessage>();
    world.step();
  }
  eng::android::FakeAndroidRuntime& fake() {
    // Casting to a reference throws std::bad_cast if the world's runtime is not the fake one, so a
    // wrong setup fails at once.
    return dynamic_cast<eng::android::FakeAndroidRuntime&>(eng::android::androidRuntime(world));
  }
  Lines toasts() {
    Lines out;
    for (auto& [type, f] : trace.events)
      if (type == "toast") out.push_back(f["text"]);
    return out;
  }
  game::ToastMessage* toast = nullptr;
};

// The platform is left as the fixture made it, so the request must leave no bridge call, log line
// or toast.
TEST_F(Toasts, OnTheDesktopNothingHappens) {
  EXPECT_EQ(game::ToastMessage::Instance.get().get(), toast);
  toast->ShowToastMessage("Hello!");
  world.runSeconds(1);
  EXPECT_TRUE(fake().calls().empty());
  EXPECT_TRUE(logs.empty());
  EXPECT_TRUE(toasts().empty());
}

TEST_F(Toasts, OnAndroidTheBridgeCallsComeInOrderOnTheirThreads) {
  eng::device(world).setPlatform(eng::Platform::Android);
  toast->ShowToastMessage("Hello!");
  // The toast is built on another thread, so the calls and the log are read only once that thread
  // has finished.
  fake().waitIdle();
  auto ui = fake().uiThreadId(), main = std::this_thread::get_id();
  // The thread changes at runOnUiThread: it is the last call made on the test's own thread, and
  // the six after it belong to the UI thread.
  struct Want {
    const char* op;
    const char* cls;
    const char* member;
    std::thread::id thread;
  } want[] = {
      {"findClass", eng::android::kPlayerClass, "", main},
      {"getStaticObjectField", eng::android::kPlayerClass, "currentActivity", main},
      {"callMethod", "org.littleschool.engine.PlayerActivity", "runOnUiThread", main},
      {"callMethod", "org.littleschool.engine.PlayerActivity", "getApplicationContext", ui},
      {"findClass", "android.widget.Toast", "", ui},
      {"newObject", "java.lang.String", "", ui},
      {"getStaticIntField", "android.widget.Toast", "LENGTH_SHORT", ui},
      {"callStaticMethod", "android.widget.Toast", "makeText", ui},
      {"callMethod", "android.widget.Toast", "show", ui},
  };
  auto calls = fake().calls();
  // Stops the test on a different count, since the loop uses the index of each recorded call to
  // read the table.
  ASSERT_EQ(calls.size(), std::size(want));
  for (size_t i = 0; i < calls.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(calls[i].op, want[i].op);
    EXPECT_EQ(calls[i].className, want[i].cls);
    EXPECT_EQ(calls[i].member, want[i].member);
    EXPECT_EQ(calls[i].thread, want[i].thread);
  }
  // Index 5 is the newObject row, whose string argument is recorded with its quotes; index 7 is
  // makeText, whose last argument is the duration.
  EXPECT_EQ(calls[5].args, Lines{"\"Hello!\""});
  EXPECT_EQ(calls[7].args.back(), "0");  // the short duration
  EXPECT_EQ(logs, Lines{"I Running on UI thread"});
  world.step();
  EXPECT_EQ(toasts(), Lines{"Hello!"});
}

TEST_F(Toasts, TwoQuickRequestsEachShowTheirOwnText) {
  eng::device(world).setPlatform(eng::Platform::Android);
  auto& rt = fake();
  // Hold the UI thread so both requests are posted before either toast is built.
  std::promise<void> release;
  // A shared future can be copied, and so can the lambda that captures it.
  auto held = release.get_future().share();
  eng::android::JRef activity = rt.getStaticObjectField(rt.findClass(eng::android::kPlayerClass), "currentActivity");
  rt.runOnUiThread(activity, [held] { held.wait(); });
  // Drops the calls made here to get the activity and block the thread, leaving those of the two
  // requests.
  rt.clearCalls();
  toast->ShowToastMessage("first");
  toast->ShowToastMessage("second");
  // Must come before waitIdle, which would otherwise wait on a thread that is itself waiting for
  // this promise.
  release.set_value();
  rt.waitIdle();
  Lines texts;
  for (auto& c : rt.calls())
    if (c.op == "newObject") texts.push_back(c.args.at(0));
  // If the requests shared one stored text, the later would overwrite the earlier while the thread
  // is held, and "second" would appear twice.
  EXPECT_EQ(texts, (Lines{"\"first\"", "\"second\""}));
  EXPECT_EQ(logs, (Lines{"I Running on UI thread", "I Running on UI thread"}));
  world.runSeconds(2.5);
  EXPECT_EQ(toasts(), (Lines{"first", "second"}));
}

}  // namespace
