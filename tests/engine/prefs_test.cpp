// The preference store: durable writes, kills mid-write, damaged stores of ours set aside, and
// everything else at the path left untouched with the writes kept in memory and counted.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <thread>

#include "engine/core/Log.h"
#include "engine/core/Prefs.h"

using namespace eng;
namespace fs = std::filesystem;

namespace {

// Gives each test an empty folder of its own, with the process id in its name so that runs side by
// side do not meet, and collects the Error lines logged meanwhile. Tests that expect a quiet store
// compare that list with an empty one.
struct PrefsTest : ::testing::Test {
  fs::path dir = fs::temp_directory_path() / ("ls-prefs-" + std::to_string(::getpid()));
  std::vector<std::string> errors;
  int sink = 0;
  void SetUp() override {
    fs::create_directories(dir);
    log::setEcho(false);
    // The sink holds a pointer to this fixture, so TearDown has to take it out before the fixture
    // is destroyed. Lines below Error level are dropped here.
    sink = log::addSink([this](log::Level l, const std::string& t) {
      if (l == log::Level::Error) errors.push_back(t);
    });
  }
  void TearDown() override {
    log::removeSink(sink);
    log::setEcho(true);
    // Covers the folder itself, not what lies in it: remove_all needs the right to list it and
    // delete its entries.
    fs::permissions(dir, fs::perms::all);
    fs::remove_all(dir);
  }
  std::string allErrors() const {
    std::string s;
    for (auto& e : errors) s += e + "\n";
    return s;
  }
};

// Binary mode keeps the bytes as they are on disk. A file that cannot be opened gives an empty
// string, the same as an empty file.
std::string readFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

// A failed ASSERT leaves only this function: the test is marked as failed, but its caller runs on.
void exec(const std::string& path, const char* sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
  sqlite3_close(db);
}

// Every file under dir with its bytes: what "left untouched" is checked against.
std::map<std::string, std::string> snapshot(const fs::path& dir) {
  std::map<std::string, std::string> out;
  // Goes into subfolders too. A folder gets a marker instead of bytes, so one that appears or
  // vanishes changes the map as well. Times and permissions are not part of the comparison.
  for (auto& e : fs::recursive_directory_iterator(dir))
    out[fs::relative(e.path(), dir).string()] = e.is_regular_file() ? readFile(e.path()) : "<folder>";
  return out;
}

TEST_F(PrefsTest, ValuesSurviveReopenAndAbsentKeysReadZero) {
  std::string path = (dir / "p.sqlite").string();
  {
    Prefs p(path);
    EXPECT_EQ(p.getInt("CharacterObject (1)/corridor"), 0);
    p.setInt("CharacterObject (1)/corridor", 31);
    // Pasted into SQL text, this key would end the string early. Reading it back as 5 below,
    // beside the other key, shows it was stored as plain data.
    p.setInt("it's \"quoted\"; DROP TABLE prefs;", 5);
    EXPECT_EQ(p.lostWrites(), 0);
  }
  Prefs again(path);
  EXPECT_EQ(again.getInt("CharacterObject (1)/corridor"), 31);
  EXPECT_EQ(again.getInt("it's \"quoted\"; DROP TABLE prefs;"), 5);
  EXPECT_EQ(again.all().size(), 2u);
  EXPECT_EQ(again.problem(), "");
  EXPECT_EQ(errors, std::vector<std::string>{});
}

// A removed key reads as absent again, in this run and the next; the others stay.
// Opening a store this game made writes nothing (the start would wait for the disk), and
// the store still takes writes that last.
TEST_F(PrefsTest, OpeningOurStoreWritesNothing) {
  std::string path = (dir / "o.sqlite").string();
  { Prefs(path).setInt("kept", 4); }
  auto bytes = [](const std::string& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
  };
  // Read after the first store has been closed by the end of its braces, so this is the file as a
  // finished run leaves it.
  const std::string before = bytes(path);
  {
    Prefs p(path);
    EXPECT_EQ(p.getInt("kept"), 4);
    EXPECT_EQ(bytes(path), before);
    std::error_code ec;
    // Pages written but not yet moved into the main file would sit in the -wal file, so unchanged
    // main bytes alone would not prove that nothing was written. A missing journal counts as size
    // 0.
    EXPECT_EQ(fs::exists(path + "-wal", ec) ? fs::file_size(path + "-wal") : 0u, 0u);
    p.setInt("later", 5);
  }
  EXPECT_EQ(Prefs(path).getInt("later"), 5);
  EXPECT_TRUE(errors.empty());
}

// A store made by a run that wrote nothing is left with its journal beside it (closing it does
// not wait for the disk); the next run opens it as ours, also when that journal was lost.
TEST_F(PrefsTest, AStoreMadeByARunThatWroteNothingOpensAsOursNextTime) {
  for (bool journalLost : {false, true}) {
    SCOPED_TRACE(journalLost ? "journal lost" : "journal kept");
    // Each round has its own file name, so the second does not open the store the first one made.
    std::string path = (dir / (journalLost ? "lost.sqlite" : "kept.sqlite")).string();
    { Prefs first(path); }
    if (journalLost) {
      // fs::remove just returns false when there is no such file, so this works whichever journal
      // files the first run left.
      fs::remove(path + "-wal");
      fs::remove(path + "-shm");
    }
    {
      Prefs next(path);
      EXPECT_TRUE(next.problem().empty()) << next.problem();
      EXPECT_EQ(next.getInt("later"), 0);
      next.setInt("later", 6);
    }
    EXPECT_EQ(Prefs(path).getInt("later"), 6);
    // The game's mark, in the file's own header once the written value has been made to last.
    std::ifstream in(path, std::ios::binary);
    // In SQLite's file format the application id takes bytes 68 to 71, so 72 bytes reach just past
    // it. The zeros stay where a shorter file has nothing to read, and the comparison then fails.
    std::string head(72, '\0');
    in.read(head.data(), 72);
    EXPECT_EQ(head.substr(68, 4), "LSch");
  }
  EXPECT_TRUE(errors.empty());
}

TEST_F(PrefsTest, ARemovedKeyIsForgottenDurably) {
  struct Case {
    const char* what;
    std::string path;
  };
  // An empty path gives a store without a file. It runs through the same steps, and its writes
  // must not count as lost either; only the reopening is skipped.
  const std::vector<Case> cases = {{"a store", (dir / "r.sqlite").string()}, {"in memory", ""}};
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Declared outside the braces because onRemove refers to it for as long as p lives.
    std::vector<std::string> removed;
    {
      Prefs p(c.path);
      p.onRemove = [&](const std::string& k) { removed.push_back(k); };
      p.setInt("CharacterObject (1)/corridor", 3);
      p.setInt("unicornVideoBadge", 1);
      p.remove("unicornVideoBadge");
      p.remove("never written");
      EXPECT_FALSE(p.hasKey("unicornVideoBadge"));
      // The fallback of -1 tells an absent key from one stored as 0.
      EXPECT_EQ(p.getInt("unicornVideoBadge", -1), -1);
      EXPECT_EQ(p.all(), (std::map<std::string, int>{{"CharacterObject (1)/corridor", 3}}));
      p.setInt("unicornVideoBadge", 1);  // and written again
      EXPECT_EQ(p.getInt("unicornVideoBadge"), 1);
      p.remove("unicornVideoBadge");
      EXPECT_EQ(p.lostWrites(), 0);
    }
    EXPECT_EQ(removed.front(), "unicornVideoBadge");
    // The key was removed, written again and removed again, hence 2. Whether removing the key that
    // was never written calls onRemove is left open: these two checks hold either way.
    EXPECT_EQ(std::count(removed.begin(), removed.end(), "unicornVideoBadge"), 2);
    if (!c.path.empty()) {
      Prefs again(c.path);
      EXPECT_FALSE(again.hasKey("unicornVideoBadge"));
      EXPECT_EQ(again.getInt("CharacterObject (1)/corridor"), 3);
    }
  }
  EXPECT_EQ(errors, std::vector<std::string>{});
}

