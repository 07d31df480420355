/*
 * Drives two start-up progress panels that give way to the main panel once full. Loading keeps its
 * progress in a number and pushes it to bar and label through CurrentValue; loadingtext uses the
 * bar's own fill as its progress. Both finish on a fill of exactly 1.
 */
#include "game/shell/Loading.h"

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"

namespace game {

void Loading::fields(eng::Fields& f) {
  f.field("fillImage", fillImage);
  f.field("displayText", displayText);
  f.field("loadingPanel", loadingPanel);
  f.field("mainPanel", mainPanel);
}

void Loading::CurrentValue(float v) {
  if (v < minValue)
    currentValue = minValue;
  else if (v > maxValue)
    currentValue = maxValue;
  else
    currentValue = v;
  // The clamp makes the last ratio exactly 2 / 2 = 1, which the equality test in update() needs.
  // With steps of 0.0086 that takes 233 updates from 0.
  fillImage->setFillAmount(currentValue / maxValue);
  // Whole percent, halves rounded away from zero.
  displayText->setText(std::to_string(static_cast<long>(std::round(currentValue / maxValue * 100))) + "%");
}

void Loading::update() {
  CurrentValue(currentValue + 0.0086f);  // a fixed step per frame, not scaled by frame time
  if (fillImage->fillAmount() == 1.0f) {
    loadingPanel->setActive(false);
    mainPanel->setActive(true);
  }
}

void loadingtext::fields(eng::Fields& f) {
  f.field("speed", speed);
  f.field("text", text);
  f.field("textNormal", textNormal);
  f.field("loadingPanel", loadingPanel);
  f.field("mainPanel", mainPanel);
}

void loadingtext::start() {
  rectComponent = &gameObject();
  imageComp = &gameObject().req<eng::Image>();
  imageComp->setFillAmount(0);
}

void loadingtext::update() {
  float f = imageComp->fillAmount();
  // A bar already full when the frame begins goes back to empty, so the panel can run again.
  if (f == 1.0f) {
    imageComp->setFillAmount(0);
    text->setText("0%");
  } else {
    imageComp->setFillAmount(f + world().deltaTime() * speed);
    // Cut, not rounded: a fill of 0.339 gives 33 and the first caption. At 0 no band matches and
    // the caption stays as it was.
    int p = static_cast<int>(imageComp->fillAmount() * 100);
    if (p >= 1 && p <= 33)
      textNormal->setText("Loading...");
    else if (p >= 34 && p <= 67)
      textNormal->setText("Downloading...");
    else if (p >= 68 && p <= 100)
      textNormal->setText("Please wait...");
    text->setText(std::to_string(p) + "%");
  }
  if (imageComp->fillAmount() == 1.0f) {
    loadingPanel->setActive(false);
    mainPanel->setActive(true);
  }
}

}  // namespace game
