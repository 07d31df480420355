#pragma once
// The library: shelves of picture books to carry about, the reading table whose open book
// becomes a close-up of a wordless picture story (pages turned by the corner or a swipe), the
// reading corner's sofa and cushions, and the librarian's desk with its stamp and card, lamp,
// globe and clock. The way back is a control bound to ReplaceScene; the dispatch itself never
// leaves the room.
#include "game/shell/RoomController.h"

namespace game {

class library : public RoomController {
  LS_COMPONENT(library)
 public:
  library() : RoomController(StartOrder::CostumeThenTouch) {}

  // `pages`' children are the story's pages; `marks`' children the marks the stamp leaves on the card.
  eng::Ref<eng::GameObject> lamp, globe, clock, stamp, marks, bookView, pages, pageBack;

 private:
  void roomFields(eng::Fields& f) override;
  void roomState(eng::Fields& f) override;
  Branches branches() override;
  void openBook();
  void turn(int by);
  void showPage();
  void stampCard();

  bool lampOn = false;
  int page = 0, stamps = 0;
};

// A swipe across the open book's pages: a drag mostly sideways and longer than `minSwipe`
// canvas px clicks `next` (leftwards) or `previous` (rightwards), so a swipe turns a page as a
// tap on its corner does. While the finger is down the pages lean a little its way (so every
// drag answers, even one that turns nothing) and settle back when it lets go.
class PageSwipe : public eng::Component {
  LS_COMPONENT(PageSwipe)
 public:
  eng::Ref<eng::GameObject> next, previous;
  float minSwipe = 60.f;

  void fields(eng::Fields& f) override;
  bool handlesDrag() const override { return true; }
  void onBeginDrag(const eng::PointerEvent& e) override;
  void onDrag(const eng::PointerEvent& e) override;
  void onEndDrag(const eng::PointerEvent& e) override;

 private:
  eng::Vec3 rest_;
};

}  // namespace game
