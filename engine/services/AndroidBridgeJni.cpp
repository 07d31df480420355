// The bridge over JNI, for Android builds only. Members are found by reflection (public
// fields and methods matched by name and argument kinds), so callers pass names, not JNI
// signatures. Runnables travel as org.littleschool.engine.NativeRunnable, a small Java class
// the Android project ships:
//
//   package org.littleschool.engine;
//   public final class NativeRunnable implements Runnable {
//     private final long handle;
//     NativeRunnable(long handle) { this.handle = handle; }
//     @Override public void run() { nativeRun(handle); }
//     private static native void nativeRun(long handle);
//   }
//
// Desktop builds compile it once more with LS_JNI_CHECK against jni_stub/jni.h (the jni_check
// target), so a change that breaks it shows without an Android toolchain.
#if defined(__ANDROID__) || defined(LS_JNI_CHECK)

#include <jni.h>

#include <map>
#include <memory>
#include <mutex>

#include "engine/core/Log.h"
#include "engine/services/AndroidBridge.h"

namespace eng {
namespace android {
namespace {

// JNI_OnLoad sets this before anything here calls env(). The VM pointer is shared by the whole
// process, while a JNIEnv belongs to one thread, so the VM is what gets stored and env() looks up
// the rest.
JavaVM* gVm = nullptr;
jobject gClassLoader = nullptr;  // the app's, so classes resolve on any thread
// ClassLoader.loadClass. A method ID is not an object reference, so unlike the loader it needs no
// global ref.
jmethodID gLoadClass = nullptr;

// Guards the map and the counter together, because box() adds entries on the calling thread while
// nativeRun takes them out on the thread that runs the Java object.
std::mutex gRunnablesMu;
// Owns each runnable from the moment box() wraps it until nativeRun takes it out. The Java object
// carries only the key, as a long.
std::map<jlong, Runnable> gRunnables;
jlong gNextRunnable = 1;

// Gives the calling thread's JNIEnv, attaching the thread to the VM first if it is a native one
// that Java does not know yet. The result must not be kept or handed to another thread.
JNIEnv* env() {
  void* raw = nullptr;
  if (gVm->GetEnv(&raw, JNI_VERSION_1_6) == JNI_OK) return static_cast<JNIEnv*>(raw);
  JNIEnv* e = nullptr;
  gVm->AttachCurrentThread(&e, nullptr);  // the NDK's jni.h takes JNIEnv**
  return e;
}

// Turns a pending Java exception into a JavaError.
void check(JNIEnv* e, const std::string& what) {
  // Returns at once when nothing is pending, so it can follow any call that may throw. Otherwise
  // the message is the given text, then a colon and the exception's own toString().
  if (!e->ExceptionCheck()) return;
  jthrowable t = e->ExceptionOccurred();
  // JNI allows very few calls while an exception is pending, so it is cleared before toString is
  // looked up and called.
  e->ExceptionClear();
  std::string text = what;
  jclass objectClass = e->FindClass("java/lang/Object");
  jmethodID toString = e->GetMethodID(objectClass, "toString", "()Ljava/lang/String;");
  if (auto s = static_cast<jstring>(e->CallObjectMethod(t, toString))) {
    const char* c = e->GetStringUTFChars(s, nullptr);
    text += ": " + std::string(c);
    e->ReleaseStringUTFChars(s, c);
    e->DeleteLocalRef(s);
  }
  // toString() may throw as well; clearing that leaves nothing pending in the VM when the
  // JavaError goes up through C++ code.
  e->ExceptionClear();
  e->DeleteLocalRef(objectClass);
  e->DeleteLocalRef(t);
  throw JavaError(text);
}

// Copies a Java string into a std::string and gives back the borrowed characters. A null reference
// reads as an empty string; the local reference stays the caller's to delete.
std::string str(JNIEnv* e, jstring s) {
  if (!s) return "";
  const char* c = e->GetStringUTFChars(s, nullptr);
  std::string out(c);
  e->ReleaseStringUTFChars(s, c);
  return out;
}

// Hands out number handles in place of JNI references. Each handle maps to a global reference in
// refs_, so it works on any thread and lasts until release() is called for it.
class JniRuntime : public AndroidRuntime {
 public:
  JRef findClass(const std::string& className) override {
    JNIEnv* e = env();
    jstring name = e->NewStringUTF(className.c_str());
    // loadClass takes the dotted name, such as "android.widget.Toast", where FindClass wants
    // slashes. Going through the app's loader also matters on attached native threads, where
    // FindClass would not see app classes.
    jobject cls = e->CallObjectMethod(gClassLoader, gLoadClass, name);
    // Deleting a local reference is one of the few calls allowed with an exception pending. It
    // comes before check() because check() may leave by throwing.
    e->DeleteLocalRef(name);
    check(e, "findClass " + className);
    return keep(e, cls);
  }