TEST_F(PrefsTest, ACrashMidWriteLosesNothingWrittenBefore) {
  std::string path = (dir / "p.sqlite").string();
  { Prefs(path).setInt("kept", 3); }
  pid_t pid = fork();
  if (pid == 0) {
    // The child writes and dies without closing anything, mid-transaction.
    sqlite3* db;
    sqlite3_open(path.c_str(), &db);
    // There is no COMMIT, so the new row and the 99 belong to an unfinished transaction. The next
    // open has to drop both, which brings "kept" back to 3.
    sqlite3_exec(db, "BEGIN; INSERT INTO prefs VALUES('half', 1); UPDATE prefs SET value=99 WHERE key='kept';", nullptr,
                 nullptr, nullptr);
    // _exit skips destructors and exit handlers, so the connection is never closed and the child
    // does not run on into the rest of the tests.
    _exit(0);
  }
  int status;
  // The store is opened only once the child is gone, as its file locks end with it.
  waitpid(pid, &status, 0);
  Prefs p(path);
  EXPECT_EQ(p.getInt("kept"), 3);
  EXPECT_FALSE(p.hasKey("half"));
  // An unfinished transaction is not damage, so the store must stay where it is.
  EXPECT_TRUE(p.setAside().empty());
}

// A writer killed at random moments, again and again, while it stores one posture code after
// another: after every kill the store passes its integrity check and holds exactly the codes
// written so far, in order, at least all those the writer had seen saved. LS_PREFS_KILLS sets
// the number of kills.
TEST_F(PrefsTest, KillsWhileWritingLoseNothingAndNeverCorrupt) {
  const char* env = std::getenv("LS_PREFS_KILLS");
  // Unset, not a number, zero or negative all give 20 kills.
  const int kills = env && std::atoi(env) > 0 ? std::atoi(env) : 20;
  const std::string path = (dir / "p.sqlite").string();
  // The fixed seed repeats the same series of delays in every run, though where in its work each
  // one hits the writer still varies.
  std::mt19937 rng(27);
  long stored = 0;  // keys k0 .. k(stored-1)
  auto key = [](long i) { return "CharacterObject (" + std::to_string(i) + ")"; };
  for (int k = 0; k < kills; ++k) {
    SCOPED_TRACE("kill " + std::to_string(k));
    // Through this pipe the writer reports the index of each code after setInt has returned, which
    // tells the parent what must have survived the kill.
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      close(fds[0]);
      Prefs p(path);
      // The forked child has its own copy of stored and goes on at the first key not yet written.
      // The loop ends only by the kill, or by _exit(1) when a write is lost or cannot be reported.
      for (long i = stored;; ++i) {
        // The value follows from the index, so it can be checked without a list: key 8 must hold
        // 2.
        p.setInt(key(i), static_cast<int>(i % 6));
        if (p.lostWrites() || write(fds[1], &i, sizeof i) != sizeof i) _exit(1);
      }
    }
    // With the parent's write end left open, the read loop below would never see the end of the
    // pipe and would hang.
    close(fds[1]);
    // Anywhere from before the store is open to well into the writes.
    std::this_thread::sleep_for(std::chrono::microseconds(std::uniform_int_distribution<int>(0, 30000)(rng)));
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the writer stopped on its own: " << status;
    // Starting at stored - 1 covers a writer killed before its first report: everything from
    // earlier rounds must still be there. With stored at 40 and reports of 40, 41 and 42, acked
    // ends at 42 and at least 43 rows are required. There may be 44, if the kill fell between a
    // save and its report.
    long acked = stored - 1, i;
    while (read(fds[0], &i, sizeof i) == sizeof i) acked = i;
    close(fds[0]);

    // Looks through plain SQLite, not Prefs, so that setting aside or replacing a store cannot
    // hide damage. If the kill came before the table was made, the check still says "ok", the
    // SELECT does not prepare and there are 0 rows, which passes only while nothing has been
    // reported.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    std::string check;
    std::vector<std::pair<std::string, int>> rows;
    // The callback runs once for each result row and appends its text, so a single complaint makes
    // the result differ from "ok".
    sqlite3_exec(
        db, "PRAGMA integrity_check;",
        [](void* c, int, char** v, char**) {
          *static_cast<std::string*>(c) += v[0] ? v[0] : "";
          return 0;
        },
        &check, nullptr);
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT key, value FROM prefs;", -1, &st, nullptr) == SQLITE_OK)
      while (sqlite3_step(st) == SQLITE_ROW)
        rows.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), sqlite3_column_int(st, 1));
    // Must come before the close, because sqlite3_close refuses while a statement is open. A null
    // statement is allowed.
    sqlite3_finalize(st);
    sqlite3_close(db);
    ASSERT_EQ(check, "ok");
    std::map<std::string, int> have(rows.begin(), rows.end());
    long n = static_cast<long>(have.size());
    ASSERT_GE(n, acked + 1) << "a write the writer saw saved is gone";
    // There are n distinct keys and each of the first n indexes is found among them, so there is
    // neither a gap nor an extra key.
    for (long j = 0; j < n; ++j) {
      auto it = have.find(key(j));
      ASSERT_NE(it, have.end()) << "not a prefix: " << key(j) << " missing of " << n;
      ASSERT_EQ(it->second, j % 6);
    }
    // Counts the rows found, not the reports, so a code saved but not reported is not written
    // again in the next round.
    stored = n;
  }
  Prefs p(path);
  EXPECT_EQ(p.problem(), "");
  EXPECT_EQ(p.setAside(), "");
  // If every kill had come before the first write, the checks above would have passed without
  // proving anything.
  EXPECT_GT(stored, 0);
  std::printf("%d kills, %ld posture codes stored\n", kills, stored);
  RecordProperty("kills", kills);
  RecordProperty("writes", static_cast<int>(stored));
}

