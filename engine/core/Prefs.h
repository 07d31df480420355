#pragma once
// The preference store: integers by string key, 0 when absent, kept across runs in SQLite.
// Every write is its own durable transaction. The store only ever moves a file it made itself
// (marked with its own application id) and only when that file is damaged; anything else at
// the path (a folder, somebody's document, another program's database) is left untouched and
// the values are kept in memory for the run. A write that cannot be saved is logged as an
// error, kept in memory and counted, so a headless run can end with a failing status.
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace eng {

class Prefs {
 public:
  // An empty path keeps the values in memory only (nothing is lost: there is nothing to save).
  explicit Prefs(const std::string& path = "");
  ~Prefs();
  Prefs(const Prefs&) = delete;
  Prefs& operator=(const Prefs&) = delete;

  int getInt(const std::string& key, int fallback = 0) const;
  void setInt(const std::string& key, int value);
  bool hasKey(const std::string& key) const;
  // Forgets a key (it reads as absent again), durably like a write; a removal that cannot be
  // saved is logged, counted in lostWrites() and holds for the run.
  void remove(const std::string& key);
  std::map<std::string, int> all() const;
  const std::string& path() const { return path_; }
  // Set when opening found a damaged store of ours and moved it aside (its new name).
  const std::string& setAside() const { return setAside_; }
  // What went wrong opening the store (already logged); empty when it opened cleanly.
  const std::string& problem() const { return problem_; }
  // Writes that could not be saved (they are kept in memory for the run).
  long lostWrites() const { return lost_; }

  // Called after each saved write (the trace's "pref" event); never for a lost one.
  std::function<void(const std::string&, int)> onWrite;
  // Called after each saved removal.
  std::function<void(const std::string&)> onRemove;

  // $XDG_DATA_HOME/little-school/prefs.sqlite, or ~/.local/share/little-school/prefs.sqlite.
  static std::string defaultPath();

 private:
  void open();
  void giveUp(const std::string& what);

  struct Db;
  std::unique_ptr<Db> db_;
  // Without a store: every value. With one: the values written this run that it refused.
  std::map<std::string, int> memory_;
  // With a store: the keys whose removal it refused (they read as absent for the run).
  std::map<std::string, bool> removed_;
  std::string path_;
  std::string setAside_;
  std::string problem_;
  long lost_ = 0;
};

}  // namespace eng
