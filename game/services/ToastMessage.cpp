/*
 * Shows a translated text as an Android toast by calling Java through the bridge. ShowToastMessage
 * drops the request on other platforms; showToastOnUiThread fetches the current activity and posts
 * a runnable to it, and showToast builds the toast when that runnable runs.
 */
#include "game/services/ToastMessage.h"

#include "engine/core/Log.h"
#include "engine/core/Messages.h"
#include "engine/core/World.h"
#include "engine/services/Device.h"

namespace game {
using namespace eng::android;

eng::WorldSlot<eng::Ref<ToastMessage>> ToastMessage::Instance;

void ToastMessage::fields(eng::Fields& f) {
  f.op("ShowToastMessage", eng::OpS([this](const std::string& m) { ShowToastMessage(m); }));
}

void ToastMessage::ShowToastMessage(const std::string& Message) {
  if (eng::device(world()).platform() != eng::Platform::Android) return;
  showToastOnUiThread(eng::tr(Message));  // a text of the scene data, in the family's language
}

void ToastMessage::showToastOnUiThread(const std::string& text) {
  AndroidRuntime& bridge = androidRuntime(world());
  JRef player = bridge.findClass(kPlayerClass);
  currentActivity = bridge.getStaticObjectField(player, "currentActivity");
  // The members hold just the latest request. The runnable uses its own captures instead: text is
  // a reference parameter, but capturing it by value copies the string, so it stays valid after
  // this call returns.
  toastString = text;
  // The bridge outlives every runnable it was given: it runs them all before it goes.
  bridge.callMethod(
      currentActivity, "runOnUiThread",
      {JValue(Runnable([&bridge, activity = currentActivity, text] { showToast(bridge, activity, text); }))});
}

void ToastMessage::showToast(AndroidRuntime& bridge, JRef activity, const std::string& toastString) {
  eng::log::info("Running on UI thread");
  JRef context = std::get<JRef>(bridge.callMethod(activity, "getApplicationContext", {}));
  JRef toastClass = bridge.findClass("android.widget.Toast");
  JRef text = bridge.newObject("java.lang.String", {JValue(toastString)});
  int duration = bridge.getStaticIntField(toastClass, "LENGTH_SHORT");
  // makeText only builds the toast; nothing appears until show is called.
  JRef toast = std::get<JRef>(
      bridge.callStaticMethod(toastClass, "makeText", {JValue(context), JValue(text), JValue(duration)}));
  bridge.callMethod(toast, "show", {});
}

}  // namespace game
