/*
 * Imitates the small part of the Java runtime needed to show a toast, and queues and draws toast
 * bubbles. Java objects are table entries reached through numbered handles; a call is matched by
 * class and member name, then answered or refused with a JavaError. Runnables given to
 * runOnUiThread go through a queue to a separate thread, or are run by waitIdle() in a browser
 * page without threads. A toast's show() hands its text and duration to the callback supplied at
 * construction. The overlay at the end keeps its own queue and shows one bubble at a time,
 * measured in game time.
 */
#include "engine/services/AndroidBridge.h"

#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/services/OverlayDraw.h"
#include "engine/services/ServicesHost.h"
#include "engine/services/ToastOverlay.h"

namespace eng {
namespace android {

AndroidRuntime& androidRuntime(World& world) { return *services::host(world).android; }

// ---- The fake runtime ---------------------------------------------------------------------

namespace {
constexpr const char* kToastClass = "android.widget.Toast";
constexpr const char* kStringClass = "java.lang.String";
constexpr const char* kClassClass = "java.lang.Class";
constexpr const char* kActivityClass = "org.littleschool.engine.PlayerActivity";
constexpr const char* kContextClass = "android.app.Application";
}  // namespace

// Two locks split the state: mu covers the object table and call record, qmu the runnable queue
// and its flags. They are not held together, and neither is held while a runnable or the toast
// callback runs, so both may call back into the runtime.
struct FakeAndroidRuntime::Impl {
  struct Obj {
    std::string className;
    std::string text;  // a String's value, a toast's text, a class's name
    int duration = 0;  // a toast's
  };

  std::function<void(const std::string&, float)> toastShown;
  mutable std::mutex mu;  // objects and the call record; never held while calling out
  std::map<int64_t, Obj> objects;
  int64_t nextId = 1;
  JRef activity, context;
  std::vector<Call> calls;

  std::mutex qmu;  // the UI thread's queue
  std::condition_variable qcv, idleCv;
  std::deque<Runnable> queue;
  bool running = false;
  bool stopping = false;
  bool drainOnly = false;  // loop() returns once the queue is empty (no UI thread)
  std::thread ui;

  // Ids count up and are not reused, so a released handle can't come to mean a newer object. The
  // constructor calls this without mu because no other thread exists yet.
  JRef add(Obj o) {  // mu held
    JRef r{nextId++};
    objects[r.id] = std::move(o);
    return r;
  }
  // Returns a copy, so the caller's object stays usable when the table changes or the handle is
  // released.
  Obj get(JRef r, const std::string& what) const {  // mu held
    auto it = objects.find(r.id);
    if (it == objects.end())
      throw JavaError("java.lang.NullPointerException: " + what + " on a null or released handle");
    return it->second;
  }
  // Makes the text kept in the call record: the string hi becomes "hi" in quotes, the int 1
  // becomes 1, and toast handle 4 becomes <android.widget.Toast#4>, or <null#4> once released.
  std::string describe(const JValue& v) const {  // mu held
    if (auto* r = std::get_if<JRef>(&v)) {
      auto it = objects.find(r->id);
      return "<" + (it == objects.end() ? std::string("null") : it->second.className) + "#" + std::to_string(r->id) +
             ">";
    }
    if (auto* s = std::get_if<std::string>(&v)) return "\"" + *s + "\"";
    if (auto* i = std::get_if<int>(&v)) return std::to_string(*i);
    if (std::holds_alternative<Runnable>(v)) return "<runnable>";
    return "<void>";
  }
  void record(std::string op, std::string cls, std::string member, const std::vector<JValue>& args) {  // mu held
    Call c{std::move(op), std::move(cls), std::move(member), {}, std::this_thread::get_id()};
    for (auto& a : args) c.args.push_back(describe(a));
    calls.push_back(std::move(c));
  }
  std::string classOf(JRef r) const {  // mu held
    auto it = objects.find(r.id);
    return it == objects.end() ? "null" : it->second.className;
  }

  // Runnables that arrive after stopping is set are dropped; those already queued still run.
  void post(Runnable r) {
    {
      std::lock_guard<std::mutex> lock(qmu);
      if (stopping) return;
      queue.push_back(std::move(r));
    }
    qcv.notify_all();
  }

