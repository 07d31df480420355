// The preference store of the browser build: the same integers by key, kept in the page's
// localStorage as one JSON object under the store's name (the path the program was given).
// Each write stores the whole object at once, so a reload right after it finds it; unlike a
// database synced to IndexedDB later, nothing waits to be written. Under node there is no
// storage and the values live in memory for the run. A browser that blocks the storage, or
// whose storage is full, is logged once and reported through problem() and lostWrites(), so
// the grown-ups can see why nothing is remembered; the game plays on from memory.
//
// A stored text that is not such an object is kept under "<name>.broken" for a grown-up to
// look at, reported, and replaced by an empty store; it is never silently wiped.
#ifdef __EMSCRIPTEN__
#include <emscripten.h>

#include <cstdlib>
#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/core/Prefs.h"

namespace eng {

namespace {

// clang-format off
// 1 when the page has storage that takes a write, 0 when the browser blocks it, 2 when it is
// full, 3 where there is no browser (node).
EM_JS(int, ls_storage_state, (), {
  if (typeof window === "undefined") return 3;
  var s;
  try { s = window.localStorage; } catch (e) { return 0; }
  if (!s) return 0;
  try {
    s.setItem("little-school.probe", "1");
    s.removeItem("little-school.probe");
    return 1;
  } catch (e) {
    return (e && (e.name === "QuotaExceededError" || e.code === 22)) ? 2 : 0;
  }
});
// The stored text (malloc'd, the caller frees it), or null when there is none.
EM_JS(char*, ls_storage_get, (const char* key), {
  try {
    var v = localStorage.getItem(UTF8ToString(key));
    if (v === null) return 0;
    var n = lengthBytesUTF8(v) + 1;
    var p = _malloc(n);
    stringToUTF8(v, p, n);
    return p;
  } catch (e) { return 0; }
});
EM_JS(int, ls_storage_set, (const char* key, const char* value), {
  try { localStorage.setItem(UTF8ToString(key), UTF8ToString(value)); return 1; } catch (e) { return 0; }
});
EM_JS(int, ls_storage_has, (const char* key), {
  try { return localStorage.getItem(UTF8ToString(key)) !== null ? 1 : 0; } catch (e) { return 0; }
});
// clang-format on

bool readStore(const std::string& text, std::map<std::string, int>& out) {
  auto j = nlohmann::json::parse(text, nullptr, false);
  if (!j.is_object()) return false;
  std::map<std::string, int> values;
  for (auto& [k, v] : j.items()) {
    if (!v.is_number_integer()) return false;
    values[k] = v.get<int>();
  }
  out = std::move(values);
  return true;
}

}  // namespace

struct Prefs::Db {
  std::string key;  // the localStorage item
};

Prefs::Prefs(const std::string& path) : path_(path) {
  if (path.empty()) return;
  int state = ls_storage_state();
  if (state == 3) return;
  if (state == 0) {
    problem_ =
        "preference store " + path + ": the browser blocks this page's storage, so nothing is kept after this visit";
    log::error(problem_);
    return;
  }
  if (state == 2) {
    // What is stored still reads; new writes may be refused (counted in setInt).
    problem_ = "preference store " + path + ": the browser's storage is full, so changes may not be kept";
    log::error(problem_);
  }
  db_ = std::make_unique<Db>();
  db_->key = path;
  char* raw = ls_storage_get(path.c_str());
  if (!raw) return;  // a new store
  std::string text(raw);
  std::free(raw);
  if (readStore(text, memory_)) return;
  std::string aside = path + ".broken";
  for (int i = 1; ls_storage_has(aside.c_str()); ++i) aside = path + ".broken" + std::to_string(i);
  if (!ls_storage_set(aside.c_str(), text.c_str())) aside = "(nowhere: the storage refused it)";
  setAside_ = aside;
  log::error("preference store " + path + " could not be read (not an object of whole numbers); moved it to " + aside +
             " and started a new one");
  ls_storage_set(path.c_str(), "{}");
}

Prefs::~Prefs() = default;

int Prefs::getInt(const std::string& key, int fallback) const {
  auto it = memory_.find(key);
  return it == memory_.end() ? fallback : it->second;
}

bool Prefs::hasKey(const std::string& key) const { return memory_.count(key) != 0; }

void Prefs::setInt(const std::string& key, int value) {
  memory_[key] = value;
  if (db_) {
    nlohmann::json j(memory_);
    if (!ls_storage_set(db_->key.c_str(), j.dump().c_str())) {
      // Kept in memory for the visit; said once (or not at all when opening already said
      // the storage is full), not on every move of a child.
      if (lost_++ == 0 && problem_.empty()) {
        std::string why = "preference store " + path_ + ": could not write \"" + key +
                          "\": the browser refused the storage (full or blocked); changes are kept for this visit only";
        problem_ = why;
        log::error(why);
      }
      return;
    }
  }
  if (onWrite) onWrite(key, value);
}

void Prefs::remove(const std::string& key) {
  if (!memory_.erase(key)) return;
  if (db_) {
    nlohmann::json j(memory_);
    if (!ls_storage_set(db_->key.c_str(), j.dump().c_str()))
      log::error("preference store " + path_ + ": could not remove \"" + key + "\": the browser refused the storage");
  }
  if (onRemove) onRemove(key);
}

std::map<std::string, int> Prefs::all() const { return memory_; }

std::string Prefs::defaultPath() { return "little-school.prefs"; }

}  // namespace eng
#endif
