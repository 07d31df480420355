/* Just enough of the JNI interface for the Android bridge to compile on the desktop, so CI
 * type-checks it. Nothing here is defined: the object it builds is never linked. The shapes
 * follow the NDK's jni.h in its C++ form (AttachCurrentThread takes JNIEnv**). */
#ifndef LS_JNI_STUB_H
#define LS_JNI_STUB_H

#include <cstdarg>
#include <cstdint>

// NOLINTBEGIN(bugprone-reserved-identifier): the names are JNI's own.

typedef int32_t jint;
typedef int64_t jlong;
typedef uint8_t jboolean;
typedef jint jsize;

class _jobject {};
class _jclass : public _jobject {};
class _jstring : public _jobject {};
class _jthrowable : public _jobject {};
class _jarray : public _jobject {};
class _jobjectArray : public _jarray {};
typedef _jobject* jobject;
typedef _jclass* jclass;
typedef _jstring* jstring;
typedef _jthrowable* jthrowable;
typedef _jarray* jarray;
typedef _jobjectArray* jobjectArray;

struct _jmethodID;
typedef _jmethodID* jmethodID;

#define JNI_OK 0
#define JNI_VERSION_1_6 0x00010006
#define JNIEXPORT __attribute__((visibility("default")))
#define JNICALL

struct _JNIEnv {
  jboolean ExceptionCheck();
  jthrowable ExceptionOccurred();
  void ExceptionClear();
  jclass FindClass(const char* name);
  jclass GetObjectClass(jobject obj);
  jmethodID GetMethodID(jclass cls, const char* name, const char* sig);
  jmethodID GetStaticMethodID(jclass cls, const char* name, const char* sig);
  jobject CallObjectMethod(jobject obj, jmethodID id, ...);
  jint CallIntMethod(jobject obj, jmethodID id, ...);
  jboolean CallBooleanMethod(jobject obj, jmethodID id, ...);
  jobject CallStaticObjectMethod(jclass cls, jmethodID id, ...);
  jobject NewObject(jclass cls, jmethodID id, ...);
  jstring NewStringUTF(const char* utf);
  const char* GetStringUTFChars(jstring s, jboolean* isCopy);
  void ReleaseStringUTFChars(jstring s, const char* utf);
  jobject NewGlobalRef(jobject obj);
  void DeleteGlobalRef(jobject obj);
  jobject NewLocalRef(jobject obj);
  void DeleteLocalRef(jobject obj);
  jsize GetArrayLength(jarray array);
  jobjectArray NewObjectArray(jsize length, jclass elementClass, jobject initial);
  jobject GetObjectArrayElement(jobjectArray array, jsize index);
  void SetObjectArrayElement(jobjectArray array, jsize index, jobject value);
};
typedef _JNIEnv JNIEnv;

struct _JavaVM {
  jint GetEnv(void** env, jint version);
  jint AttachCurrentThread(JNIEnv** env, void* args);
};
typedef _JavaVM JavaVM;

// NOLINTEND(bugprone-reserved-identifier)

#endif