  void loop() {
    std::unique_lock<std::mutex> lock(qmu);
    for (;;) {
      // With drainOnly set this wait doesn't block, so the loop runs what is queued, including
      // runnables added meanwhile, and then returns.
      qcv.wait(lock, [&] { return stopping || drainOnly || !queue.empty(); });
      if (queue.empty()) break;  // stopping and drained
      Runnable r = std::move(queue.front());
      queue.pop_front();
      // Set under the same lock as the pop. Otherwise waitIdle() could see an empty queue and
      // return while this runnable had yet to run.
      running = true;
      lock.unlock();
      // An exception escaping a runnable is the app's crash on a phone; here it is logged.
      try {
        r();
      } catch (const std::exception& e) {
        log::error(std::string("UI thread: ") + e.what());
      } catch (...) {
        log::error("UI thread: unknown exception");
      }
      lock.lock();
      running = false;
      idleCv.notify_all();
    }
    running = false;
    idleCv.notify_all();
  }
};

FakeAndroidRuntime::FakeAndroidRuntime(std::function<void(const std::string&, float)> toastShown)
    : impl_(std::make_unique<Impl>()) {
  impl_->toastShown = std::move(toastShown);
  impl_->activity = impl_->add({kActivityClass, "", 0});
  impl_->context = impl_->add({kContextClass, "", 0});
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
  // A browser page without threads: waitIdle() runs the queue, once a frame.
  impl_->drainOnly = true;
#else
  // Started last, once the callback and the two permanent objects are in place for runnables to
  // use.
  impl_->ui = std::thread([this] { impl_->loop(); });
#endif
}

FakeAndroidRuntime::~FakeAndroidRuntime() { stop(); }

void FakeAndroidRuntime::stop() {
  {
    std::lock_guard<std::mutex> lock(impl_->qmu);
    impl_->stopping = true;
  }
  impl_->qcv.notify_all();
  // A runnable may call stop(), and a thread can't join itself, so that case only sets the flag.
  // After a join the thread is no longer joinable, which lets the destructor call stop() again.
  if (impl_->ui.joinable() && impl_->ui.get_id() != std::this_thread::get_id()) impl_->ui.join();
}

void FakeAndroidRuntime::waitIdle() {
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
  if (impl_->running) return;  // a runnable waiting on itself
  impl_->loop();
  return;
#endif
  std::unique_lock<std::mutex> lock(impl_->qmu);
  if (std::this_thread::get_id() == impl_->ui.get_id()) return;  // a runnable waiting on itself
  // Waits for runnables posted by other runnables too, since the queue must be empty with nothing
  // running.
  impl_->idleCv.wait(lock, [&] { return impl_->queue.empty() && !impl_->running; });
}

std::thread::id FakeAndroidRuntime::uiThreadId() const { return impl_->ui.get_id(); }

std::vector<FakeAndroidRuntime::Call> FakeAndroidRuntime::calls() const {
  std::lock_guard<std::mutex> lock(impl_->mu);
  return impl_->calls;
}

void FakeAndroidRuntime::clearCalls() {
  std::lock_guard<std::mutex> lock(impl_->mu);
  impl_->calls.clear();
}

// Each successful lookup adds a new class object whose text holds the class name; the static calls
// below read that text to tell which class they act on. The lookup is recorded before the check,
// so a failed one appears in the record too.
JRef FakeAndroidRuntime::findClass(const std::string& className) {
  std::lock_guard<std::mutex> lock(impl_->mu);
  impl_->record("findClass", className, "", {});
  if (className != kPlayerClass && className != kToastClass && className != kStringClass)
    throw JavaError("java.lang.ClassNotFoundException: " + className);
  return impl_->add({kClassClass, className, 0});
}

JRef FakeAndroidRuntime::getStaticObjectField(JRef cls, const std::string& field) {
  std::lock_guard<std::mutex> lock(impl_->mu);
  // A null or released handle throws here, before the call is recorded; an unknown field throws
  // after it.
  Impl::Obj c = impl_->get(cls, "getStatic " + field);
  impl_->record("getStaticObjectField", c.text, field, {});
  if (c.className == kClassClass && c.text == kPlayerClass && field == "currentActivity") return impl_->activity;
  throw JavaError("java.lang.NoSuchFieldError: " + c.text + "." + field);
}

int FakeAndroidRuntime::getStaticIntField(JRef cls, const std::string& field) {
  std::lock_guard<std::mutex> lock(impl_->mu);
  Impl::Obj c = impl_->get(cls, "getStatic " + field);
  impl_->record("getStaticIntField", c.text, field, {});
  if (c.className == kClassClass && c.text == kToastClass) {
    if (field == "LENGTH_SHORT") return 0;
    if (field == "LENGTH_LONG") return 1;
  }
  throw JavaError("java.lang.NoSuchFieldError: " + c.text + "." + field);
}

JValue FakeAndroidRuntime::callMethod(JRef object, const std::string& method, const std::vector<JValue>& args) {
  // Filled in under mu and run after it is released. Calling out with mu held would deadlock as
  // soon as the callee used this runtime again, because the mutex isn't recursive.
  std::function<void()> after;  // work done outside the lock
  JValue result;
  {
    std::lock_guard<std::mutex> lock(impl_->mu);
    Impl::Obj o = impl_->get(object, method);
    impl_->record("callMethod", o.className, method, args);
    if (o.className == kActivityClass && method == "getApplicationContext" && args.empty()) {
      result = impl_->context;
    } else if (o.className == kActivityClass && method == "runOnUiThread" && args.size() == 1 &&
               std::holds_alternative<Runnable>(args[0])) {
      Runnable r = std::get<Runnable>(args[0]);
      after = [this, r] { impl_->post(r); };
    } else if (o.className == kToastClass && method == "show" && args.empty()) {
      // Without a callback, show() is still recorded and succeeds, but displays nothing.
      if (impl_->toastShown) {
        auto shown = impl_->toastShown;
        std::string text = o.text;
        // Only 1, the LENGTH_LONG value, selects the long time; any other duration gets the short
        // one.
        float seconds = o.duration == 1 ? kLongSeconds : kShortSeconds;
        after = [shown, text, seconds] { shown(text, seconds); };
      }
    } else if (o.className == kStringClass && method == "length" && args.empty()) {
      result = static_cast<int>(o.text.size());
    } else {
      throw JavaError("java.lang.NoSuchMethodError: " + o.className + "." + method);
    }
  }
  if (after) after();
  return result;
}

// Supports Toast.makeText(context, text, duration) alone. A wrong argument count or kind falls
// through to NoSuchMethodError, while handles of the wrong class give IllegalArgumentException.
JValue FakeAndroidRuntime::callStaticMethod(JRef cls, const std::string& method, const std::vector<JValue>& args) {
  std::lock_guard<std::mutex> lock(impl_->mu);
  Impl::Obj c = impl_->get(cls, method);
  impl_->record("callStaticMethod", c.text, method, args);
  if (c.className == kClassClass && c.text == kToastClass && method == "makeText" && args.size() == 3) {
    auto* ctx = std::get_if<JRef>(&args[0]);
    auto* str = std::get_if<JRef>(&args[1]);
    auto* dur = std::get_if<int>(&args[2]);
    if (ctx && str && dur) {
      // classOf() doesn't throw, so a released context is reported as an illegal argument, "got
      // null", whereas a released text handle gives a NullPointerException from get().
      std::string ctxClass = impl_->classOf(*ctx);
      if (ctxClass != kContextClass && ctxClass != kActivityClass)
        throw JavaError("java.lang.IllegalArgumentException: makeText needs a Context, got " + ctxClass);
      Impl::Obj s = impl_->get(*str, "makeText text");
      if (s.className != kStringClass)
        throw JavaError("java.lang.IllegalArgumentException: makeText needs a CharSequence, got " + s.className);
      // The toast takes its own copy of the text, so the String handle may be released before
      // show().
      return impl_->add({kToastClass, s.text, *dur});
    }
  }
  throw JavaError("java.lang.NoSuchMethodError: " + c.text + "." + method);
}

JRef FakeAndroidRuntime::newObject(const std::string& className, const std::vector<JValue>& args) {
  std::lock_guard<std::mutex> lock(impl_->mu);
  impl_->record("newObject", className, "", args);
  if (className == kStringClass && args.size() == 1 && std::holds_alternative<std::string>(args[0]))
    return impl_->add({kStringClass, std::get<std::string>(args[0]), 0});
  throw JavaError("java.lang.NoSuchMethodError: no such constructor of " + className);
}

void FakeAndroidRuntime::release(JRef ref) {
  std::lock_guard<std::mutex> lock(impl_->mu);
  // Recorded before the erase, while the class name can still be looked up. An unknown handle is
  // recorded as "null" and erases nothing.
  impl_->record("release", impl_->classOf(ref), "", {JValue(ref)});
  // The activity and the application context are shared by every caller, so releasing them leaves
  // them in the table.
  if (ref != impl_->activity && ref != impl_->context) impl_->objects.erase(ref.id);
}

}  // namespace android

// ---- Toast bubbles ------------------------------------------------------------------------

namespace services {

// An empty current_ means no bubble is up, so the toast starts at once; otherwise it waits for
// tick() to reach it.
void ToastOverlay::enqueue(const std::string& text, float seconds) {
  queue_.push_back({text, seconds});
  if (current_.empty()) showNext();
}

void ToastOverlay::showNext() {
  current_.clear();
  if (queue_.empty()) return;
  Item it = std::move(queue_.front());
  queue_.pop_front();
  current_ = it.text;
  // Time counts from when the bubble appears, not from when it was queued: two 2-second toasts
  // queued at 10 run from 10 to 12, then for 2 seconds from the tick that replaces the first.
  until_ = world_.time() + it.seconds;
  world_.trace("toast", {{"text", current_}});
}

void ToastOverlay::tick() {
  // The tiny margin absorbs rounding in the clock, so a toast due in this frame doesn't stay for
  // one more.
  if (!current_.empty() && world_.time() + 1e-9 >= until_) showNext();
}

void ToastOverlay::draw(std::vector<DrawCmd>& out) {
  if (current_.empty()) return;
  // Width is 16.5 per byte of text plus 72 of padding, kept within 200 to 1240: 20 bytes give 402,
  // and 5 bytes give 154.5, raised to 200.
  constexpr float kText = 30, kPadX = 36, kH = 72;
  // An estimate of the text's width: the renderer centres the text in the bubble.
  float w = std::min(1240.f, std::max(200.f, static_cast<float>(current_.size()) * kText * 0.55f + 2 * kPadX));
  // Centred across the 1440 canvas, with its top at 552 and 96 left free below; a corner radius of
  // half the height rounds the ends fully.
  PxRect r{(1440.f - w) / 2, 720.f - 96.f - kH, w, kH};
  addRound(out, r, hexColor("#323232e6"), kH / 2);
  addText(out, r, current_, kText, hexColor("#ffffff"));
}

}  // namespace services
}  // namespace eng
