// The desktop's fake Android runtime: the call record, its own UI thread, the toast model and
// its bubble, and Java-style failures.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "engine/services/AndroidBridge.h"
#include "services_fixture.h"

using namespace eng::android;

namespace {

class AndroidTest : public svc_test::ServicesWorld {
 protected:
  // The tests need waitIdle, calls and uiThreadId from the fake, so the world's runtime is cast to
  // it. Null here would mean that the world runs on some other runtime.
  FakeAndroidRuntime& fake() {
    auto* f = dynamic_cast<FakeAndroidRuntime*>(&androidRuntime(world));
    EXPECT_NE(f, nullptr);
    return *f;
  }

  // What the game's toast component does: look up the activity on the main thread, then build
  // and show the toast on the UI thread with the text the runnable carries.
  void showToast(const std::string& text) {
    AndroidRuntime& rt = androidRuntime(world);
    JRef player = rt.findClass(kPlayerClass);
    JRef activity = rt.getStaticObjectField(player, "currentActivity");
    // showToast can return before this runs, so the activity and text are copied in. The runtime
    // and the fixture are held by reference and must still exist when the queue is worked off.
    rt.runOnUiThread(activity, [this, &rt, activity, text] {
      eng::log::info("Running on UI thread");
      uiThreads.push_back(std::this_thread::get_id());
      // Calls return a variant. std::get throws if the method gave something other than an object
      // handle, which would surface as an error on the UI thread.
      JRef context = std::get<JRef>(rt.callMethod(activity, "getApplicationContext", {}));
      JRef toastClass = rt.findClass("android.widget.Toast");
      JRef str = rt.newString(text);
      int duration = rt.getStaticIntField(toastClass, "LENGTH_SHORT");
      JRef toast = std::get<JRef>(rt.callStaticMethod(toastClass, "makeText", {context, str, duration}));
      rt.callMethod(toast, "show", {});
    });
  }

  std::string bubbleText() {
    std::vector<eng::DrawCmd> cmds;
    // Looks at what would be drawn instead of at the toast model: the overlay with order 300 fills
    // a command list, and its first text is the bubble's. With no bubble there is no text, and the
    // result is empty. The centre is expected at 720, half of the 1440 canvas.
    for (auto* o : world.overlays())
      if (o->order() == 300) o->draw(cmds);
    for (auto& c : cmds)
      if (c.kind == eng::DrawCmd::Kind::Text) {
        EXPECT_GT(c.y, 500.f) << "near the bottom";
        EXPECT_NEAR(c.x + c.w / 2, 720.f, 1.f) << "centred";
        return c.text;
      }
    return "";
  }

