#pragma once
// Finger drawing on the board. While its object is active, each press starts a stroke (a copy
// of `lineTemplate`, a line of two points, placed under `parentObj`) and the held finger adds a
// point whenever it has moved more than 0.1 world units from the last one, at most one point a
// frame. Strokes are never removed: they stay until the scene goes.
// A chalk piece on the ledge chooses the chalk (`chooseChalk`, "#rrggbb"): strokes begun after
// it take that colour; until then they keep the template's own.
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/media/LineRenderer.h"

namespace game {

class DrawLine : public eng::Component {
  LS_COMPONENT(DrawLine)
 public:
  eng::Ref<eng::GameObject> lineTemplate;
  eng::Ref<eng::GameObject> currentLine;
  eng::CompRef<eng::LineRenderer> lineRenderer;
  std::vector<eng::Vec2> fingerPosition;  // the current stroke's points, in world units
  eng::Ref<eng::GameObject> parentObj;

  static constexpr float kMinStep = 0.1f;  // a point is added only beyond this distance

  void fields(eng::Fields& f) override;
  void update() override;
  void chooseChalk(const std::string& colour);

 private:
  void CreateLine();
  void UpdateLine(eng::Vec2 newFingerPos);
  eng::Vec2 finger() const;
  bool chosen_ = false;
  eng::Color chalk_;
};

}  // namespace game
