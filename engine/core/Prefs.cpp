#include "engine/core/Prefs.h"

#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>

#include "engine/core/Errors.h"
#include "engine/core/Log.h"

namespace eng {
namespace fs = std::filesystem;

struct Prefs::Db {
  sqlite3* db = nullptr;
  ~Db() {
    if (db) sqlite3_close(db);
  }
};

namespace {
// Opens and validates a store; returns an error text, empty on success.
std::string openStore(const std::string& path, sqlite3** out) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
    std::string e = db ? sqlite3_errmsg(db) : "cannot open";
    sqlite3_close(db);
    return e;
  }
  sqlite3_busy_timeout(db, 2000);
  const char* setup =
      "PRAGMA journal_mode=WAL;"
      "PRAGMA synchronous=FULL;"
      "CREATE TABLE IF NOT EXISTS prefs(key TEXT PRIMARY KEY NOT NULL, value INTEGER NOT NULL);";
  char* err = nullptr;
  if (sqlite3_exec(db, setup, nullptr, nullptr, &err) != SQLITE_OK) {
    std::string e = err ? err : "setup failed";
    sqlite3_free(err);
    sqlite3_close(db);
    return e;
  }
  // A quick check catches a file that is not a database or is damaged.
  sqlite3_stmt* st = nullptr;
  std::string result;
  if (sqlite3_prepare_v2(db, "PRAGMA quick_check;", -1, &st, nullptr) == SQLITE_OK &&
      sqlite3_step(st) == SQLITE_ROW) {
    const unsigned char* t = sqlite3_column_text(st, 0);
    result = t ? reinterpret_cast<const char*>(t) : "";
  } else {
    result = sqlite3_errmsg(db);
  }
  sqlite3_finalize(st);
  if (result != "ok") {
    sqlite3_close(db);
    return "integrity check: " + result;
  }
  *out = db;
  return "";
}
}  // namespace

Prefs::Prefs(const std::string& path) : path_(path) {
  if (path.empty()) return;
  std::error_code ec;
  fs::path p(path);
  if (p.has_parent_path()) fs::create_directories(p.parent_path(), ec);
  db_ = std::make_unique<Db>();
  std::string err = openStore(path, &db_->db);
  if (!err.empty()) {
    // Keep the broken file for a grown-up to look at; start afresh beside it.
    std::string aside = path + ".broken";
    for (int i = 1; fs::exists(aside); ++i) aside = path + ".broken" + std::to_string(i);
    fs::rename(p, aside, ec);
    for (const char* suffix : {"-wal", "-shm"}) fs::rename(path + suffix, aside + suffix, ec);
    setAside_ = aside;
    log::error("preference store " + path + " could not be read (" + err + "); moved it to " + aside +
               " and started a new one");
    err = openStore(path, &db_->db);
    if (!err.empty()) throw DataError("preference store " + path + ": " + err);
  }
}

Prefs::~Prefs() = default;

int Prefs::getInt(const std::string& key, int fallback) const {
  if (!db_) {
    auto it = memory_.find(key);
    return it == memory_.end() ? fallback : it->second;
  }
  sqlite3_stmt* st = nullptr;
  int value = fallback;
  if (sqlite3_prepare_v2(db_->db, "SELECT value FROM prefs WHERE key=?1;", -1, &st, nullptr) == SQLITE_OK) {
    sqlite3_bind_text(st, 1, key.c_str(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    if (sqlite3_step(st) == SQLITE_ROW) value = sqlite3_column_int(st, 0);
  }
  sqlite3_finalize(st);
  return value;
}

bool Prefs::hasKey(const std::string& key) const {
  if (!db_) return memory_.count(key) != 0;
  sqlite3_stmt* st = nullptr;
  bool found = false;
  if (sqlite3_prepare_v2(db_->db, "SELECT 1 FROM prefs WHERE key=?1;", -1, &st, nullptr) == SQLITE_OK) {
    sqlite3_bind_text(st, 1, key.c_str(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    found = sqlite3_step(st) == SQLITE_ROW;
  }
  sqlite3_finalize(st);
  return found;
}

void Prefs::setInt(const std::string& key, int value) {
  if (!db_) {
    memory_[key] = value;
  } else {
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v2(db_->db, "INSERT INTO prefs(key, value) VALUES(?1, ?2) "
                                         "ON CONFLICT(key) DO UPDATE SET value=excluded.value;",
                                -1, &st, nullptr);
    if (rc == SQLITE_OK) {
      sqlite3_bind_text(st, 1, key.c_str(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
      sqlite3_bind_int(st, 2, value);
      rc = sqlite3_step(st);
    }
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE) log::error("preference store " + path_ + ": could not write \"" + key + "\": " +
                                      sqlite3_errmsg(db_->db));
  }
  if (onWrite) onWrite(key, value);
}

std::map<std::string, int> Prefs::all() const {
  if (!db_) return memory_;
  std::map<std::string, int> out;
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db_->db, "SELECT key, value FROM prefs ORDER BY key;", -1, &st, nullptr) == SQLITE_OK) {
    while (sqlite3_step(st) == SQLITE_ROW)
      out[reinterpret_cast<const char*>(sqlite3_column_text(st, 0))] = sqlite3_column_int(st, 1);
  }
  sqlite3_finalize(st);
  return out;
}

std::string Prefs::defaultPath() {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  fs::path base;
  if (xdg && *xdg) base = xdg;
  else if (const char* home = std::getenv("HOME")) base = fs::path(home) / ".local" / "share";
  else base = ".";
  return (base / "little-school" / "prefs.sqlite").string();
}

}  // namespace eng