  JRef getStaticObjectField(JRef cls, const std::string& field) override {
    JNIEnv* e = env();
    jobject f = reflectField(e, cls, field);
    jclass fieldClass = e->GetObjectClass(f);
    jmethodID get = e->GetMethodID(fieldClass, "get", "(Ljava/lang/Object;)Ljava/lang/Object;");
    // Field.get takes the object to read from; a static field ignores it, so null is passed.
    jobject v = e->CallObjectMethod(f, get, nullptr);
    e->DeleteLocalRef(fieldClass);
    e->DeleteLocalRef(f);
    check(e, "getStatic " + field);
    return keep(e, v);
  }

  int getStaticIntField(JRef cls, const std::string& field) override {
    JNIEnv* e = env();
    jobject f = reflectField(e, cls, field);
    jclass fieldClass = e->GetObjectClass(f);
    jmethodID getInt = e->GetMethodID(fieldClass, "getInt", "(Ljava/lang/Object;)I");
    jint v = e->CallIntMethod(f, getInt, nullptr);
    e->DeleteLocalRef(fieldClass);
    e->DeleteLocalRef(f);
    // The value read is returned only if getInt threw nothing, for instance because the field does
    // not hold an int.
    check(e, "getStatic " + field);
    return v;
  }

  JValue callMethod(JRef object, const std::string& method, const std::vector<JValue>& args) override {
    JNIEnv* e = env();
    jobject target = get(object);
    // The target is null for the handle 0, for one never given out and for one already released;
    // all three surface as the same JavaError.
    if (!target) throw JavaError("java.lang.NullPointerException: " + method + " on a null handle");
    jclass cls = e->GetObjectClass(target);
    JValue r = invoke(e, cls, target, method, args);
    e->DeleteLocalRef(cls);
    return r;
  }

  JValue callStaticMethod(JRef cls, const std::string& method, const std::vector<JValue>& args) override {
    JNIEnv* e = env();
    auto c = static_cast<jclass>(get(cls));
    if (!c) throw JavaError("java.lang.NullPointerException: " + method + " on a null class");
    return invoke(e, c, nullptr, method, args);
  }

  JRef newObject(const std::string& className, const std::vector<JValue>& args) override {
    JNIEnv* e = env();
    if (className == "java.lang.String" && args.size() == 1 && std::holds_alternative<std::string>(args[0]))
      return keep(e, e->NewStringUTF(std::get<std::string>(args[0]).c_str()));
    throw JavaError("newObject supports java.lang.String only, not " + className);
  }

  // Handles that are not in the map, including 0 and one released before, are ignored. The entry
  // is erased under the lock, so two threads releasing the same handle cannot both delete the
  // reference.
  void release(JRef ref) override {
    jobject g = nullptr;
    {
      std::lock_guard<std::mutex> lock(mu_);
      auto it = refs_.find(ref.id);
      if (it == refs_.end()) return;
      g = it->second;
      refs_.erase(it);
    }
    env()->DeleteGlobalRef(g);
  }

