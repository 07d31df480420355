/*
 * Turns one ad's state into overlay draw commands, appended background first so that text and
 * pictures land on top of their panels. Nothing here changes the ad: the caller decides when to
 * draw, passes the clock for the reward countdown and says whether the card can be closed.
 */
#include <algorithm>
#include <cmath>
#include <string>

#include "engine/services/AdsInternal.h"

namespace eng::ads {
using services::PxRect;

// ---- Drawing ------------------------------------------------------------------------------

namespace {
const char* const kSampleText = "Fun for kids \xE2\x80\x94 sample ad";
// Both drawing functions index this with serial % 6, so the number of entries and that divisor
// must change together.
const char* const kEmoji[] = {"\xF0\x9F\x8E\x88", "\xF0\x9F\xA7\xB8", "\xF0\x9F\xAA\x81",
                              "\xF0\x9F\xA6\x84", "\xF0\x9F\x90\xA2", "\xF0\x9F\x8D\x8E"};  // 🎈🧸🪁🦄🐢🍎
}  // namespace

using services::addCloseControl;
using services::addEmoji;
using services::addRect;
using services::addRound;
using services::addText;
using services::hexColor;

void drawBanner(std::vector<DrawCmd>& out, const AdState& s) {
  PxRect r = AdNetwork::bannerRect(s.size, s.position);
  addRound(out, r, hexColor("#ff9f1c"), 14);
  addRound(out, {r.x + 4, r.y + 4, r.w - 8, r.h - 8}, hexColor("#fff6cc"), 10);
  PxRect badge{r.x + 10, r.y + 10, 56, 34};
  addRound(out, badge, hexColor("#3a86ff"), 8);
  addText(out, badge, "Ad", 24, hexColor("#ffffff"));
  const char* emoji = kEmoji[s.serial % 6];
  // At two canvas pixels per dp a 250 dp rectangle is 500 high and stacks its parts; a 50 dp
  // banner is 100 high and lays them out in a row.
  if (r.h >= 200) {  // medium rectangle: picture above the text
    float e = r.h * 0.42f;
    addEmoji(out, {r.x + (r.w - e) / 2, r.y + 48, e, e}, emoji);
    addText(out, {r.x, r.y + r.h * 0.64f, r.w, 60}, kSampleText, 34, hexColor("#3d405b"));
    addText(out, {r.x, r.y + r.h * 0.64f + 60, r.w, 44}, "A pretend ad for grown-ups to see", 24, hexColor("#6d6875"));
  } else {
    float e = r.h * 0.7f;
    addEmoji(out, {r.x + 76, r.y + (r.h - e) / 2, e, e}, emoji);
    float tx = r.x + 76 + e + 8;
    // The text takes what is left of the row. In a banner 100 high the emoji is 70 wide, so text
    // starts 154 from the left edge at size 30; at 64 high the size drops to about 21.8.
    addText(out, {tx, r.y, r.x + r.w - 12 - tx, r.h}, kSampleText, std::min(30.f, r.h * 0.34f), hexColor("#3d405b"));
  }
}

void drawCard(std::vector<DrawCmd>& out, const AdState& s, double now, double rewardSeconds, bool closable) {
  bool rewarded = s.format == AdFormat::Rewarded;
  addRect(out, {0, 0, 1440, 720}, hexColor(rewarded ? "#e8dcff" : "#cdeffd"));
  addRound(out, {60, 116, 1320, 454}, hexColor("#ffffffb0"), 48);
  addRound(out, kBadge, hexColor("#3a86ff"), 12);
  addText(out, kBadge, "Ad", 32, hexColor("#ffffff"));
  addEmoji(out, {580, 130, 280, 280}, kEmoji[s.serial % 6]);
  addText(out, {0, 430, 1440, 70}, kSampleText, 52, hexColor("#3d405b"));
  addText(out, {0, 505, 1440, 50}, "A pretend ad: nothing here is for sale.", 30, hexColor("#6d6875"));
  addRound(out, kLearnMore, hexColor("#06d6a0"), 40);
  addText(out, kLearnMore, "Learn more", 32, hexColor("#ffffff"));
  if (rewarded) {
    addRound(out, kCountdown, hexColor("#ffd166"), 36);
    std::string label = "Reward earned!";
    if (!s.rewardGranted) {
      double left = std::max(0.0, rewardSeconds - (now - s.shownAt));
      // Rounds up, so 3.8 seconds left reads "4". The small subtraction keeps a remainder a hair
      // over 3 from showing as 4.
      label = "Reward in " + std::to_string(static_cast<int>(std::ceil(left - 1e-6)));
    }
    addText(out, kCountdown, label, 30, hexColor("#3d405b"));
  }
  if (closable) addCloseControl(out, kClose);
}
}  // namespace eng::ads