TEST_F(PrefsTest, ADamagedStoreOfOursIsSetAsideAndReplaced) {
  std::string path = (dir / "p.sqlite").string();
  {
    Prefs p(path);
    // The 500 extra characters in each key spread 30 rows over several pages, so there is
    // something to damage behind the first page.
    for (int i = 0; i < 30; ++i) p.setInt("key " + std::to_string(i) + std::string(500, 'x'), i);
  }
  // Scribble over the pages after the header page; the header keeps our mark.
  std::string bytes = readFile(path);
  ASSERT_GT(bytes.size(), 3 * 4096u);
  // Starting at 4096 spares the first page. The pattern opens each page with 0, since 4096 * 7 is
  // a multiple of 256, and 0 is not a valid type for a table or index page.
  for (size_t i = 4096; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7);
  { std::ofstream(path, std::ios::binary) << bytes; }
  Prefs p(path);
  ASSERT_NE(p.setAside(), "") << allErrors();
  // The file set aside must be the damaged one byte for byte, with no repair tried on it.
  EXPECT_EQ(readFile(p.setAside()), bytes);
  EXPECT_NE(p.problem().find("moved it to " + p.setAside()), std::string::npos) << p.problem();
  p.setInt("a", 1);
  EXPECT_EQ(p.lostWrites(), 0);
  // Opened while p is still open, so the value must already be saved and not merely held by p.
  EXPECT_EQ(Prefs(path).getInt("a"), 1);
}

