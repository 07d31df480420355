// The preference store of the browser build: the same integers by key, kept in the page's
// localStorage as one JSON object under the store's name (the path the program was given).
// Each write stores the whole object at once, so a reload right after it finds it; unlike a
// database synced to IndexedDB later, nothing waits to be written. Where there is no storage
// (node, a browser that refuses it) the values live in memory for the run.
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
// 1 when the page has storage, 0 when not (node, or blocked).
EM_JS(int, ls_storage_ok, (), {
  try { return (typeof localStorage !== "undefined" && localStorage !== null) ? 1 : 0; } catch (e) { return 0; }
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
  if (path.empty() || !ls_storage_ok()) return;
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
  log::error("preference store " + path + " could not be read (not an object of whole numbers); moved it to " +
             aside + " and started a new one");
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
    if (!ls_storage_set(db_->key.c_str(), j.dump().c_str()))
      log::error("preference store " + path_ + ": could not write \"" + key + "\": the browser refused the storage");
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