 private:
  // Takes over a local reference: it makes a global one, deletes the local and files the global
  // under the next number. Callers must not use the local afterwards. Null becomes the handle 0
  // and takes no number, so the first real object gets 1 and the next 2.
  JRef keep(JNIEnv* e, jobject local) {
    if (!local) return {};
    jobject g = e->NewGlobalRef(local);
    e->DeleteLocalRef(local);
    std::lock_guard<std::mutex> lock(mu_);
    refs_[next_] = g;
    return {next_++};
  }
  // The reference returned still belongs to refs_, so callers must not delete it. Unknown handles
  // give null.
  jobject get(JRef r) {
    std::lock_guard<std::mutex> lock(mu_);
    auto it = refs_.find(r.id);
    return it == refs_.end() ? nullptr : it->second;
  }

  jobject reflectField(JNIEnv* e, JRef cls, const std::string& field) {
    jobject c = get(cls);
    if (!c) throw JavaError("java.lang.NullPointerException: field " + field + " of a null class");
    jclass classClass = e->FindClass("java/lang/Class");
    jmethodID getField = e->GetMethodID(classClass, "getField", "(Ljava/lang/String;)Ljava/lang/reflect/Field;");
    jstring name = e->NewStringUTF(field.c_str());
    // Class.getField sees public fields only, inherited ones included. A missing name throws in
    // Java, and check() below turns that into a JavaError.
    jobject f = e->CallObjectMethod(c, getField, name);
    e->DeleteLocalRef(name);
    e->DeleteLocalRef(classClass);
    check(e, "field " + field);
    return f;
  }

  // Boxes an argument for Method.invoke.
  jobject box(JNIEnv* e, const JValue& v) {
    if (auto* r = std::get_if<JRef>(&v)) {
      jobject g = get(*r);
      // Makes a fresh local reference rather than passing the global one, so that invoke() can
      // delete every boxed argument in the same way without touching what refs_ owns.
      return g ? e->NewLocalRef(g) : nullptr;
    }
    if (auto* s = std::get_if<std::string>(&v)) return e->NewStringUTF(s->c_str());
    if (auto* i = std::get_if<int>(&v)) {
      // Method.invoke takes objects only, so an int travels as an Integer and is unwrapped again
      // by reflection for an int parameter.
      jclass integer = e->FindClass("java/lang/Integer");
      jmethodID valueOf = e->GetStaticMethodID(integer, "valueOf", "(I)Ljava/lang/Integer;");
      jobject o = e->CallStaticObjectMethod(integer, valueOf, static_cast<jint>(*i));
      e->DeleteLocalRef(integer);
      return o;
    }
    if (auto* run = std::get_if<Runnable>(&v)) {
      jlong handle;
      {
        // The runnable is stored before the Java object exists, so its handle can be looked up as
        // soon as Java runs it. Each boxing stores a copy under a new number, so posting one
        // runnable twice gives two independent entries.
        std::lock_guard<std::mutex> lock(gRunnablesMu);
        handle = gNextRunnable++;
        gRunnables[handle] = *run;
      }
      jstring name = e->NewStringUTF("org.littleschool.engine.NativeRunnable");
      auto cls = static_cast<jclass>(e->CallObjectMethod(gClassLoader, gLoadClass, name));
      e->DeleteLocalRef(name);
      check(e, "NativeRunnable");
      jmethodID ctor = e->GetMethodID(cls, "<init>", "(J)V");
      jobject o = e->NewObject(cls, ctor, handle);
      e->DeleteLocalRef(cls);
      check(e, "NativeRunnable");
      return o;
    }
    // A std::monostate argument becomes a Java null.
    return nullptr;
  }

