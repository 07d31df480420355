// Event system: hit order, clicks and selection, non-interactable buttons, drags, bindings.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/core/Errors.h"
#include "engine/core/World.h"
#include "engine/ui/Button.h"
#include "engine/ui/Camera.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/Ui.h"

using namespace eng;
using nlohmann::json;

namespace {

// Shared log of the components below. SetUp empties it, and the tests compare its whole content,
// so order and surplus calls count too.
std::vector<std::string> calls;

// Operations for bindings; each records what it saw, including the selected control.
class Recorder : public Component {
  LS_COMPONENT(Recorder)
 public:
  // One operation for each argument form: none, text and number. Bindings find them by the names
  // given here.
  void fields(Fields& f) override {
    // The selection is read when the operation runs, not when it is bound, which lets a test see
    // whether selecting came before calling.
    f.op("Hit", Op0([this] { calls.push_back(gameObject().name + ".Hit sel=" + EventSystem::selectedControlName()); }));
    f.op("Say", OpS([this](const std::string& s) { calls.push_back(gameObject().name + ".Say " + s); }));
    // std::to_string writes six decimals, so 2.5 is logged as "2.500000".
    f.op("Add", OpF([this](float v) { calls.push_back(gameObject().name + ".Add " + std::to_string(v)); }));
  }
};

class Dragger : public Component {
  LS_COMPONENT(Dragger)
 public:
  std::string label = "d";
  bool takes = true;
  // Answering false makes the event system pass this component over, although it sits on the drag
  // target.
  bool handlesDrag() const override { return takes; }
  void onBeginDrag(const PointerEvent& e) override { calls.push_back(label + ".begin " + at(e)); }
  void onDrag(const PointerEvent& e) override { calls.push_back(label + ".drag " + at(e)); }
  void onEndDrag(const PointerEvent& e) override { calls.push_back(label + ".end " + at(e)); }
  // The casts cut off fractions; the drag tests use whole pixels, so nothing is lost.
  static std::string at(const PointerEvent& e) {
    return std::to_string(static_cast<int>(e.screen.x)) + "," + std::to_string(static_cast<int>(e.screen.y));
  }
};

class TakeAll : public Overlay {
 public:
  bool take = true;
  int rank = 0;
  int presses = 0, releases = 0;
  int order() const override { return rank; }
  void draw(std::vector<DrawCmd>&) override {}
  // The return value decides whether the pointer goes on to lower overlays and the controls. The
  // call is counted either way, so a refusal still shows that the overlay was asked.
  bool pointer(Vec2, bool down) override {
    (down ? presses : releases)++;
    return take;
  }
};

// Canvas point of a world point.
Vec2 px(float x, float y) { return Camera::main().worldToScreen(Vec3{x, y, 0}); }

std::string fixture(const std::string& name) {
  return std::string(LS_SOURCE_DATA_DIR) + "/tests/engine/fixtures/ui/" + name;
}

struct UiEvents : ::testing::Test {
  std::unique_ptr<World> w;
  // Table tests call this again for each case to start from an empty world. The assignment
  // destroys the previous world before registerUi runs, so the new event system is registered with
  // the old one already gone.
  void SetUp() override {
    calls.clear();
    w = std::make_unique<World>();
    registerUi(*w);
    w->registry().add<Recorder>();
    w->registry().add<Dragger>();
    w->addEmptyScene("Room");
  }
  EventSystem& es() { return *w->system<EventSystem>(); }
  // Name and id get the same text, so an object can be found by either. The Image is what makes
  // the object take hits; objects created without one are passed through.
  GameObject& pic(const std::string& name, Vec2 pos, Vec2 size, GameObject* parent = nullptr) {
    GameObject& o = w->create(name, parent);
    o.id = name;
    o.setPosition({pos.x, pos.y, 0});
    o.size = size;
    o.add<Image>();
    return o;
  }
  // Bindings are resolved by bindInScene, so their target must exist before this is called. It
  // runs after setOnClick because it works on the data stored there, and a bad binding throws from
  // it.
  Button& button(GameObject& o, json bindings) {
    Button& b = o.add<Button>();
    b.setOnClick(bindings);
    b.bindInScene();
    return b;
  }
  // Each helper feeds one pointer change and then runs one frame, so the event system sees the
  // changes one at a time. A tap therefore takes two frames.
  void press(Vec2 p) { w->input().press(p), w->step(); }
  void move(Vec2 p) { w->input().move(p), w->step(); }
  void release(Vec2 p) { w->input().release(p), w->step(); }
  void tap(Vec2 p) { press(p), release(p); }
};

TEST_F(UiEvents, TopmostHitTakerWinsAndOthersArePassedThrough) {
  struct Case {
    const char* what;
    std::function<void(GameObject& back, GameObject& a, GameObject& b)> change;
    Vec2 point;
    const char* expected;  // "" for nothing
  };
  // The rects are nested, back 4 x 4, a 3 x 2 and b 2 x 2, so taking b out of play shows a, and
  // taking both out shows back. For the turned case, b's 45 degree diamond holds points with |x| +
  // |y| up to about 1.41, and 0.9 + 0.9 is 1.8.
  std::vector<Case> cases = {
      {"the later sibling is on top", [](auto&, auto&, auto&) {}, {0, 0}, "b"},
      {"a hidden object is passed through", [](auto&, auto&, auto& b) { b.setActive(false); }, {0, 0}, "a"},
      {"a disabled image is passed through",
       [](auto&, auto&, auto& b) { b.template get<Image>()->setEnabled(false); },
       {0, 0},
       "a"},
      {"raycastTarget false is passed through",
       [](auto&, auto&, auto& b) { b.template get<Image>()->setRaycastTarget(false); },
       {0, 0},
       "a"},
      {"a child is drawn over its parent", [](auto&, auto& a, auto& b) { b.setParent(&a); }, {0, 0}, "b"},
      {"a child of a hidden parent is hidden",
       [](auto&, auto& a, auto& b) { b.setParent(&a), a.setActive(false); },
       {0, 0},
       "back"},
      {"an object without an image takes nothing",
       [](auto&, auto&, auto& b) { b.template get<Image>()->setEnabled(false), b.template add<Button>(); },
       {0, 0},
       "a"},
      {"outside every rect", [](auto&, auto&, auto&) {}, {5, 0}, ""},
      // b is 2 x 2 at the origin; turned 45 degrees, its corner region no longer holds (0.9, 0.9).
      {"the turned rect is what counts", [](auto&, auto&, auto& b) { b.localEuler.z = 45; }, {0.9f, 0.9f}, "a"},
      {"scale grows the rect",
       [](auto&, auto&, auto& b) {
         // Doubled, b reaches 2 units from its centre and holds x = 1.8. Unscaled it would end at
         // 1, a at 1.5, and the answer would be "back".
         b.localScale = {2, 2, 1};
       },
       {1.8f, 0},
       "b"},
      {"the rect follows the parent's position",
       [](auto&, auto& a, auto& b) {
         // b is parented first and a moved after, so b is carried along and covers x from 0 to 2.
         // Left behind it would end at 1, and a, now reaching 2.5, would take the hit.
         b.setParent(&a), a.localPosition = {1, 0, 0};
       },
       {1.9f, 0},
       "b"},
  };
  for (auto& c : cases) {
    // The fixture has already run this once for the test; running it per case keeps one case's
    // changes out of the next.
    SetUp();
    GameObject& back = pic("back", {0, 0}, {4, 4});
    GameObject& a = pic("a", {0, 0}, {3, 2});
    GameObject& b = pic("b", {0, 0}, {2, 2});
    c.change(back, a, b);
    GameObject* hit = es().hitTest(px(c.point.x, c.point.y));
    EXPECT_EQ(hit ? hit->name : "", c.expected) << c.what;
  }
}

TEST_F(UiEvents, LaterSceneIsOnTop) {
  pic("first", {0, 0}, {2, 2});
  Scene& s2 = w->addEmptyScene("Second");
  // The object goes into the second scene through the third argument. It is smaller than "first"
  // and at the same place, so only the scene order can put it on top.
  GameObject& top = w->create("second", nullptr, &s2);
  top.size = {1, 1};
  top.add<Image>();
  EXPECT_EQ(es().hitTest(px(0, 0)), &top);
}

TEST_F(UiEvents, ClickSelectsTheControlBeforeItsHandlersRun) {
  GameObject& room = w->create("room");
  room.id = "room";
  room.add<Recorder>();
  GameObject& btn = pic("playButton", {0, 0}, {2, 1});
  // Two bindings on one button run in the order given. The first one logs the selection, which
  // must already be this button.
  button(btn, json::array({{{"target", "room"}, {"op", "Hit"}}, {{"target", "room"}, {"op", "Say"}, {"arg", "x"}}}));
  // The label on the button takes no hits; a press on it is the button's.
  GameObject& label = w->create("label", &btn);
  label.size = {1, 0.5f};
  tap(px(0, 0));
  EXPECT_EQ(calls, (std::vector<std::string>{"room.Hit sel=playButton", "room.Say x"}));
  EXPECT_EQ(es().selectedName(), "playButton");
  EXPECT_EQ(es().selectedObject(), &btn);

  // Press on the button, release elsewhere (and the other way round): no click.
  calls.clear();
  // A click needs press and release on the same control. The first pair leaves the button
  // selected; the press on empty ground in the second pair is what clears it.
  press(px(0, 0)), release(px(5, 3));
  press(px(5, 3)), release(px(0, 0));
  EXPECT_TRUE(calls.empty());
  // Pressing something that is not a control drops the selection.
  EXPECT_EQ(es().selectedName(), "");
}

TEST_F(UiEvents, NonInteractableButtonTakesTheHitButCallsNothing) {
  GameObject& room = w->create("room");
  room.id = "room";
  room.add<Recorder>();
  // A working button under the disabled one: if the hit fell through, "room.Say under" would
  // appear in the log.
  GameObject& under = pic("under", {0, 0}, {3, 3});
  button(under, json::array({{{"target", "room"}, {"op", "Say"}, {"arg", "under"}}}));
  GameObject& top = pic("top", {0, 0}, {2, 2});
  Button& b = button(top, json::array({{{"target", "room"}, {"op", "Say"}, {"arg", "top"}}}));
  b.setInteractable(false);
  tap(px(0, 0));
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(es().selectedObject(), nullptr);
  EXPECT_FALSE(b.pressed());
  // The binding made while the button was off is still in place, so switching it on is enough for
  // the next tap.
  b.setInteractable(true);
  tap(px(0, 0));
  EXPECT_EQ(calls, std::vector<std::string>{"room.Say top"});
}

TEST_F(UiEvents, DragsReachTheDragTargetAndCancelTheClick) {
  struct Case {
    const char* what;
    // The limit is inclusive: an offset of 10 is still a click and 11 is a drag. The begin carries
    // the position where the limit was crossed, 720 + 11 = 731, and the first drag follows in the
    // same frame.
    std::vector<float> moves;  // x offsets in pixels from the press, one frame each
    std::vector<std::string> expected;
  };
  // Pressed at (720, 360); the figure's parent carries two draggers and a button.
  std::vector<Case> cases = {
      {"a small wobble is a click", {5, 10}, {"room.Say click"}},
      {"beyond 10 px it is a drag",
       {11, 20},
       {"d1.begin 731,360", "d2.begin 731,360", "d1.drag 731,360", "d2.drag 731,360", "d1.drag 740,360",
        "d2.drag 740,360", "d1.end 740,360", "d2.end 740,360"}},
      {"a drag that comes back still ends without a click",
       {30, 0},
       {"d1.begin 750,360", "d2.begin 750,360", "d1.drag 750,360", "d2.drag 750,360", "d1.drag 720,360",
        "d2.drag 720,360", "d1.end 720,360", "d2.end 720,360"}},
  };
  for (auto& c : cases) {
    SetUp();
    GameObject& room = w->create("room");
    room.id = "room";
    room.add<Recorder>();
    GameObject& character = pic("character", {0, 0}, {3, 3});
    // With the parent's own image out of the way, the press lands on the child "figure" and has to
    // climb to the parent to find the draggers and the button.
    character.get<Image>()->setRaycastTarget(false);
    button(character, json::array({{{"target", "room"}, {"op", "Say"}, {"arg", "click"}}}));
    character.add<Dragger>().label = "d1";
    Dragger& off = character.add<Dragger>();
    // Placed between d1 and d2 and refusing drags: the expected lists hold no "off." line, and d2
    // after it is still reached.
    off.label = "off", off.takes = false;
    character.add<Dragger>().label = "d2";
    pic("figure", {0, 0}, {1, 2}, &character);
    press({720, 360});
    for (float dx : c.moves) move({720 + dx, 360});
    // Released where the last move left the pointer, so the end adds no movement of its own.
    release(w->input().pointer);
    EXPECT_EQ(calls, c.expected) << c.what;
  }
}

// Forgiving fingers: fingers go through Fingers (as the window's touches do). Two buttons,
// "left" at world (-4, 0) and "right" at (4, 0), 2 x 2 units (144 px); a dragger "kid" at
// (0, 2). Each case plays finger steps and lists what was called.
TEST_F(UiEvents, ARestingFingerNeverBlocksTheTappingOne) {
  struct Step {
    char op;  // 'd' down, 'm' move, 'u' up, 'f' frames (n = count)
    int finger;
    Vec2 at;
    // Frames run after every operation, not only after 'f', so a down, move or up is seen by one
    // frame before the next step.
    int n = 1;
  };
  struct Case {
    const char* what;
    std::vector<Step> steps;
    std::vector<std::string> expected;
  };
  // In pixels these are left (432, 360), right (1008, 360), kid (720, 216) and floor (720, 576).
  // Nothing is placed at the floor point, so a finger there rests on no control.
  const Vec2 left = px(-4, 0), right = px(4, 0), kid = px(0, 2), floor = px(0, -3);
  auto off = [](Vec2 p, float dx) { return Vec2{p.x + dx, p.y}; };
  // A button reaches 72 pixels from its centre. The slip goes from 68 to 76 pixels out, 4 past the
  // edge but only 8 in all, and still counts as a tap. In the broken-off drag the end stays at
  // 760, where the finger was when the second one landed; its later lift at 800 adds nothing.
  std::vector<Case> cases = {
      {"a hand resting on the floor, the other taps",
       {{'d', 1, floor}, {'d', 2, right}, {'u', 2, right}, {'u', 1, floor}},
       {"room.Say right"}},
      {"a hand resting on one button, the other taps another",
       {{'d', 1, left}, {'f', 0, {}, 30}, {'d', 2, right}, {'u', 2, right}, {'u', 1, left}},
       {"room.Say right"}},
      {"the resting finger moving afterwards is not followed",
       {{'d', 1, kid}, {'d', 2, right}, {'m', 1, off(kid, 60)}, {'u', 2, right}, {'u', 1, off(kid, 60)}},
       {"room.Say right"}},
      {"a drag under way is let go where it is when another finger lands",
       {{'d', 1, kid}, {'m', 1, off(kid, 40)}, {'d', 2, left}, {'u', 1, off(kid, 80)}, {'u', 2, left}},
       {"d.begin 760,216", "d.drag 760,216", "d.end 760,216", "room.Say left"}},
      {"a press held for two seconds is still a tap",
       {{'d', 1, left}, {'f', 0, {}, 120}, {'u', 1, left}},
       {"room.Say left"}},
      {"a slip of a few pixels off the edge is still a tap",
       {{'d', 1, off(right, -68)}, {'m', 1, off(right, -76)}, {'u', 1, off(right, -76)}},
       {"room.Say right"}},
      {"a slip of a few pixels on something draggable is a tap, not a drag",
       {{'d', 1, kid}, {'m', 1, off(kid, 6)}, {'u', 1, off(kid, 6)}},
       {"room.Say kid"}},
      {"sliding well off a control is no tap",
       {{'d', 1, right}, {'m', 1, off(right, -200)}, {'u', 1, off(right, -200)}},
       {}},
  };
  for (auto& c : cases) {
    SetUp();
    GameObject& room = w->create("room");
    room.id = "room";
    room.add<Recorder>();
    for (const char* n : {"left", "right"})
      button(pic(n, {n[0] == 'l' ? -4.f : 4.f, 0}, {2, 2}),
             json::array({{{"target", "room"}, {"op", "Say"}, {"arg", n}}}));
    GameObject& k = pic("kid", {0, 2}, {2, 2});
    button(k, json::array({{{"target", "room"}, {"op", "Say"}, {"arg", "kid"}}}));
    k.add<Dragger>();
    // New for each case, so no finger is still held from the one before.
    Fingers fingers;
    for (const Step& st : c.steps) {
      // A down gives a result that can be applied at once, while a move or up may give none, as
      // for a finger that is not followed. The input is then left as it was, but the frames below
      // still run.
      if (st.op == 'd') fingers.down(st.finger, st.at).applyTo(w->input());
      if (st.op == 'm')
        if (auto s = fingers.move(st.finger, st.at)) s->applyTo(w->input());
      if (st.op == 'u')
        if (auto s = fingers.up(st.finger, st.at)) s->applyTo(w->input());
      for (int i = 0; i < st.n; ++i) w->step();
    }
    EXPECT_EQ(calls, c.expected) << c.what;
    // With all fingers lifted no drag may be left open, also where a second finger cut it short.
    EXPECT_FALSE(es().dragging()) << c.what;
  }
}

TEST_F(UiEvents, OverlaysGetFirstRefusal) {
  GameObject& room = w->create("room");
  room.id = "room";
  room.add<Recorder>();
  button(pic("btn", {0, 0}, {2, 2}), json::array({{{"target", "room"}, {"op", "Hit"}}}));
  // low starts out declining and high taking, so the first tap ends at high. Once high declines,
  // the same tap passes both and reaches the button.
  TakeAll low, high;
  high.rank = 5;
  low.take = false;
  w->addOverlay(&high);
  w->addOverlay(&low);
  tap(px(0, 0));
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(high.presses, 1);
  EXPECT_EQ(low.presses, 0);  // asked after the higher one, which took it
  high.take = false;
  tap(px(0, 0));
  EXPECT_EQ(calls.size(), 1u);
  EXPECT_EQ(low.presses, 1);
  // The world holds the addresses of these two locals and outlives the test body, so they are
  // taken out before they go.
  w->removeOverlay(&low);
  w->removeOverlay(&high);
}

TEST_F(UiEvents, SceneDataBindsOperationsWithTheirArguments) {
  // Loading binds the buttons by itself: no bindInScene call follows, and the tap already works.
  w->addSceneFromFile(fixture("buttons.json"));
  GameObject* btn = w->find("tapButton (1)");
  ASSERT_NE(btn, nullptr);
  EXPECT_EQ(btn->req<Button>().bindingCount(), 3u);
  tap(px(0, 0));
  EXPECT_EQ(calls, (std::vector<std::string>{"room.Hit sel=tapButton (1)", "room.Say SchoolCorridorScene",
                                             "room.Add 2.500000"}));
}

// The load has to fail as a whole, and its message has to lead to the mistake: the file, the
// object and the operation's name. The text is checked, so a plain EXPECT_THROW would not do.
TEST_F(UiEvents, SceneDataWithAnUnknownOperationDoesNotLoad) {
  try {
    w->addSceneFromFile(fixture("bad_binding.json"));
    ADD_FAILURE() << "loaded";
  } catch (const DataError& e) {
    std::string what = e.what();
    for (const char* m : {"bad_binding.json", "\"doorButton\"", "\"onfuncbtn\""})
      EXPECT_NE(what.find(m), std::string::npos) << what << " lacks " << m;
  }
}

TEST_F(UiEvents, BadBindingsAreDataErrorsNamingWhatIsWrong) {
  GameObject& room = w->create("room");
  room.id = "room";
  room.add<Recorder>();
  struct Case {
    json binding;
    std::vector<std::string> mentions;
  };
  // One mistake per case: unknown operation, unknown target, absent component, missing argument,
  // wrong argument type, surplus argument, no target. The index in onClick[0] is the binding's
  // place in the list, here the only one.
  std::vector<Case> cases = {
      {{{"target", "room"}, {"op", "Missing"}}, {"\"Missing\"", "\"room\"", "onClick[0]"}},
      {{{"target", "nowhere"}, {"op", "Hit"}}, {"\"nowhere\"", "\"Hit\""}},
      {{{"target", "room"}, {"component", "Image"}, {"op", "Hit"}}, {"no component Image", "\"Hit\""}},
      {{{"target", "room"}, {"op", "Say"}}, {"\"Say\"", "needs an \"arg\""}},
      {{{"target", "room"}, {"op", "Say"}, {"arg", 3}}, {"\"Say\"", "takes a text"}},
      {{{"target", "room"}, {"op", "Hit"}, {"arg", "x"}}, {"\"Hit\"", "takes no argument"}},
      {{{"op", "Hit"}}, {"onClick[0]", "target"}},
  };
  for (auto& c : cases) {
    GameObject& btn = pic("btn", {0, 0}, {1, 1});
    Button& b = btn.add<Button>();
    b.setOnClick(json::array({c.binding}));
    try {
      // The mistakes are reported here, not by setOnClick, which stands outside the try block.
      b.bindInScene();
      ADD_FAILURE() << "no error for " << c.binding.dump();
    } catch (const DataError& e) {
      std::string what = e.what();
      EXPECT_NE(what.find("\"btn\""), std::string::npos) << what;
      for (auto& m : c.mentions) EXPECT_NE(what.find(m), std::string::npos) << what << " lacks " << m;
    }
    // The button is removed and a frame run before the next case creates another object with the
    // same name.
    w->destroy(btn);
    w->step();
  }
}

}  // namespace