TEST_F(PrefsTest, ADamagedStoreKeepsEveryValueThatCanStillBeRead) {
  std::string path = (dir / "p.sqlite").string();
  // Adding 1000 gives every number four digits, so all keys are 70 bytes long and sort in the
  // order of i.
  auto key = [](int i) { return "child " + std::to_string(1000 + i) + std::string(60, 'y'); };
  constexpr int kKeys = 300;
  {
    Prefs p(path);
    // i * 3 + 1 is never 0, so a stored value cannot be mistaken for the 0 an absent key reads as.
    for (int i = 0; i < kKeys; ++i) p.setInt(key(i), i * 3 + 1);
  }
  // Scribble over the one table page that holds the middle key's row (a leaf of the table,
  // type 13, not the index's); every other page stays as it was.
  std::string bytes = readFile(path);
  const size_t page = 4096;
  size_t hit = std::string::npos;
  // The key's text stands in the table and in the index, so every place is tried. Dividing and
  // multiplying by the page size gives the page's start: offset 20500 lies in page 5, which starts
  // at 20480. That byte is the page type. Page 0 is left out because it begins with the file
  // header.
  for (size_t at = bytes.find(key(150)); at != std::string::npos; at = bytes.find(key(150), at + 1))
    if (at / page > 0 && bytes[at / page * page] == 13) hit = at / page * page;
  ASSERT_NE(hit, std::string::npos);
  for (size_t i = hit; i < hit + page; ++i) bytes[i] = static_cast<char>(i * 7);
  { std::ofstream(path, std::ios::binary) << bytes; }

  Prefs p(path);
  ASSERT_NE(p.setAside(), "") << allErrors();
  EXPECT_EQ(readFile(p.setAside()), bytes);
  int kept = 0;
  for (int i = 0; i < kKeys; ++i) {
    // Lost keys are passed over, but a key that is present must have its right value: a wrong one
    // would be worse than none.
    if (!p.hasKey(key(i))) continue;
    ++kept;
    EXPECT_EQ(p.getInt(key(i)), i * 3 + 1) << i;
  }
  EXPECT_FALSE(p.hasKey(key(150)));
  // The bound is 240. With keys of 70 bytes, a page of 4096 holds at most 58 rows, so losing that
  // one page leaves at least 242 of the 300.
  EXPECT_GT(kept, kKeys * 8 / 10);
  EXPECT_LT(kept, kKeys);
  // Saved in the new store, and the log says how many were kept and lost.
  EXPECT_EQ(Prefs(path).all().size(), static_cast<size_t>(kept));
  // The numbers in the message are checked against this test's own count: with 250 kept it must
  // say 250 values and 50 lost.
  EXPECT_NE(p.problem().find("with the " + std::to_string(kept) + " values that could still be read (" +
                             std::to_string(kKeys - kept) + " lost)"),
            std::string::npos)
      << p.problem();
}

