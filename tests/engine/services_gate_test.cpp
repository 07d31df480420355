// The grown-up check before a link leaves the game: typing the number written in words
// passes and opens the link; a wrong digit, the close control or a second question refuses
// and opens nothing; the preference turns it off; a link the device refuses is never asked.
#include <gtest/gtest.h>

#include <functional>

#include "engine/core/Prefs.h"
#include "engine/services/ParentalGate.h"
#include "services_fixture.h"

namespace {

using eng::ParentalGate;

// Public members let the lambdas in the case table drive the gate through a GateTest reference.
class GateTest : public svc_test::ServicesWorld {
 public:
  ParentalGate& gate() { return eng::parentalGate(world); }
  // Each press must be taken by an overlay. Typing on after the gate has closed therefore fails
  // the test.
  void type(const std::string& digits) {
    for (char c : digits) ASSERT_TRUE(tap(gate().key(c - '0')->centre()));
  }
  // The gate's trace, as "what" words, and the links opened.
  std::vector<std::string> whats() { return trace.whats("gate"); }
  std::vector<std::string> urls() {
    std::vector<std::string> out;
    for (auto& [t, f] : trace.events)
      if (t == "url") out.push_back(f["url"]);
    return out;
  }
};

// The device has to accept this link, since a refused one never brings up the gate.
constexpr const char* kStore = "market://details?id=school.little";

TEST_F(GateTest, AGrownUpWhoTypesTheNumberPassesAndAnythingElseRefuses) {
  struct Case {
    const char* what;
    std::function<void(GateTest&)> answer;
    std::vector<std::string> gate;  // the gate's trace after the ask
    bool opened;
  };
  // Presses a single key, so the refusal must come with the first wrong digit and not after the
  // third. The modulo keeps it a digit: 9 becomes 0.
  auto wrongFirst = [](GateTest& t) {
    std::string n = t.gate().number();
    t.type(std::string(1, static_cast<char>('0' + (n[0] - '0' + 1) % 10)));
  };
  auto wrongLast = [](GateTest& t) {
    std::string n = t.gate().number();
    // Adding 5 modulo 10 always changes the digit: 7 becomes 2. The first two stay right, so the
    // gate must still be open for the third press.
    n[2] = static_cast<char>('0' + (n[2] - '0' + 5) % 10);
    t.type(n);
  };
  const Case cases[] = {
      {"the right digits", [](GateTest& t) { t.type(t.gate().number()); }, {"asked", "passed"}, true},
      {"a wrong first digit", wrongFirst, {"asked", "refused"}, false},
      {"two right digits and a wrong one", wrongLast, {"asked", "refused"}, false},
      {"the close control", [](GateTest& t) { t.tap(t.gate().closeControl()->centre()); }, {"asked", "refused"}, false},
      {"taps on the card beside the keys",
       [](GateTest& t) {
         // Both points lie on the card but on no key, so the gate neither counts a digit nor
         // closes.
         t.tap({320, 100}), t.tap({720, 360});
       },
       {"asked"},
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    trace.clear();
    world.step();  // each ask comes on a later frame, with a number of its own
    gate().openLink(kStore);
    ASSERT_TRUE(gate().showing());
    EXPECT_TRUE(urls().empty()) << "nothing leaves before the answer";
    c.answer(*this);
    EXPECT_EQ(whats(), c.gate);
    EXPECT_EQ(urls(), c.opened ? std::vector<std::string>{kStore} : std::vector<std::string>{});
    // A trace of one entry is "asked" alone: the question is still open. It is closed on the next
    // line, or the following row's ask would refuse it first and add an extra "refused" to that
    // row's trace.
    EXPECT_EQ(gate().showing(), c.gate.size() == 1);
    if (gate().showing()) tap(gate().closeControl()->centre());
    EXPECT_FALSE(tap({720, 360})) << "a closed gate takes no presses";
  }
}

TEST_F(GateTest, TheNumberIsWrittenInWordsAndTakesEveryPressWhileShown) {
  gate().ask("test", [] {});
  std::string n = gate().number();
  ASSERT_EQ(n.size(), 3u);
  EXPECT_NE(n[0], '0');
  static const char* const words[] = {"zero", "one", "two", "three", "four", "five", "six", "seven", "eight", "nine"};
  // The digits are spelled one by one, not as a whole number: 407 reads "four, zero, seven".
  EXPECT_EQ(gate().numberInWords(),
            std::string(words[n[0] - '0']) + ", " + words[n[1] - '0'] + ", " + words[n[2] - '0']);
  for (int d = 0; d <= 9; ++d) {
    EXPECT_GE(gate().key(d)->w, 80.f);
    EXPECT_GE(gate().key(d)->h, 80.f);
  }
  EXPECT_TRUE(tap({10, 10})) << "the dimmed screen around the card is the gate's too";
  EXPECT_TRUE(gate().showing());
}

// The gate holds one question at a time. The first is refused before the second is asked, and its
// action is dropped, so typing the number now shown runs the second action alone.
TEST_F(GateTest, ASecondQuestionRefusesTheFirst) {
  int first = 0, second = 0;
  gate().ask("first", [&] { ++first; });
  gate().ask("second", [&] { ++second; });
  EXPECT_EQ(whats(), (std::vector<std::string>{"asked", "refused", "asked"}));
  type(gate().number());
  EXPECT_EQ(first, 0);
  EXPECT_EQ(second, 1);
}

TEST_F(GateTest, ThePreferenceTurnsItOffAndBadLinksAreNeverAsked) {
  gate().openLink("file:///etc/passwd");
  EXPECT_FALSE(gate().showing()) << "a link the device refuses is refused at once";
  EXPECT_TRUE(urls().empty());
  // The key says "off", so 1 disables the gate and 0 enables it again. The change takes effect at
  // once in the running world.
  world.prefs().setInt(ParentalGate::kOffKey, 1);
  EXPECT_FALSE(gate().enabled());
  gate().openLink(kStore);
  EXPECT_FALSE(gate().showing());
  EXPECT_EQ(urls(), std::vector<std::string>{kStore});
  // Neither link was asked about: the first was refused by the device, the second opened directly.
  EXPECT_TRUE(whats().empty());
  world.prefs().setInt(ParentalGate::kOffKey, 0);
  EXPECT_TRUE(gate().enabled());
}

}  // namespace
