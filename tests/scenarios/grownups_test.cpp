// The grown-ups' side, played through the input path from the real scene files: no consent
// question for a child, the form behind the grown-ups' check, no ad at all once the ads are
// removed, the grown-ups' corner and its settings across a restart, and the texts in the
// family's language.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>

#include "engine/core/Messages.h"
#include "engine/core/Prefs.h"
#include "engine/media/AudioSource.h"
#include "engine/services/Ads.h"
#include "engine/services/Consent.h"
#include "engine/services/ParentalGate.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "game/actors/CostumeController.h"
#include "play.h"

namespace {

namespace fs = std::filesystem;
using play::json;
using Lines = std::vector<std::string>;

struct TempPrefs {
  std::string path;
  explicit TempPrefs(const std::string& name)
      : path((fs::temp_directory_path() / ("ls-grownups-" + name + "-" + std::to_string(::getpid()) + ".sqlite"))
                 .string()) {
    fs::remove(path);
  }
  ~TempPrefs() { fs::remove_all(path); }
};

// The device the real program simulates: a test device in the European Economic Area.
const app::Session::Setup kInTheArea = [](eng::World& w) {
  eng::consent::consentService(w).settings().simulatorIsTestDevice = true;
};

std::string at(eng::Vec2 p) {
  return std::to_string(static_cast<int>(p.x)) + " " + std::to_string(static_cast<int>(p.y));
}

// Types the number the grown-ups' check shows, key by key.
void passCheck(play::Game& g) {
  eng::ParentalGate& gate = eng::parentalGate(g.world());
  ASSERT_TRUE(gate.showing());
  for (char c : gate.number()) g.run("tap " + at(gate.key(c - '0')->centre()));
  ASSERT_FALSE(gate.showing());
}

// From a fresh menu into the grown-ups' corner, as a grown-up goes.
void openCorner(play::Game& g) {
  g.run({"wait 2.5", "tap grownUpsButton"});
  if (eng::parentalGate(g.world()).enabled()) passCheck(g);
  g.run("frames 2");
  ASSERT_TRUE(g.obj("GrownUpsCorner").activeInHierarchy());
}

std::string shown(play::Game& g, const std::string& name) { return g.comp<eng::Text>(name).text(); }

// Every text the overlays draw this frame.
Lines drawnTexts(play::Game& g) {
  std::vector<eng::DrawCmd> draws;
  for (auto* o : g.world().overlays()) o->draw(draws);
  Lines out;
  for (auto& d : draws)
    if (d.kind == eng::DrawCmd::Kind::Text) out.push_back(d.text);
  return out;
}

bool has(const Lines& l, const std::string& s) { return std::find(l.begin(), l.end(), s) != l.end(); }

// ---- Consent --------------------------------------------------------------------------------

TEST(GrownUpsConsent, AFreshStoreInTheAreaAsksAChildNothing) {
  play::Game g("", 5, LS_SOURCE_DATA_DIR, kInTheArea);
  g.run("wait 3");
  auto& consent = eng::consent::consentService(g.world());
  EXPECT_FALSE(consent.dialogShowing());
  EXPECT_FALSE(eng::parentalGate(g.world()).showing());
  EXPECT_EQ(consent.status(), eng::consent::ConsentStatus::NotRequired);
  json updated;
  for (auto& e : g.take())
    if (e["event"] == "consent" && e["what"] == "updated") updated = e;
  EXPECT_EQ(updated.value("status", ""), "notRequired");
  g.run({"tap playButton", "frames 2"});
  EXPECT_EQ(g.scene(), "outdoorScene") << "nothing covers the menu";
}

// "Ask again" in the corner sends the request without the under-age tag: the form comes only
// after the check, and a child who cannot pass it leaves the answer that protects them.
TEST(GrownUpsConsent, AskingAgainShowsTheFormOnlyBehindTheCheck) {
  struct Case {
    const char* name;
    bool pass;          // the check is passed (else closed)
    const char* reply;  // then the form's answer: "yes", "no"
    int stored;
  };
  const Case cases[] = {
      {"a child closes the check", false, nullptr, 2},
      {"a grown-up passes it and says yes", true, "yes", 1},
      {"a grown-up passes it and says no", true, "no", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    play::Game g("", 5, LS_SOURCE_DATA_DIR, kInTheArea);
    openCorner(g);
    auto& consent = eng::consent::consentService(g.world());
    auto& gate = eng::parentalGate(g.world());
    g.run({"tap consentButton", "wait 1"});
    EXPECT_FALSE(consent.dialogShowing()) << "no form before the check";
    ASSERT_TRUE(gate.showing());
    g.run("tap 60 660");  // a stray tap on the card answers nothing
    EXPECT_TRUE(gate.showing());
    EXPECT_FALSE(consent.dialogShowing());
    if (!c.pass) {
      g.run("tap " + at(gate.closeControl()->centre()));
    } else {
      passCheck(g);
      ASSERT_TRUE(consent.dialogShowing());
      // The two answers are equals: the same size, the same colour, the same type.
      auto yes = consent.yesButton(), no = consent.noButton();
      ASSERT_TRUE(yes && no);
      EXPECT_EQ(yes->w, no->w);
      EXPECT_EQ(yes->h, no->h);
      std::vector<eng::DrawCmd> draws;
      for (auto* o : g.world().overlays()) o->draw(draws);
      std::vector<const eng::DrawCmd*> answerPics, answerTexts;
      for (auto& d : draws) {
        bool onYes = d.x == yes->x && d.y == yes->y, onNo = d.x == no->x && d.y == no->y;
        if (!onYes && !onNo) continue;
        (d.kind == eng::DrawCmd::Kind::Text ? answerTexts : answerPics).push_back(&d);
      }
      ASSERT_EQ(answerPics.size(), 2u);
      ASSERT_EQ(answerTexts.size(), 2u);
      EXPECT_EQ(answerPics[0]->color.r, answerPics[1]->color.r);
      EXPECT_EQ(answerPics[0]->color.g, answerPics[1]->color.g);
      EXPECT_EQ(answerPics[0]->color.b, answerPics[1]->color.b);
      EXPECT_EQ(answerTexts[0]->textSize, answerTexts[1]->textSize);
      EXPECT_EQ(answerTexts[0]->color.r, answerTexts[1]->color.r);
      g.run("tap " + at((std::string(c.reply) == "yes" ? *yes : *no).centre()));
    }
    g.run("wait 1");
    EXPECT_FALSE(consent.dialogShowing());
    EXPECT_FALSE(gate.showing());
    EXPECT_EQ(consent.storedAnswer(), c.stored);
    EXPECT_TRUE(g.obj("GrownUpsCorner").activeInHierarchy()) << "the corner is still open";
  }
}

// ---- No ads ---------------------------------------------------------------------------------

TEST(GrownUpsNoAds, RemoveAdsShowsNoAdOfAnyFormatAndTheUnicornIsAPlainToy) {
  TempPrefs prefs("removeads");
  eng::Prefs(prefs.path).setInt("RemoveAds", 1);
  play::Game g("", 5, LS_SOURCE_DATA_DIR, {}, prefs.path);
  auto& net = eng::ads::network(g.world());
  g.run({"wait 3", "back", "wait 2"});  // the quit card, which brings the large banner
  ASSERT_TRUE(g.obj("QuitGame").activeInHierarchy());
  EXPECT_TRUE(net.visibleBanners().empty()) << "no large banner beside the quit card";
  g.run({"tap noButton", "tap playButton", "frames 2", "tap Button", "wait 0.6", "tap enterButton", "wait 2"});
  ASSERT_EQ(g.scene(), "SchoolCorridorScene");
  EXPECT_TRUE(net.visibleBanners().empty());
  // The rewarded unicorn needs no video: its badge is gone and the toy answers.
  EXPECT_FALSE(g.obj("unicornVideoBadge").activeInHierarchy());
  EXPECT_TRUE(g.comp<eng::Button>("bonusUnicorn").enabled());
  g.take();
  g.run({"tap bonusUnicorn", "frames 2"});
  Lines anims = g.field("anim", "state");
  EXPECT_TRUE(has(anims, "hop"));
  // Long enough for the pacer, then through the loading overlay: still no interstitial.
  g.run({"wait 31", "tap officeCloseDoor", "frames 1", "tap officeButton", "wait 3"});
  EXPECT_FALSE(net.fullScreenShowing());
  auto events = g.take();
  for (auto& e : events) {
    if (e["event"] != "ad") continue;
    EXPECT_NE(e.value("what", ""), "show") << e.dump();
    EXPECT_NE(e.value("what", ""), "shown") << e.dump();
    EXPECT_NE(e.value("format", ""), "banner") << e.dump();
  }
  EXPECT_FALSE(g.world().prefs().hasKey("unicornVideoBadge")) << "nothing stored: the toy follows the setting";
}

// ---- The corner -----------------------------------------------------------------------------

TEST(GrownUpsCorner, ItOpensOnlyBehindTheCheck) {
  play::Game g;
  g.run({"wait 2.5", "tap grownUpsButton", "frames 2"});
  auto& gate = eng::parentalGate(g.world());
  ASSERT_TRUE(gate.showing());
  g.run("tap " + at(gate.key((gate.number()[0] - '0' + 1) % 10)->centre()));  // a wrong digit
  g.run("frames 2");
  EXPECT_FALSE(gate.showing());
  EXPECT_FALSE(g.obj("GrownUpsCorner").activeInHierarchy());
  g.run("tap grownUpsButton");
  passCheck(g);
  g.run("frames 1");
  EXPECT_TRUE(g.obj("GrownUpsCorner").activeInHierarchy());
  g.run({"tap cornerCloseButton", "frames 1"});
  EXPECT_FALSE(g.obj("GrownUpsCorner").activeInHierarchy());
  // The back key over the corner closes it; only then does it bring the quit card.
  g.run("tap grownUpsButton");
  passCheck(g);
  g.run({"frames 1", "back", "frames 1"});
  EXPECT_FALSE(g.obj("GrownUpsCorner").activeInHierarchy());
  EXPECT_FALSE(g.obj("QuitGame").activeInHierarchy());
  g.run({"back", "frames 1"});
  EXPECT_TRUE(g.obj("QuitGame").activeInHierarchy());
}

// Each setting changes what it should, and a new run of the game finds it as it was left.
TEST(GrownUpsCorner, EverySettingChangesWhatItShouldAndSurvivesARestart) {
  TempPrefs prefs("settings");
  float sceneMusic = 0, sceneEffects = 0;
  {
    play::Game g("", 5, LS_SOURCE_DATA_DIR, {}, prefs.path);
    sceneMusic = g.comp<eng::AudioSource>("BackgroundMusic").volume();
    sceneEffects = g.comp<eng::AudioSource>("SoundManager").volume();
    ASSERT_GT(sceneMusic, 0.f);
    openCorner(g);
    EXPECT_EQ(shown(g, "musicValue"), "on");
    EXPECT_EQ(shown(g, "effectsValue"), "100 %");
    EXPECT_EQ(shown(g, "gateValue"), "on");
    g.take();
    g.run({"tap musicButton", "tap effectsDownButton", "tap effectsDownButton", "tap gateButton", "frames 1"});
    EXPECT_EQ(g.comp<eng::AudioSource>("BackgroundMusic").volume(), 0.f) << "the music is off";
    EXPECT_FLOAT_EQ(g.comp<eng::AudioSource>("SoundManager").volume(), sceneEffects * 0.5f);
    EXPECT_EQ(shown(g, "musicValue"), "off");
    EXPECT_EQ(shown(g, "effectsValue"), "50 %");
    EXPECT_EQ(shown(g, "gateValue"), "off");
    EXPECT_EQ(g.sounds(), (Lines{"play", "play"})) << "each volume step plays a sample";
    EXPECT_FALSE(eng::parentalGate(g.world()).enabled());
  }
  {
    play::Game g("", 5, LS_SOURCE_DATA_DIR, {}, prefs.path);
    g.run("wait 1");
    EXPECT_EQ(g.comp<eng::AudioSource>("BackgroundMusic").volume(), 0.f);
    EXPECT_FLOAT_EQ(g.comp<eng::AudioSource>("SoundManager").volume(), sceneEffects * 0.5f);
    g.run({"wait 2", "tap rateUsButton", "frames 1"});
    EXPECT_FALSE(eng::parentalGate(g.world()).showing()) << "the check stays off";
    openCorner(g);  // at once: the check is off
    EXPECT_EQ(shown(g, "musicValue"), "off");
    EXPECT_EQ(shown(g, "effectsValue"), "50 %");
    // Back to the defaults: the scene's own volumes again.
    g.run({"tap musicButton", "tap effectsUpButton", "tap effectsUpButton", "tap effectsUpButton", "tap gateButton"});
    EXPECT_FLOAT_EQ(g.comp<eng::AudioSource>("BackgroundMusic").volume(), sceneMusic);
    EXPECT_FLOAT_EQ(g.comp<eng::AudioSource>("SoundManager").volume(), sceneEffects);
    EXPECT_EQ(shown(g, "effectsValue"), "100 %") << "never past the full volume";
    EXPECT_TRUE(eng::parentalGate(g.world()).enabled());
  }
}

// "Start the school afresh" asks once more, then forgets the play (places, postures,
// rewards, costumes) and keeps the family's settings and the consent answer.
TEST(GrownUpsCorner, StartingAfreshAsksAgainThenClearsThePlayAndKeepsTheSettings) {
  TempPrefs prefs("afresh");
  {
    eng::Prefs p(prefs.path);
    p.setInt("CharacterObject (1)/corridor", 3);
    p.setInt("CharacterObject (2)/classroom", 5);
    p.setInt("unicornVideoBadge", 1);
    p.setInt(eng::consent::ConsentService::kAnswerKey, 2);
    p.setInt("MusicOff", 1);
    p.setInt("EffectsVolume", 75);
    p.setInt("RemoveAds", 1);
  }
  play::Game g("", 5, LS_SOURCE_DATA_DIR, {}, prefs.path);
  openCorner(g);
  auto costumes = game::CostumeController::instance.get();
  ASSERT_TRUE(costumes);
  costumes->wears(2) = true;  // as the wardrobe leaves it
  costumes->costumeOf(2) = 4;
  g.run({"tap afreshButton", "frames 1"});
  ASSERT_TRUE(g.obj("afreshConfirm").activeInHierarchy());
  g.run({"tap afreshNoButton", "frames 1"});
  EXPECT_FALSE(g.obj("afreshConfirm").activeInHierarchy());
  EXPECT_EQ(g.pref("CharacterObject (1)/corridor"), 3) << "kept everything";
  g.run({"tap afreshButton", "frames 1", "tap afreshYesButton", "frames 3"});
  std::map<std::string, int> left = g.world().prefs().all();
  EXPECT_EQ(
      left,
      (std::map<std::string, int>{
          {eng::consent::ConsentService::kAnswerKey, 2}, {"EffectsVolume", 75}, {"MusicOff", 1}, {"RemoveAds", 1}}));
  EXPECT_EQ(g.scene(), "MainScene");
  EXPECT_FALSE(g.obj("GrownUpsCorner").activeInHierarchy()) << "a fresh menu";
  g.run("wait 2.5");
  auto fresh = game::CostumeController::instance.get();
  ASSERT_TRUE(fresh);
  EXPECT_FALSE(fresh->wears(2)) << "the costumes went with the old menu";
  EXPECT_EQ(fresh->costumeOf(2), 0);
  g.run({"tap playButton", "frames 2"});
  EXPECT_EQ(g.scene(), "outdoorScene") << "and the game plays on";
  play::Game again("", 5, LS_SOURCE_DATA_DIR, {}, prefs.path);
  EXPECT_FALSE(again.world().prefs().hasKey("CharacterObject (1)/corridor")) << "durably";
}

// A store that cannot be written: the corner says so, and the game plays on.
TEST(GrownUpsCorner, AStoreThatCannotSaveIsNoticed) {
  // A folder where the store should be: nothing can be written there (as root too).
  TempPrefs prefs("unwritable");
  fs::create_directories(prefs.path);
  struct Case {
    const char* name;
    std::string path;
    bool notice;
  };
  const Case cases[] = {{"a store that saves", "", false}, {"a store that cannot be written", prefs.path, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    play::Game g("", 5, LS_SOURCE_DATA_DIR, {}, c.path);
    openCorner(g);
    EXPECT_EQ(g.obj("storageNotice").activeInHierarchy(), c.notice);
    g.run({"tap musicButton", "frames 1"});
    EXPECT_EQ(g.comp<eng::AudioSource>("BackgroundMusic").volume(), 0.f) << "the setting holds for the run";
    EXPECT_EQ(g.obj("storageNotice").activeInHierarchy(), c.notice);
  }
}

// ---- Languages ------------------------------------------------------------------------------

const char* const kLanguages[] = {"en", "de", "fr", "es", "pt"};

std::string localeDir() { return std::string(LS_BINARY_DIR) + "/locale"; }

// The template's messages, as "context\x04id" where they have a context.
std::set<std::string> templateMessages() {
  std::ifstream in(std::string(LS_SOURCE_DATA_DIR) + "/po/little-school.pot");
  std::set<std::string> out;
  std::string line, ctx;
  std::regex quoted(R"re(^(msgctxt|msgid) "(.*)"$)re");
  std::smatch m;
  while (std::getline(in, line)) {
    if (!std::regex_match(line, m, quoted)) continue;
    std::string text = std::regex_replace(m[2].str(), std::regex(R"(\\")"), "\"");
    if (m[1] == "msgctxt")
      ctx = text;
    else if (!text.empty()) {
      out.insert(ctx.empty() ? text : ctx + '\x04' + text);
      ctx.clear();
    }
  }
  return out;
}

TEST(GrownUpsLanguages, EveryLanguageHasEveryMessage) {
  auto messages = templateMessages();
  ASSERT_GT(messages.size(), 10u);
  for (const char* lang : kLanguages) {
    SCOPED_TRACE(lang);
    auto cat = eng::MessageCatalog::read(localeDir() + "/" + lang + "/LC_MESSAGES/little-school.mo");
    for (auto& id : messages) EXPECT_TRUE(cat.entries().count(id)) << "missing: " << id;
    for (auto& [id, str] : cat.entries()) EXPECT_TRUE(messages.count(id)) << "not in the template: " << id;
  }
}

// Whatever the code asks to translate, and every text of the scene files a grown-up reads, is
// a message of the template (else it would stay English in every language).
TEST(GrownUpsLanguages, EveryTextOfTheCodeAndTheScenesIsAMessage) {
  auto messages = templateMessages();
  std::set<std::string> used;
  std::regex call(R"re(\btr\((?:"([^"]*)",\s*)?"([^"]*)"\))re");
  for (const char* dir : {"engine", "game", "app"})
    for (auto& f : fs::recursive_directory_iterator(std::string(LS_SOURCE_DATA_DIR) + "/" + dir)) {
      if (f.path().extension() != ".cpp") continue;
      std::ifstream in(f.path());
      std::string src((std::istreambuf_iterator<char>(in)), {});
      for (std::sregex_iterator it(src.begin(), src.end(), call), end; it != end; ++it)
        used.insert((*it)[1].length() ? (*it)[1].str() + '\x04' + (*it)[2].str() : (*it)[2].str());
    }
  // Texts of the scenes that are the same in every language: the school's name, the board's
  // letters and sums, and "Ad" on the rewarded video's badge, as on every ad of the network.
  const std::set<std::string> same = {"Little School",          "LITTLE SCHOOL", "A b c", "A  B  C  D  E  F  G",
                                      "A  B  C  D  E  F  G  H", "1 + 2 = 3",     "Ad"};
  std::function<void(const json&)> texts = [&](const json& j) {
    if (j.is_object()) {
      if (j.value("type", "") == "Text" && j.contains("text") && j["text"].is_string()) {
        std::string t = j["text"];
        if (std::regex_search(t, std::regex("[A-Za-z]{2}")) && t.find('$') == std::string::npos && !same.count(t))
          used.insert(t);
      }
      if (j.contains("title") && j["title"].is_string()) used.insert(j["title"].get<std::string>());
      for (auto& [k, v] : j.items()) texts(v);
    } else if (j.is_array()) {
      for (auto& v : j) texts(v);
    }
  };
  for (auto& f : fs::recursive_directory_iterator(std::string(LS_SOURCE_DATA_DIR) + "/scenes"))
    if (f.path().extension() == ".json") texts(json::parse(std::ifstream(f.path())));
  // The loading overlay's captions come from its code.
  for (const char* caption : {"Loading...", "Downloading...", "Please wait..."}) used.insert(caption);
  ASSERT_GT(used.size(), 10u);
  for (auto& t : used) EXPECT_TRUE(messages.count(t)) << "not a message: \"" << t << "\"";
}

TEST(GrownUpsLanguages, TheLocaleChoosesTheLanguageAndEnglishIsTheFallback) {
  struct Case {
    const char* lcAll;
    const char* lcMessages;
    const char* lang;
    const char* expected;
  };
  const Case cases[] = {
      {nullptr, nullptr, "de_DE.UTF-8", "de"}, {nullptr, "fr_FR.UTF-8", "de_DE.UTF-8", "fr"},
      {"es_ES.UTF-8", "fr_FR", "de_DE", "es"}, {nullptr, nullptr, "pt_BR.UTF-8", "pt"},
      {nullptr, nullptr, "C.UTF-8", "en"},     {nullptr, nullptr, "nl_NL.UTF-8", "en"},
      {nullptr, nullptr, nullptr, "en"},       {"", "", "de_AT", "de"},
  };
  auto put = [](const char* name, const char* v) { v ? setenv(name, v, 1) : unsetenv(name); };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("LANG=") + (c.lang ? c.lang : "(unset)"));
    put("LC_ALL", c.lcAll);
    put("LC_MESSAGES", c.lcMessages);
    put("LANG", c.lang);
    play::Game g("", 5, LS_SOURCE_DATA_DIR, {}, "", "");
    EXPECT_EQ(eng::language(g.world()), c.expected);
  }
  unsetenv("LC_ALL");
  unsetenv("LC_MESSAGES");
  unsetenv("LANG");
}

