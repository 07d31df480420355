/*
 * Loads a gettext catalogue into a map and looks texts up in it for the current world. useLanguage
 * puts a Messages system into the world and fills it through MessageCatalog::read and parse; tr
 * then finds that system through World::current. Parsing throws DataError on a malformed file, and
 * useLanguage turns that into a log line, so a bad catalogue leaves the texts as written. The
 * context separator must be the same in the file's ids and in find, since both form one map key.
 */
#include "engine/core/Messages.h"

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>

#include "engine/core/Errors.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#ifdef __EMSCRIPTEN__
#include "engine/platform/Web.h"
#endif

namespace eng {

namespace {

constexpr uint32_t kMagic = 0x950412de;
constexpr char kContextEnd = '\x04';

// The world's chosen catalogue.
class Messages : public System {
 public:
  std::string language = "en";
  MessageCatalog catalog;
};

}  // namespace

MessageCatalog MessageCatalog::read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw DataError(path + ": cannot be read");
  std::ostringstream bytes;
  // An empty file leaves `bytes` empty, and parse then refuses it as too short.
  bytes << in.rdbuf();
  return parse(bytes.str(), path);
}

// The .mo layout: a header of 32-bit words (magic, revision, count, offset of the original
// strings' table, offset of the translations' table), each table `count` pairs of
// (length, offset); the strings themselves end in NUL.
MessageCatalog MessageCatalog::parse(const std::string& bytes, const std::string& where) {
  auto bad = [&](const std::string& what) { return DataError(where + ": " + what); };
  const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
  const size_t size = bytes.size();
  if (size < 20) throw bad("too short for a message catalogue");
  // Builds the number byte by byte, so the result does not depend on the machine's own byte order;
  // `swap` means the file is big-endian.
  auto word = [&](size_t at, bool swap) -> uint32_t {
    if (at + 4 > size) throw bad("a table runs past the end of the file (at byte " + std::to_string(at) + ")");
    uint32_t v = swap ? (uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 | b[at + 3])
                      : (uint32_t(b[at + 3]) << 24 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 1]) << 8 | b[at]);
    return v;
  };
  bool swap = false;
  if (word(0, false) != kMagic) {
    if (word(0, true) != kMagic) throw bad("not a message catalogue (no .mo magic number)");
    swap = true;
  }
  // The high half is the major revision, 0 or 1 here; the minor half is ignored.
  if ((word(4, swap) >> 16) > 1)
    throw bad("message catalogue revision " + std::to_string(word(4, swap) >> 16) + " is unknown");
  const uint32_t count = word(8, swap), originals = word(12, swap), translations = word(16, swap);
  // Each message needs 8 bytes in both tables, so a 160-byte file can hold at most 10. This stops
  // an absurd count before the loop starts.
  if (count > size / 16) throw bad("claims " + std::to_string(count) + " messages, more than the file holds");
  auto string = [&](uint32_t table, uint32_t i) {
    size_t entry = size_t(table) + size_t(i) * 8;
    uint32_t len = word(entry, swap), off = word(entry + 4, swap);
    // The length leaves out the closing NUL, which must lie inside the file too, hence >=. In 100
    // bytes, offset 90 with length 9 has its NUL at 99 and fits; length 10 does not.
    if (size_t(off) + len >= size || b[size_t(off) + len] != 0)
      throw bad("message " + std::to_string(i) + " lies outside the file or does not end");
    return bytes.substr(off, len);
  };
  MessageCatalog cat;
  for (uint32_t i = 0; i < count; ++i) {
    std::string id = string(originals, i), str = string(translations, i);
    // Plural forms are NUL-separated; the game has none, so the first form stands.
    id = id.substr(0, id.find('\0'));
    str = str.substr(0, str.find('\0'));
    if (id.empty()) continue;  // the header
    // An untranslated message is left out, so find gives nullptr and tr falls back to the msgid
    // instead of showing a blank.
    if (!str.empty()) cat.entries_[id] = str;
  }
  return cat;
}

// The pointer leads into the map and lasts only until the catalogue is replaced, as useLanguage
// does; tr copies the text at once.
const std::string* MessageCatalog::find(const std::string& context, const std::string& msgid) const {
  auto it = entries_.find(context.empty() ? msgid : context + kContextEnd + msgid);
  return it == entries_.end() ? nullptr : &it->second;
}

std::string languageOfLocale(const std::string& locale) {
  // Without a separator the whole string is kept. "C.UTF-8" is cut to "C" and so counts as no
  // language.
  std::string lang = locale.substr(0, locale.find_first_of("_-.@"));
  if (lang == "C" || lang == "POSIX") return "";
  for (char& c : lang) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  for (char c : lang)
    if (c < 'a' || c > 'z') return "";  // not a language code: nothing to look up
  return lang;
}

std::string languageFromEnvironment() {
#ifdef __EMSCRIPTEN__
  return languageOfLocale(web::language());  // the page has no environment of its own
#else
  // The first variable that is not empty decides, even when it names no language: LC_ALL=C with
  // LANG=de_DE gives "".
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"})
    if (const char* v = std::getenv(name); v && *v) return languageOfLocale(v);
  return "";
#endif
}

void useLanguage(World& world, const std::string& localeDir, const std::string& lang) {
  Messages* m = world.system<Messages>();
  if (!m) m = &world.addSystem(std::make_unique<Messages>());
  // Reset to English first, so each early return and a failed read leave no trace of an earlier
  // choice.
  m->language = "en";
  m->catalog = {};
  if (lang.empty() || lang == "en") return;
  std::string path = localeDir + "/" + lang + "/LC_MESSAGES/little-school.mo";
  if (!std::ifstream(path)) return;  // a language we do not have: English
  try {
    // Read before the name is set: if this throws, language() still answers "en".
    m->catalog = MessageCatalog::read(path);
    m->language = lang;
  } catch (const DataError& e) {
    log::error(std::string(e.what()) + "; the texts stay in English");
  }
}

std::string language(const World& world) {
  const Messages* m = world.system<Messages>();
  return m ? m->language : "en";
}

std::string tr(const std::string& context, const std::string& msgid) {
  World* w = World::current();
  // Works before any world or language exists: each missing step yields nullptr and the message
  // comes back unchanged.
  const Messages* m = w ? w->system<Messages>() : nullptr;
  const std::string* s = m ? m->catalog.find(context, msgid) : nullptr;
  return s ? *s : msgid;
}

std::string tr(const std::string& msgid) { return tr("", msgid); }

}  // namespace eng