  // Finds a public method by name whose parameters accept the arguments, and invokes it.
  JValue invoke(JNIEnv* e, jclass cls, jobject target, const std::string& method, const std::vector<JValue>& args) {
    jclass classClass = e->FindClass("java/lang/Class");
    jclass methodClass = e->FindClass("java/lang/reflect/Method");
    jmethodID getMethods = e->GetMethodID(classClass, "getMethods", "()[Ljava/lang/reflect/Method;");
    jmethodID getName = e->GetMethodID(methodClass, "getName", "()Ljava/lang/String;");
    jmethodID getParams = e->GetMethodID(methodClass, "getParameterTypes", "()[Ljava/lang/Class;");
    jmethodID getReturn = e->GetMethodID(methodClass, "getReturnType", "()Ljava/lang/Class;");
    jmethodID invokeId =
        e->GetMethodID(methodClass, "invoke", "(Ljava/lang/Object;[Ljava/lang/Object;)Ljava/lang/Object;");
    jmethodID isInstance = e->GetMethodID(classClass, "isInstance", "(Ljava/lang/Object;)Z");
    jmethodID classGetName = e->GetMethodID(classClass, "getName", "()Ljava/lang/String;");

    std::vector<jobject> boxed;
    // Boxing comes before the search because isInstance needs the real objects to test against
    // each parameter type.
    for (auto& a : args) boxed.push_back(box(e, a));

    auto methods = static_cast<jobjectArray>(e->CallObjectMethod(cls, getMethods));
    check(e, method);
    jobject chosen = nullptr;
    jsize n = e->GetArrayLength(methods);
    // The first method that fits wins, in whatever order getMethods lists them; there is no
    // ranking between overloads that both accept the arguments. References made in the loop are
    // deleted on each pass, since a class can have many methods and local references are limited.
    for (jsize i = 0; i < n && !chosen; ++i) {
      jobject m = e->GetObjectArrayElement(methods, i);
      auto name = static_cast<jstring>(e->CallObjectMethod(m, getName));
      bool match = str(e, name) == method;
      e->DeleteLocalRef(name);
      if (match) {
        auto params = static_cast<jobjectArray>(e->CallObjectMethod(m, getParams));
        match = e->GetArrayLength(params) == static_cast<jsize>(args.size());
        for (size_t k = 0; match && k < args.size(); ++k) {
          jobject p = e->GetObjectArrayElement(params, static_cast<jsize>(k));
          auto pname = static_cast<jstring>(e->CallObjectMethod(p, classGetName));
          std::string type = str(e, pname);
          e->DeleteLocalRef(pname);
          // An int fits only a parameter of type int, and nothing else fits one. For makeText with
          // an object, a string and an int, the overload (Context, int, int) fails at its second
          // parameter, while (Context, CharSequence, int) passes because a String is a
          // CharSequence. A null argument has no object to test, so it fits any type but int.
          if (std::holds_alternative<int>(args[k]))
            match = type == "int";
          else if (type == "int")
            match = false;
          else if (boxed[k])
            match = e->CallBooleanMethod(p, isInstance, boxed[k]);
          e->DeleteLocalRef(p);
        }
        e->DeleteLocalRef(params);
      }
      if (match)
        chosen = m;
      else
        e->DeleteLocalRef(m);
    }
    e->DeleteLocalRef(methods);
    if (!chosen) {
      for (jobject b : boxed)
        if (b) e->DeleteLocalRef(b);
      e->DeleteLocalRef(classClass);
      e->DeleteLocalRef(methodClass);
      throw JavaError("java.lang.NoSuchMethodError: " + method);
    }

    jclass objectClass = e->FindClass("java/lang/Object");
    jobjectArray argArray = e->NewObjectArray(static_cast<jsize>(args.size()), objectClass, nullptr);
    for (size_t k = 0; k < boxed.size(); ++k) e->SetObjectArrayElement(argArray, static_cast<jsize>(k), boxed[k]);
    // For a static method target is null, which Method.invoke ignores.
    jobject result = e->CallObjectMethod(chosen, invokeId, target, argArray);
    auto returnType = e->CallObjectMethod(chosen, getReturn);
    auto rname = static_cast<jstring>(e->CallObjectMethod(returnType, classGetName));
    std::string rtype = str(e, rname);
    for (jobject b : boxed)
      if (b) e->DeleteLocalRef(b);
    e->DeleteLocalRef(rname);
    e->DeleteLocalRef(returnType);
    e->DeleteLocalRef(argArray);
    e->DeleteLocalRef(objectClass);
    e->DeleteLocalRef(chosen);
    e->DeleteLocalRef(classClass);
    e->DeleteLocalRef(methodClass);
    check(e, method);

    // Reflection returns null for a void method and an Integer for an int one, so the declared
    // return type decides how to read the result. A method declared to return Integer is not
    // unwrapped; it falls through to keep() like any object.
    if (rtype == "void") return std::monostate{};
    if (rtype == "int") {
      jclass integer = e->FindClass("java/lang/Integer");
      jmethodID intValue = e->GetMethodID(integer, "intValue", "()I");
      jint v = e->CallIntMethod(result, intValue);
      e->DeleteLocalRef(integer);
      e->DeleteLocalRef(result);
      check(e, method);
      return static_cast<int>(v);
    }
    // Strings come back as handles too, not as std::string, and a null result as the handle 0. The
    // caller releases the handle.
    return keep(e, result);
  }