// With LANG=de_DE.UTF-8 the grown-ups' check speaks German, number words included, and the
// room signs and the corner follow.
TEST(GrownUpsLanguages, AGermanDesktopShowsTheGermanCheck) {
  setenv("LANG", "de_DE.UTF-8", 1);
  unsetenv("LC_ALL");
  unsetenv("LC_MESSAGES");
  play::Game g("", 5, LS_SOURCE_DATA_DIR, {}, "", "");
  unsetenv("LANG");
  g.run({"wait 2.5", "tap rateUsButton", "frames 1"});
  auto& gate = eng::parentalGate(g.world());
  ASSERT_TRUE(gate.showing());
  Lines drawn = drawnTexts(g);
  EXPECT_TRUE(has(drawn, "Für Erwachsene"));
  EXPECT_TRUE(has(drawn, "Um das Spiel zu verlassen, geben Sie diese Zahl in Ziffern ein:"));
  const char* const words[] = {"null", "eins", "zwei", "drei", "vier", "fünf", "sechs", "sieben", "acht", "neun"};
  std::string expected;
  for (char c : gate.number()) expected += (expected.empty() ? "" : ", ") + std::string(words[c - '0']);
  EXPECT_EQ(gate.numberInWords(), expected);
  EXPECT_TRUE(has(drawn, expected));
  passCheck(g);  // the same digits, whatever the language
  g.run({"tap grownUpsButton"});
  passCheck(g);
  g.run("frames 1");
  EXPECT_EQ(shown(g, "cornerTitle"), "Ecke für Erwachsene");
  EXPECT_EQ(shown(g, "musicValue"), "an");
  g.run({"tap cornerCloseButton", "tap playButton", "frames 2", "tap Button", "wait 0.6", "tap enterButton", "wait 1"});
  ASSERT_EQ(g.scene(), "SchoolCorridorScene");
  bool sign = false;
  g.world().forEachObject([&](eng::GameObject& o) {
    if (auto* t = o.get<eng::Text>(); t && t->written() == "Corridor") sign = t->text() == "Flur";
  });
  EXPECT_TRUE(sign) << "the room's sign";
}

