#pragma once
// The bridge to the Android runtime: classes by name, static fields, method calls with object
// handles, strings and ints, new objects, and runnables posted to the activity's UI thread.
// Android builds talk to the Java VM over JNI; the desktop gets FakeAndroidRuntime, which
// records every call, runs posted runnables on a UI thread of its own and models the toast
// (a bubble drawn near the bottom centre of the canvas, traced as "toast").
//
// Failures surface as JavaError, as a Java exception would; callers need not test results.
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <variant>
#include <vector>

namespace eng {
class World;
}

namespace eng::android {

// The engine's player class; its static field "currentActivity" holds the running activity.
inline constexpr const char* kPlayerClass = "org.littleschool.engine.GamePlayer";

struct JRef {
  int64_t id = 0;
  explicit operator bool() const { return id != 0; }
  bool operator==(const JRef&) const = default;
};

using Runnable = std::function<void()>;
// A method argument or result: nothing (void), an object, a string, an int, or a runnable
// (passed as a java.lang.Runnable, e.g. to "runOnUiThread").
using JValue = std::variant<std::monostate, JRef, std::string, int, Runnable>;

struct JavaError : std::runtime_error {
  explicit JavaError(const std::string& what) : std::runtime_error(what) {}
};

class AndroidRuntime {
 public:
  virtual ~AndroidRuntime() = default;
  virtual JRef findClass(const std::string& className) = 0;
  virtual JRef getStaticObjectField(JRef cls, const std::string& field) = 0;
  virtual int getStaticIntField(JRef cls, const std::string& field) = 0;
  virtual JValue callMethod(JRef object, const std::string& method, const std::vector<JValue>& args) = 0;
  virtual JValue callStaticMethod(JRef cls, const std::string& method, const std::vector<JValue>& args) = 0;
  // new className(args…); "java.lang.String" takes one string.
  virtual JRef newObject(const std::string& className, const std::vector<JValue>& args) = 0;
  virtual void release(JRef ref) = 0;

  // activity.runOnUiThread(runnable)
  void runOnUiThread(JRef activity, Runnable r) { callMethod(activity, "runOnUiThread", {JValue(std::move(r))}); }
  JRef newString(const std::string& text) { return newObject("java.lang.String", {JValue(text)}); }
};

// The world's bridge (the fake one on the desktop); registers the engine services (headless)
// on first use.
AndroidRuntime& androidRuntime(World& world);

class FakeAndroidRuntime : public AndroidRuntime {
 public:
  struct Call {
    std::string op;                 // findClass getStaticObjectField getStaticIntField callMethod
                                    // callStaticMethod newObject release
    std::string className;          // the class named or the target's class
    std::string member;             // field or method; empty for findClass and newObject
    std::vector<std::string> args;  // "\"text\"", "7", "<android.widget.Toast#5>", "<runnable>"
    std::thread::id thread;
  };
  static constexpr float kShortSeconds = 2.0f, kLongSeconds = 3.5f;

  // toastShown runs on the UI thread when a toast's show() is called.
  explicit FakeAndroidRuntime(std::function<void(const std::string& text, float seconds)> toastShown = {});
  ~FakeAndroidRuntime() override;

  JRef findClass(const std::string& className) override;
  JRef getStaticObjectField(JRef cls, const std::string& field) override;
  int getStaticIntField(JRef cls, const std::string& field) override;
  JValue callMethod(JRef object, const std::string& method, const std::vector<JValue>& args) override;
  JValue callStaticMethod(JRef cls, const std::string& method, const std::vector<JValue>& args) override;
  JRef newObject(const std::string& className, const std::vector<JValue>& args) override;
  void release(JRef ref) override;

  std::vector<Call> calls() const;
  void clearCalls();
  std::thread::id uiThreadId() const;
  // Returns once every runnable posted so far has run (or the UI thread has stopped).
  void waitIdle();
  // Runs what is queued, then ends the UI thread; later posts are dropped. Idempotent.
  void stop();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace eng::android
