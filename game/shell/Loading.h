#pragma once
// Start-up panel: a bar with a percentage that fills by a fixed step each frame and, when
// full, hides the loading panel and shows the main panel.
#include "engine/core/Component.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

namespace game {

class Loading : public eng::Component {
  LS_COMPONENT(Loading)
 public:
  eng::CompRef<eng::Image> fillImage;
  eng::CompRef<eng::Text> displayText;
  eng::Ref<eng::GameObject> loadingPanel;
  eng::Ref<eng::GameObject> mainPanel;

  float CurrentValue() const { return currentValue; }
  void CurrentValue(float v);  // clamps and redraws

  void fields(eng::Fields& f) override;
  void start() override { CurrentValue(0); }
  void update() override;

 protected:
  float maxValue = 2;
  float minValue = 0;

 private:
  float currentValue = 0;
};

// Start-up panel driven by frame time: the caption follows the percentage in three bands.
class loadingtext : public eng::Component {
  LS_COMPONENT(loadingtext)
 public:
  float speed = 200;
  eng::CompRef<eng::Text> text;
  eng::CompRef<eng::Text> textNormal;
  eng::Ref<eng::GameObject> loadingPanel;
  eng::Ref<eng::GameObject> mainPanel;

  void fields(eng::Fields& f) override;
  void start() override;
  void update() override;

 private:
  eng::Ref<eng::GameObject> rectComponent;  // the own rect
  eng::CompRef<eng::Image> imageComp;
};

}  // namespace game