  std::vector<std::thread::id> uiThreads;  // written on the UI thread, read after waitIdle
};

TEST_F(AndroidTest, ToastCallsAreRecordedAndBuiltOnTheUiThread) {
  const auto mainId = std::this_thread::get_id();
  showToast("Hello!");
  // Waits for the queued runnable to finish. Until then the UI thread may still be adding to
  // uiThreads and to the call record.
  fake().waitIdle();
  ASSERT_EQ(uiThreads.size(), 1u);
  EXPECT_NE(uiThreads[0], mainId);
  EXPECT_EQ(uiThreads[0], fake().uiThreadId());

  struct Expect {
    const char* op;
    const char* cls;
    const char* member;
    std::vector<std::string> args;
    bool onUi;
  };
  // The order is the order of calls in showToast, with runOnUiThread recorded on the main thread
  // before the work it queues. Handles are recorded as class name and number, Java strings in
  // quotes, and numbers as plain digits. Adding or moving a call in showToast means changing this
  // list.
  const std::vector<Expect> expected = {
      {"findClass", kPlayerClass, "", {}, false},
      {"getStaticObjectField", kPlayerClass, "currentActivity", {}, false},
      {"callMethod", "org.littleschool.engine.PlayerActivity", "runOnUiThread", {"<runnable>"}, false},
      {"callMethod", "org.littleschool.engine.PlayerActivity", "getApplicationContext", {}, true},
      {"findClass", "android.widget.Toast", "", {}, true},
      {"newObject", "java.lang.String", "", {"\"Hello!\""}, true},
      {"getStaticIntField", "android.widget.Toast", "LENGTH_SHORT", {}, true},
      {"callStaticMethod",
       "android.widget.Toast",
       "makeText",
       {"<android.app.Application#2>", "<java.lang.String#5>", "0"},
       true},
      {"callMethod", "android.widget.Toast", "show", {}, true},
  };
  auto calls = fake().calls();
  // Must stop the test on a mismatch, because the loop indexes expected by the position in calls.
  ASSERT_EQ(calls.size(), expected.size());
  for (size_t i = 0; i < calls.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(calls[i].op, expected[i].op);
    EXPECT_EQ(calls[i].className, expected[i].cls);
    EXPECT_EQ(calls[i].member, expected[i].member);
    EXPECT_EQ(calls[i].args, expected[i].args);
    // Comparing with the main thread is enough here, as the runnable's thread was matched to the
    // UI thread above.
    EXPECT_EQ(calls[i].thread != mainId, expected[i].onUi);
  }
  EXPECT_EQ(logs, std::vector<std::string>{"I Running on UI thread"});
}

TEST_F(AndroidTest, EachToastShowsItsOwnTextInTurnForAboutTwoSeconds) {
  showToast("first");
  showToast("second");
  EXPECT_EQ(trace.last("toast", ""), nullptr) << "the bubble is main-thread work, done at the frame's end";
  world.step();
  // Two toasts were asked for but only one has appeared: the second waits for its turn.
  ASSERT_EQ(trace.events.size(), 1u);
  EXPECT_EQ(trace.events[0].second.at("text"), "first");
  EXPECT_EQ(bubbleText(), "first");
  seconds(1.9);
  EXPECT_EQ(bubbleText(), "first");
  // 2.1 s after the first bubble appeared, so its two seconds are over and the second has replaced
  // it without any further call.
  seconds(0.2);
  EXPECT_EQ(bubbleText(), "second");
  // The second bubble gets its own two seconds, counted from when it appeared and not from when it
  // was asked for.
  seconds(2.1);
  EXPECT_EQ(bubbleText(), "");
  std::vector<std::string> texts;
  for (auto& [type, f] : trace.events)
    if (type == "toast") texts.push_back(f.at("text"));
  EXPECT_EQ(texts, (std::vector<std::string>{"first", "second"}));
  EXPECT_FALSE(tap({720, 560})) << "toasts take no touches";
}

TEST_F(AndroidTest, BadCallsThrowJavaErrors) {
  // error is the Java exception's name, looked for inside the message of the JavaError.
  struct Case {
    const char* name;
    std::function<void(AndroidRuntime&)> call;
    const char* error;
  };
  const std::vector<Case> cases = {
      {"unknown class", [](AndroidRuntime& rt) { rt.findClass("android.widget.Snackbar"); }, "ClassNotFoundException"},
      {"unknown field",
       [](AndroidRuntime& rt) { rt.getStaticIntField(rt.findClass("android.widget.Toast"), "LENGTH_FOREVER"); },
       "NoSuchFieldError"},
      {"unknown method",
       [](AndroidRuntime& rt) {
         rt.callMethod(rt.getStaticObjectField(rt.findClass(kPlayerClass), "currentActivity"), "finishAndExplode", {});
       },
       "NoSuchMethodError"},
      {"null handle", [](AndroidRuntime& rt) { rt.callMethod(JRef{}, "show", {}); }, "NullPointerException"},
      {"makeText without a context",
       [](AndroidRuntime& rt) {
         JRef toast = rt.findClass("android.widget.Toast");
         // The first argument is a real handle, but to a string where a context belongs, so the
         // method is found and rejects the value.
         rt.callStaticMethod(toast, "makeText", {rt.newString("x"), rt.newString("x"), 0});
       },
       "IllegalArgumentException"},
      {"makeText with a plain string",
       [](AndroidRuntime& rt) {
         JRef toast = rt.findClass("android.widget.Toast");
         JRef activity = rt.getStaticObjectField(rt.findClass(kPlayerClass), "currentActivity");
         // Here the text is a C++ string and not a Java string handle. No makeText takes that kind
         // of argument, so the lookup itself fails, unlike the case above.
         rt.callStaticMethod(toast, "makeText", {activity, std::string("x"), 0});
       },
       "NoSuchMethodError"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      c.call(androidRuntime(world));
      ADD_FAILURE() << "no error";
    } catch (const JavaError& e) {
      EXPECT_NE(std::string(e.what()).find(c.error), std::string::npos) << e.what();
    }
  }
}

TEST(FakeAndroidRuntime, UiThreadRunsInOrderSurvivesThrowsAndStopsCleanly) {
  eng::log::setEcho(false);
  std::vector<std::string> errors;
  // The sink writes to a local by reference, so it has to be removed before this function ends.
  int sink = eng::log::addSink([&](eng::log::Level l, const std::string& t) {
    if (l == eng::log::Level::Error) errors.push_back(t);
  });
  // These two are filled by runnables and the toast callback, so they are declared outside the
  // block and outlive the runtime.
  std::vector<std::string> shown;
  std::vector<int> order;
  {
    FakeAndroidRuntime rt(
        [&](const std::string& text, float seconds) { shown.push_back(text + " " + std::to_string(seconds)); });
    JRef activity = rt.getStaticObjectField(rt.findClass(kPlayerClass), "currentActivity");
    for (int i = 0; i < 5; ++i) rt.runOnUiThread(activity, [&order, i] { order.push_back(i); });
    // Queued between good runnables: the toast after it must still be built, and the error must
    // reach the log instead of ending the thread.
    rt.runOnUiThread(activity, [] { throw JavaError("java.lang.RuntimeException: boom"); });
    rt.runOnUiThread(activity, [&] {
      JRef cls = rt.findClass("android.widget.Toast");
      JRef t = std::get<JRef>(rt.callStaticMethod(
          cls, "makeText", {activity, rt.newString("long one"), rt.getStaticIntField(cls, "LENGTH_LONG")}));
      rt.callMethod(t, "show", {});
    });
    rt.waitIdle();
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(shown, std::vector<std::string>{"long one " + std::to_string(FakeAndroidRuntime::kLongSeconds)});
    rt.stop();
    // A second stop must do nothing, since the destructor may also find the thread already
    // stopped.
    rt.stop();
    rt.runOnUiThread(activity, [&order] { order.push_back(99); });  // after stop: dropped
    // Has to return although no thread is left to work off a queue.
    rt.waitIdle();
  }
  // Checked after the runtime is destroyed, so a runnable that ran late during shutdown would show
  // up as a sixth entry.
  EXPECT_EQ(order.size(), 5u);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("boom"), std::string::npos);
  eng::log::removeSink(sink);
  eng::log::setEcho(true);
}

}  // namespace
