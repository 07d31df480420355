#include "engine/core/Prefs.h"

#include <sqlite3.h>

#include <cctype>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>

#include "engine/core/Log.h"

namespace eng {
namespace fs = std::filesystem;

struct Prefs::Db {
  sqlite3* db = nullptr;
  // Made by this run and not written to since: it holds nothing a lost write could take.
  bool holdsNothing = false;
  ~Db() {
    if (!db) return;
    // Then closing need not copy its journal into the file and wait for the disk twice on the
    // way out; the next start reads the journal as it is.
    if (holdsNothing) sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    sqlite3_close(db);
  }
};

namespace {

// Written into the header of every store this game makes: the mark that lets it tell its own
// damaged store (which it may move aside) from somebody else's file (which it must not touch).
constexpr uint32_t kAppId = 0x4C536368;  // "LSch"

enum class Opened { Ok, Damaged, Foreign, Failed };

struct OpenResult {
  Opened how = Opened::Failed;
  std::string why;
  bool ours = false;   // the file carries our mark or our exact layout
  bool fresh = false;  // it was empty and is now made
};

bool damagedCode(int rc) {
  rc &= 0xff;
  return rc == SQLITE_CORRUPT || rc == SQLITE_NOTADB;
}

// The header of a SQLite file made by this game, read without SQLite (it may be too damaged).
bool markedAsOurs(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  unsigned char h[100];
  if (!in.read(reinterpret_cast<char*>(h), sizeof h)) return false;
  if (std::memcmp(h, "SQLite format 3", 16) != 0) return false;
  uint32_t id = (uint32_t{h[68]} << 24) | (uint32_t{h[69]} << 16) | (uint32_t{h[70]} << 8) | h[71];
  return id == kAppId;
}

// Runs a query whose rows go to `row`; returns the SQLite result code.
template <class F>
int query(sqlite3* db, const char* sql, F&& row) {
  sqlite3_stmt* st = nullptr;
  int rc = sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
  if (rc != SQLITE_OK) return rc;
  while ((rc = sqlite3_step(st)) == SQLITE_ROW) row(st);
  sqlite3_finalize(st);
  return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

std::string text(sqlite3_stmt* st, int col) {
  const unsigned char* t = sqlite3_column_text(st, col);
  return t ? reinterpret_cast<const char*>(t) : "";
}

// "file:" URI of a path that SQLite reads as never changing: no journal files are needed, so
// a store in a folder that cannot be written can still be read.
std::string immutableUri(const std::string& path) {
  std::string uri = "file:";
  for (unsigned char c : fs::absolute(path).string()) {
    if (std::isalnum(c) || std::strchr("/-._~", c)) {
      uri += static_cast<char>(c);
    } else {
      const char* hex = "0123456789ABCDEF";
      uri += '%';
      uri += hex[c >> 4];
      uri += hex[c & 15];
    }
  }
  return uri + "?immutable=1";
}

// Opens a store and decides whether it is ours, new, damaged or another program's. Nothing is
// changed in the file until it is known to be ours or new. readOnly: open it only to read.
OpenResult openStore(const std::string& path, sqlite3** out, bool readOnly = false) {
  OpenResult r;
  sqlite3* db = nullptr;
  auto fail = [&](Opened how, std::string why) {
    r.how = how;
    r.why = std::move(why);
    sqlite3_close(db);
    return r;
  };
  int rc = readOnly ? sqlite3_open_v2(immutableUri(path).c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr)
                    : sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  if (rc != SQLITE_OK) return fail(Opened::Failed, db ? sqlite3_errmsg(db) : "cannot open");
  sqlite3_busy_timeout(db, 2000);
  auto failWith = [&](int rc) { return fail(damagedCode(rc) ? Opened::Damaged : Opened::Failed, sqlite3_errmsg(db)); };

  uint32_t appId = 0;
  rc = query(db, "PRAGMA application_id;",
             [&](sqlite3_stmt* st) { appId = static_cast<uint32_t>(sqlite3_column_int64(st, 0)); });
  if (rc != SQLITE_OK) return failWith(rc);
  std::set<std::string> objects;
  rc = query(db, "SELECT type || ' ' || name FROM sqlite_master;",
             [&](sqlite3_stmt* st) { objects.insert(text(st, 0)); });
  if (rc != SQLITE_OK) return failWith(rc);
  std::string columns;
  if (objects.count("table prefs")) {
    rc = query(db, "PRAGMA table_info(prefs);", [&](sqlite3_stmt* st) {
      columns += text(st, 1) + " " + text(st, 2) + " " + text(st, 3) + " " + text(st, 5) + ";";
    });
    if (rc != SQLITE_OK) return failWith(rc);
  }
  const bool fresh = objects.empty();
  const bool ourLayout = objects == std::set<std::string>{"table prefs", "index sqlite_autoindex_prefs_1"} &&
                         columns == "key TEXT 1 1;value INTEGER 1 0;";
  // Stores made before the mark existed have our exact layout and no application id.
  r.ours = appId == kAppId || (appId == 0 && ourLayout);
  if (!r.ours && !(appId == 0 && fresh))
    return fail(Opened::Foreign,
                appId != 0 ? "it belongs to another program" : "its tables are not a preference store's");
  if (r.ours && !fresh && !ourLayout) return fail(Opened::Damaged, "its table is not the one this game made");

  // A quick check catches a damaged file.
  std::string check;
  rc = query(db, "PRAGMA quick_check;", [&](sqlite3_stmt* st) {
    if (check.empty()) check = text(st, 0);
  });
  if (rc != SQLITE_OK) return failWith(rc);
  if (check != "ok") return fail(Opened::Damaged, "integrity check: " + check);

  std::string journal;
  rc = query(db, "PRAGMA journal_mode;", [&](sqlite3_stmt* st) { journal = text(st, 0); });
  if (rc != SQLITE_OK) return failWith(rc);
  // A store this game made and marked needs nothing written to open it: writing the same
  // header again would wait for the disk before the first frame.
  const bool ready = appId == kAppId && !fresh && journal == "wal";
  if (ready) {
    rc = sqlite3_exec(db, "PRAGMA synchronous=FULL;", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) return failWith(rc);
  } else if (!sqlite3_db_readonly(db, "main")) {
    // A fresh store holds nothing yet that a lost write could take: it is made in one
    // transaction without waiting for the disk (seven waits before the first frame otherwise).
    // The first preference written waits for all of it under the full setting.
    std::string setup = std::string(fresh ? "PRAGMA synchronous=OFF;" : "PRAGMA synchronous=FULL;") +
                        "PRAGMA journal_mode=WAL;"
                        "BEGIN IMMEDIATE;"
                        "CREATE TABLE IF NOT EXISTS prefs(key TEXT PRIMARY KEY NOT NULL, value INTEGER NOT NULL);"
                        "PRAGMA application_id=" +
                        std::to_string(kAppId) +
                        ";"
                        "COMMIT;"
                        "PRAGMA synchronous=FULL;";
    char* err = nullptr;
    rc = sqlite3_exec(db, setup.c_str(), nullptr, nullptr, &err);
    if (rc != SQLITE_OK) {
      std::string e = err ? err : sqlite3_errmsg(db);
      sqlite3_free(err);
      return fail(damagedCode(rc) ? Opened::Damaged : Opened::Failed, e);
    }
  }
  r.how = Opened::Ok;
  r.fresh = fresh && !sqlite3_db_readonly(db, "main");
  *out = db;
  return r;
}

// What can still be read of a damaged store of ours: the rows a table scan reaches, then each
// row on its own by its rowid, so one damaged page costs only the rows kept on it.
struct Salvaged {
  std::map<std::string, int> values;
  long lost = 0;  // rows the store still counts but that could not be read; -1: not known
};

Salvaged salvage(const std::string& path) {
  Salvaged out;
  sqlite3* db = nullptr;
  // Only read: the damaged file is kept as it is for a grown-up to look at. A plain open
  // reads the write-ahead log too; the immutable one is for a folder that cannot be written.
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    sqlite3_close(db);
    db = nullptr;
    if (sqlite3_open_v2(immutableUri(path).c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) !=
        SQLITE_OK) {
      sqlite3_close(db);
      return out;
    }
  }
  std::map<sqlite3_int64, std::pair<std::string, int>> rows;
  auto keep = [&](sqlite3_stmt* st) {
    if (sqlite3_column_type(st, 1) != SQLITE_TEXT || sqlite3_column_type(st, 2) != SQLITE_INTEGER) return;
    std::string key = text(st, 1);
    if (!key.empty()) rows[sqlite3_column_int64(st, 0)] = {key, sqlite3_column_int(st, 2)};
  };
  const bool scanned = query(db, "SELECT rowid, key, value FROM prefs;", keep) == SQLITE_OK;
  sqlite3_int64 last = 0;
  bool lastKnown = query(db, "SELECT max(rowid) FROM prefs;",
                         [&](sqlite3_stmt* st) { last = sqlite3_column_int64(st, 0); }) == SQLITE_OK;
  if (!rows.empty()) last = std::max(last, rows.rbegin()->first);
  if (!lastKnown) last += 4096;  // the table's last page is gone: look a little past what was read
  last = std::min<sqlite3_int64>(last, 1 << 20);
  sqlite3_stmt* one = nullptr;
  if (sqlite3_prepare_v2(db, "SELECT rowid, key, value FROM prefs WHERE rowid=?1;", -1, &one, nullptr) == SQLITE_OK) {
    for (sqlite3_int64 id = 1; id <= last; ++id) {
      if (rows.count(id)) continue;
      sqlite3_reset(one);
      sqlite3_bind_int64(one, 1, id);
      int rc = sqlite3_step(one);
      if (rc == SQLITE_ROW)
        keep(one);
      else if (rc != SQLITE_DONE && lastKnown)
        ++out.lost;
    }
  }
  sqlite3_finalize(one);
  sqlite3_close(db);
  if (!scanned && !lastKnown) out.lost = -1;  // neither the rows nor their count could be read
  for (auto& [id, kv] : rows) out.values[kv.first] = kv.second;
  return out;
}

// Writes salvaged values into a fresh store in one transaction; false when it could not.
bool restore(sqlite3* db, const std::map<std::string, int>& values) {
  if (values.empty()) return true;
  if (sqlite3_exec(db, "BEGIN;", nullptr, nullptr, nullptr) != SQLITE_OK) return false;
  sqlite3_stmt* st = nullptr;
  bool ok =
      sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO prefs(key, value) VALUES(?1, ?2);", -1, &st, nullptr) == SQLITE_OK;
  for (auto it = values.begin(); ok && it != values.end(); ++it) {
    sqlite3_reset(st);
    sqlite3_bind_text(st, 1, it->first.c_str(), static_cast<int>(it->first.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int(st, 2, it->second);
    ok = sqlite3_step(st) == SQLITE_DONE;
  }
  sqlite3_finalize(st);
  if (!ok || sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr) != SQLITE_OK) {
    sqlite3_exec(db, "ROLLBACK;", nullptr, nullptr, nullptr);
    return false;
  }
  return true;
}

// The next free "<path>.brokenN" name.
std::string asideName(const std::string& path) {
  std::error_code ec;
  std::string aside = path + ".broken";
  for (int i = 1; fs::exists(aside, ec) || fs::exists(aside + "-wal", ec); ++i)
    aside = path + ".broken" + std::to_string(i);
  return aside;
}

}  // namespace

void Prefs::giveUp(const std::string& what) {
  db_.reset();
  problem_ = "preference store " + path_ + ": " + what + "; the preferences are kept in memory and will not be saved";
  log::error(problem_);
}

Prefs::Prefs(const std::string& path) : path_(path) {
  if (!path.empty()) open();
}

void Prefs::open() {
  const std::string& path = path_;
  std::error_code ec;
  fs::path p(path);
  fs::file_status status = fs::status(p, ec);
  if (fs::exists(status) && !fs::is_regular_file(status)) {
    giveUp(std::string(fs::is_directory(status) ? "it is a folder" : "it is not a file") + ", left untouched");
    return;
  }
  if (!fs::exists(status) && p.has_parent_path()) fs::create_directories(p.parent_path(), ec);
  db_ = std::make_unique<Db>();
  OpenResult r = openStore(path, &db_->db);
  if (r.how == Opened::Damaged && !r.ours && markedAsOurs(path)) r.ours = true;
  switch (r.how) {
    case Opened::Ok:
      db_->holdsNothing = r.fresh;
      if (sqlite3_db_readonly(db_->db, "main")) {
        problem_ = "preference store " + path_ +
                   " is read-only; its values are read, changes are kept in memory "
                   "and will not be saved";
        log::error(problem_);
      }
      return;
    case Opened::Failed: {
      // A store that cannot be written may still be read, so the game starts with its values.
      if (!fs::exists(status) || openStore(path, &db_->db, true).how != Opened::Ok)
        return giveUp("could not be opened (" + r.why + ")");
      problem_ = "preference store " + path_ + " could not be opened for writing (" + r.why +
                 "); its values are read, changes are kept in memory and will not be saved";
      log::error(problem_);
      return;
    }
    case Opened::Foreign:
      return giveUp("the file is not a preference store of this game (" + r.why + "), left untouched");
    case Opened::Damaged:
      break;
  }
  if (!r.ours) return giveUp("the file is damaged or not a preference store (" + r.why + "), left untouched");

  // Our own store is damaged: keep it for a grown-up to look at and start afresh beside it,
  // with every value that can still be read. The journal files go with it, so the new store
  // does not replay them.
  db_.reset();
  Salvaged saved = salvage(path);
  db_ = std::make_unique<Db>();
  std::string aside = asideName(path);
  fs::rename(p, aside, ec);
  if (ec)
    return giveUp("it is damaged (" + r.why + ") and could not be moved aside (" + ec.message() + "), left as it was");
  for (const char* suffix : {"-wal", "-shm"}) {
    if (!fs::exists(path + suffix, ec)) continue;
    fs::rename(path + suffix, aside + suffix, ec);
    if (ec)
      return giveUp("it is damaged (" + r.why + "); moved it to " + aside + " but could not move its " + suffix +
                    " file (" + ec.message() + ")");
  }
  setAside_ = aside;
  const std::string damage = r.why;
  r = openStore(path, &db_->db);
  // The new store takes what was saved of the old one: that is made to last when closed.
  db_->holdsNothing = r.fresh && saved.values.empty();
  if (r.how != Opened::Ok)
    return giveUp("it was damaged (" + damage + ") and moved to " + aside + "; a new store could not be made (" +
                  r.why + ")");
  std::string kept = std::to_string(saved.values.size()) + (saved.values.size() == 1 ? " value" : " values");
  if (!restore(db_->db, saved.values)) {
    memory_ = saved.values;  // read, but not written: kept for the run at least
    lost_ += static_cast<long>(saved.values.size());
    kept += " read but not saved";
  }
  problem_ =
      "preference store " + path + " was damaged (" + damage + "); moved it to " + aside +
      " and started a new one with the " + kept + " that could still be read (" +
      (saved.lost < 0 ? std::string("how many were lost cannot be told") : std::to_string(saved.lost) + " lost") + ")";
  log::error(problem_);
}

Prefs::~Prefs() = default;

int Prefs::getInt(const std::string& key, int fallback) const {
  auto it = memory_.find(key);
  if (it != memory_.end()) return it->second;
  if (!db_ || removed_.count(key)) return fallback;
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
  if (memory_.count(key)) return true;
  if (!db_ || removed_.count(key)) return false;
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
  if (path_.empty()) {
    memory_[key] = value;
    if (onWrite) onWrite(key, value);
    return;
  }
  std::string why = "the store could not be opened";
  if (db_) {
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v2(db_->db,
                                "INSERT INTO prefs(key, value) VALUES(?1, ?2) "
                                "ON CONFLICT(key) DO UPDATE SET value=excluded.value;",
                                -1, &st, nullptr);
    if (rc == SQLITE_OK) {
      sqlite3_bind_text(st, 1, key.c_str(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
      sqlite3_bind_int(st, 2, value);
      rc = sqlite3_step(st);
    }
    sqlite3_finalize(st);
    if (rc == SQLITE_DONE) {
      db_->holdsNothing = false;
      memory_.erase(key);
      removed_.erase(key);
      if (onWrite) onWrite(key, value);
      return;
    }
    why = sqlite3_errmsg(db_->db);
  }
  memory_[key] = value;
  ++lost_;
  log::error("preference store " + path_ + ": could not save \"" + key + "\" = " + std::to_string(value) + " (" + why +
             "); kept in memory for this run");
}

void Prefs::remove(const std::string& key) {
  if (path_.empty()) {
    if (memory_.erase(key) && onRemove) onRemove(key);
    return;
  }
  memory_.erase(key);
  std::string why = "the store could not be opened";
  if (db_) {
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v2(db_->db, "DELETE FROM prefs WHERE key=?1;", -1, &st, nullptr);
    if (rc == SQLITE_OK) {
      sqlite3_bind_text(st, 1, key.c_str(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
      rc = sqlite3_step(st);
    }
    sqlite3_finalize(st);
    if (rc == SQLITE_DONE) {
      db_->holdsNothing = false;
      removed_.erase(key);
      if (onRemove) onRemove(key);
      return;
    }
    why = sqlite3_errmsg(db_->db);
    removed_[key] = true;
  }
  ++lost_;
  log::error("preference store " + path_ + ": could not remove \"" + key + "\" (" + why +
             "); it is forgotten for this run only");
}

std::map<std::string, int> Prefs::all() const {
  std::map<std::string, int> out;
  if (db_) {
    query(db_->db, "SELECT key, value FROM prefs ORDER BY key;", [&](sqlite3_stmt* st) {
      std::string k = text(st, 0);
      if (!removed_.count(k)) out[k] = sqlite3_column_int(st, 1);
    });
  }
  for (auto& [k, v] : memory_) out[k] = v;
  return out;
}

std::string Prefs::defaultPath() {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  fs::path base;
  if (xdg && *xdg)
    base = xdg;
  else if (const char* home = std::getenv("HOME"))
    base = fs::path(home) / ".local" / "share";
  else
    base = ".";
  return (base / "little-school" / "prefs.sqlite").string();
}

}  // namespace eng