TEST_F(PrefsTest, AStoreOfAnEarlierVersionIsKept) {
  std::string path = (dir / "p.sqlite").string();
  // Made with plain SQL that sets no application id, so the store has to be accepted for its table
  // alone.
  exec(path,
       "CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, value INTEGER NOT NULL);"
       "INSERT INTO prefs VALUES('CharacterObject', 3);");
  Prefs p(path);
  EXPECT_EQ(p.problem(), "");
  EXPECT_EQ(p.getInt("CharacterObject"), 3);
  p.setInt("CharacterObject", 31);
  EXPECT_EQ(p.lostWrites(), 0);
}

// The writes of a run without a usable store: in memory, an error each, no saved-write call.
void expectWritesKeptInMemory(Prefs& p, const std::vector<std::string>& errors) {
  int saved = 0;
  // Refers to a local variable, so the caller must not write through p after this function
  // returns.
  p.onWrite = [&](const std::string&, int) { ++saved; };
  p.setInt("CharacterObject (1)", 3);
  p.setInt("CharacterObject (1)", 31);
  EXPECT_EQ(p.getInt("CharacterObject (1)"), 31);
  EXPECT_TRUE(p.hasKey("CharacterObject (1)"));
  EXPECT_EQ(p.all().at("CharacterObject (1)"), 31);
  // Counts calls, not keys: both writes went to the same key. It also requires that p has lost
  // nothing before it gets here.
  EXPECT_EQ(p.lostWrites(), 2);
  EXPECT_EQ(saved, 0);
  ASSERT_FALSE(errors.empty());
  EXPECT_NE(errors.back().find("could not save \"CharacterObject (1)\" = 31"), std::string::npos) << errors.back();
}

TEST_F(PrefsTest, WhatIsNotOurStoreIsLeftUntouched) {
  struct Case {
    const char* what;
    std::function<void(const fs::path&)> make;
    const char* says;
  };
  // The last three are valid SQLite files, so opening them succeeds and only their tables or their
  // mark can tell that they are not ours.
  const std::vector<Case> cases = {
      {"a folder",
       [](const fs::path& p) {
         fs::create_directories(p);
         std::ofstream(p / "homework.txt") << "mine";
       },
       "it is a folder"},
      {"somebody's file",
       [](const fs::path& p) { std::ofstream(p) << "this is not a database, but it is somebody's file"; },
       "not a preference store"},
      {"another program's database",
       [](const fs::path& p) {
         exec(p.string(), "CREATE TABLE notes(text TEXT); INSERT INTO notes VALUES('keep me');");
       },
       "its tables are not a preference store's"},
      {"a table of the same name, other columns",
       [](const fs::path& p) { exec(p.string(), "CREATE TABLE prefs(key TEXT, value TEXT, owner TEXT NOT NULL);"); },
       "its tables are not a preference store's"},
      {"another program's mark", [](const fs::path& p) { exec(p.string(), "PRAGMA application_id=12345;"); },
       "another program"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::path case_dir = dir / "case";
    fs::create_directories(case_dir);
    fs::path path = case_dir / "p.sqlite";
    c.make(path);
    auto before = snapshot(case_dir);
    // Dropped for each case, so that the last error read by expectWritesKeptInMemory comes from
    // this one.
    errors.clear();
    {
      Prefs p(path.string());
      EXPECT_NE(p.problem().find(c.says), std::string::npos) << p.problem();
      EXPECT_NE(p.problem().find("kept in memory and will not be saved"), std::string::npos) << p.problem();
      EXPECT_EQ(p.setAside(), "");
      expectWritesKeptInMemory(p, errors);
    }
    // Taken after p is closed, so journal files left behind beside the path would show up as well.
    EXPECT_EQ(snapshot(case_dir), before);
    fs::remove_all(case_dir);
  }
}

// Runs fn as a user without the right to write what root may (these tests usually run as root).
std::string asNobody(const std::function<std::string()>& fn) {
  // Test assertions made in the child would not reach the parent's results, so fn returns its
  // failures as text and the pipe carries them over. An empty result means success.
  int fds[2];
  if (pipe(fds) != 0) return "no pipe";
  pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    // The group goes first, because after giving up root the process may no longer change it. A
    // run that is not root keeps its own user.
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(3);
    std::string failures = fn();
    if (write(fds[1], failures.data(), failures.size()) < 0) _exit(2);
    _exit(0);
  }
  close(fds[1]);
  std::string out;
  char buf[512];
  // Read to the end before waiting: a child with more text than the pipe holds blocks until
  // somebody reads, and waiting first would hang both.
  for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) out.append(buf, static_cast<size_t>(n));
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  // A child that crashed or could not change its user may have sent nothing, and without this line
  // that would look like success.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) out += "the child failed: " + std::to_string(status);
  return out;
}

