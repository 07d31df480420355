#pragma once
// The preference store: integers by string key, 0 when absent, kept across runs in SQLite.
// Every write is its own durable transaction. A store that cannot be opened or read is
// reported, set aside under another name and replaced; it is never silently wiped.
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace eng {

class Prefs {
 public:
  // An empty path keeps the values in memory only.
  explicit Prefs(const std::string& path = "");
  ~Prefs();
  Prefs(const Prefs&) = delete;
  Prefs& operator=(const Prefs&) = delete;

  int getInt(const std::string& key, int fallback = 0) const;
  void setInt(const std::string& key, int value);
  bool hasKey(const std::string& key) const;
  std::map<std::string, int> all() const;
  const std::string& path() const { return path_; }
  // Set when opening found a broken store and moved it aside (its new name).
  const std::string& setAside() const { return setAside_; }

  // Called after each write (the trace's "pref" event).
  std::function<void(const std::string&, int)> onWrite;

  // $XDG_DATA_HOME/little-school/prefs.sqlite, or ~/.local/share/little-school/prefs.sqlite.
  static std::string defaultPath();

 private:
  struct Db;
  std::unique_ptr<Db> db_;
  std::map<std::string, int> memory_;
  std::string path_;
  std::string setAside_;
};

}  // namespace eng
