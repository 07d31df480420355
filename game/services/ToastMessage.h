#pragma once
// A short Android toast with a given text; nothing on any other platform. The request is
// handed to the activity's UI thread together with its own activity and text, so a second
// request made before the first toast is built cannot change the first one's text.
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Slots.h"
#include "engine/services/AndroidBridge.h"

namespace game {

class ToastMessage : public eng::Component {
  LS_COMPONENT(ToastMessage)
 public:
  static eng::WorldSlot<eng::Ref<ToastMessage>> Instance;  // the one that started last

  void fields(eng::Fields& f) override;
  void start() override { Instance = this; }
  void ShowToastMessage(const std::string& Message);  // returns at once

 private:
  void showToastOnUiThread(const std::string& toastString);
  // Runs on the UI thread with what the runnable carries; touches no component.
  static void showToast(eng::android::AndroidRuntime& bridge, eng::android::JRef activity,
                        const std::string& toastString);

  std::string toastString;
  eng::android::JRef currentActivity;
};

}  // namespace game