TEST(GrownUpsLanguages, ADamagedCatalogueIsNamedAndTheTextsStayEnglish) {
  struct Case {
    const char* name;
    std::string bytes;
    const char* says;
  };
  std::string valid;
  {
    std::ifstream in(localeDir() + "/de/LC_MESSAGES/little-school.mo", std::ios::binary);
    valid.assign((std::istreambuf_iterator<char>(in)), {});
  }
  ASSERT_GT(valid.size(), 28u);
  std::string pastEnd = valid;
  pastEnd[12] = '\xff', pastEnd[13] = '\xff', pastEnd[14] = '\x00', pastEnd[15] = '\x00';
  const Case cases[] = {
      {"empty", "", "too short"},
      {"not a catalogue", std::string(64, 'x'), "no .mo magic number"},
      {"cut short", valid.substr(0, valid.size() / 2), "outside the file"},
      {"a table past the end", pastEnd, "past the end"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      eng::MessageCatalog::parse(c.bytes, "de.mo");
      ADD_FAILURE() << "read without complaint";
    } catch (const eng::DataError& e) {
      EXPECT_NE(std::string(e.what()).find("de.mo: "), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
    }
  }
  // In the game: the error names the file, and the game plays on in English.
  fs::path dir = fs::temp_directory_path() / ("ls-locale-" + std::to_string(::getpid()));
  fs::create_directories(dir / "de" / "LC_MESSAGES");
  std::ofstream(dir / "de" / "LC_MESSAGES" / "little-school.mo") << "broken";
  eng::World w(eng::WorldConfig{});
  std::vector<std::string> logged;
  int sink = eng::log::addSink([&](eng::log::Level l, const std::string& t) {
    if (l == eng::log::Level::Error) logged.push_back(t);
  });
  eng::useLanguage(w, dir.string(), "de");
  eng::log::removeSink(sink);
  EXPECT_EQ(eng::language(w), "en");
  ASSERT_EQ(logged.size(), 1u);
  EXPECT_NE(logged[0].find((dir / "de" / "LC_MESSAGES" / "little-school.mo").string()), std::string::npos);
  EXPECT_EQ(eng::tr("For grown-ups"), "For grown-ups");
  fs::remove_all(dir);
}

}  // namespace