TEST_F(PrefsTest, AStoreThatCannotBeWrittenIsReadAndItsWritesAreKeptInMemory) {
  struct Case {
    const char* what;
    bool folderReadOnly, fileReadOnly, exists;
    const char* says;
  };
  const std::vector<Case> cases = {
      {"a read-only store", false, true, true, "is read-only; its values are read"},
      {"a store in a read-only folder", true, false, true, "could not be opened for writing"},
      {"no store, and a read-only folder", true, false, false, "could not be opened"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::path case_dir = dir / "case";
    fs::create_directories(case_dir);
    fs::path path = case_dir / "p.sqlite";
    // Written while the folder still has full rights, and closed again before the rights are taken
    // away.
    if (c.exists) Prefs(path.string()).setInt("CharacterObject (1)", 5);
    // A store that is not the read-only one gets write rights for others, so that only the folder
    // stands in the way of the unprivileged user.
    if (c.exists)
      fs::permissions(path, c.fileReadOnly ? fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read
                                           : fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read |
                                                 fs::perms::others_write);
    fs::permissions(case_dir, c.folderReadOnly ? fs::perms::owner_read | fs::perms::owner_exec |
                                                     fs::perms::others_read | fs::perms::others_exec
                                               : fs::perms::all);
    auto before = snapshot(case_dir);
    // All of this runs in the forked child: what it changes in memory is gone afterwards, and only
    // the returned text comes back. Hence the checks add to f instead of using EXPECT.
    std::string failures = asNobody([&] {
      std::string f;
      std::vector<std::string> errs;
      int s = log::addSink([&](log::Level l, const std::string& t) {
        if (l == log::Level::Error) errs.push_back(t);
      });
      Prefs p(path.string());
      if (p.problem().find(c.says) == std::string::npos) f += "problem: " + p.problem() + "\n";
      if (p.problem().find("moved") != std::string::npos) f += "claims a move: " + p.problem() + "\n";
      if (p.getInt("CharacterObject (1)") != (c.exists ? 5 : 0)) f += "did not read the stored value\n";
      int saved = 0;
      p.onWrite = [&](const std::string&, int) { ++saved; };
      p.setInt("CharacterObject (1)", 31);
      if (p.getInt("CharacterObject (1)") != 31) f += "the written value is not kept\n";
      if (p.lostWrites() != 1 || saved != 0) f += "the write was not counted as lost\n";
      if (errs.empty() || errs.back().find("could not save") == std::string::npos) f += "no error for the write\n";
      // Forgetting a key it cannot save holds for the run and is counted the same way.
      p.remove("CharacterObject (1)");
      if (p.hasKey("CharacterObject (1)") || p.getInt("CharacterObject (1)", -1) != -1)
        f += "the removed key still reads\n";
      if (p.all().count("CharacterObject (1)")) f += "the removed key is still listed\n";
      if (p.lostWrites() != 2) f += "the removal was not counted as lost\n";
      if (errs.empty() || errs.back().find("could not remove") == std::string::npos) f += "no error for the removal\n";
      // The sink refers to errs, which ends with this function.
      log::removeSink(s);
      return f;
    });
    EXPECT_EQ(failures, "");
    // Only SQLite's own shared-memory files may appear beside a read-only store.
    auto after = snapshot(case_dir);
    // after[name] adds an empty entry for a file that has vanished, which then differs from the
    // bytes it had.
    for (auto& [name, bytes] : before) EXPECT_EQ(after[name], bytes) << name;
    for (auto& [name, bytes] : after)
      EXPECT_TRUE(before.count(name) || name == "p.sqlite-shm" || name == "p.sqlite-wal") << name;
    // Without the right to write in the folder, a user other than root could not delete what is in
    // it, and the next case uses the same path.
    fs::permissions(case_dir, fs::perms::all);
    fs::remove_all(case_dir);
  }
}

}  // namespace