  // Guards refs_ and next_.
  std::mutex mu_;
  std::map<int64_t, jobject> refs_;
  int64_t next_ = 1;
};

}  // namespace
}  // namespace android

namespace services {
std::unique_ptr<android::AndroidRuntime> makeJniRuntime() { return std::make_unique<android::JniRuntime>(); }
}  // namespace services
}  // namespace eng

// The name is how JNI finds the native method of the Java class, so renaming the package, class or
// method on either side breaks the link.
extern "C" JNIEXPORT void JNICALL Java_org_littleschool_engine_NativeRunnable_nativeRun(JNIEnv*, jclass, jlong handle) {
  using namespace eng::android;
  // The runnable is moved out under the lock but called after it is let go. It may post another
  // runnable, and box() would then lock the same non-recursive mutex on this thread.
  Runnable r;
  {
    std::lock_guard<std::mutex> lock(gRunnablesMu);
    auto it = gRunnables.find(handle);
    // An entry is erased when it is taken, so running the same Java object a second time does
    // nothing.
    if (it == gRunnables.end()) return;
    r = std::move(it->second);
    gRunnables.erase(it);
  }
  // A C++ exception must not unwind into the Java frames that called this, so it ends here as a
  // log line. JavaError is covered, being a std::runtime_error.
  try {
    r();
  } catch (const std::exception& ex) {
    eng::log::error(std::string("UI thread: ") + ex.what());
  }
}

// Keeps the VM and the app's class loader (taken from the player class while on the thread
// that loads the library, where app classes resolve).
extern "C" JNIEXPORT jint JNI_OnLoad(JavaVM* vm, void*) {
  using namespace eng::android;
  // Has to come first, since env() reads it.
  gVm = vm;
  JNIEnv* e = env();
  jclass player = e->FindClass("org/littleschool/engine/GamePlayer");
  if (!player) {
    // A failed FindClass leaves an exception pending, which would otherwise be thrown as soon as
    // the library load returns to Java.
    e->ExceptionClear();
    return JNI_VERSION_1_6;
  }
  jclass classClass = e->FindClass("java/lang/Class");
  jmethodID getLoader = e->GetMethodID(classClass, "getClassLoader", "()Ljava/lang/ClassLoader;");
  jobject loader = e->CallObjectMethod(player, getLoader);
  // The local reference ends when this function returns, so a global one is made for later calls
  // from other threads.
  gClassLoader = e->NewGlobalRef(loader);
  jclass loaderClass = e->FindClass("java/lang/ClassLoader");
  gLoadClass = e->GetMethodID(loaderClass, "loadClass", "(Ljava/lang/String;)Ljava/lang/Class;");
  e->DeleteLocalRef(loader);
  e->DeleteLocalRef(loaderClass);
  e->DeleteLocalRef(classClass);
  e->DeleteLocalRef(player);
  return JNI_VERSION_1_6;
}

#endif  // __ANDROID__ || LS_JNI_CHECK
