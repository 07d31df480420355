#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/core/SceneLoad.h"

namespace eng::sceneload {

std::string describe(const json& j) {
  std::string s = j.dump();
  return s.size() > 60 ? s.substr(0, 57) + "..." : s;
}

// ---- Reading files --------------------------------------------------------------------------
// Every file of scene data (scene, template, catalogue) is read here, so each one broken in any
// way gives one problem naming the file and the place, and nothing after this reads a value
// that the loader's own recursion or a float cannot hold.

namespace {

// "line 3, column 14" of a byte offset.
std::string lineAndColumn(const std::string& text, size_t offset) {
  offset = std::min(offset, text.size());
  size_t line = 1 + static_cast<size_t>(std::count(text.begin(), text.begin() + static_cast<long>(offset), '\n'));
  size_t start = text.rfind('\n', offset == 0 ? 0 : offset - 1);
  size_t column = start == std::string::npos || offset == 0 ? offset + 1 : offset - start;
  return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

// Where the brackets nest deeper than the limit (outside strings), or npos.
size_t tooDeepAt(const std::string& text) {
  int depth = 0;
  bool inString = false, escaped = false;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (inString) {
      if (escaped)
        escaped = false;
      else if (c == '\\')
        escaped = true;
      else if (c == '"')
        inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > kMaxNesting) return i;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return std::string::npos;
}

// The JSON parser, remembering where it failed: nlohmann reports a number too large for a
// double without its place.
struct PlacedParser : nlohmann::detail::json_sax_dom_parser<json> {
  explicit PlacedParser(json& out) : json_sax_dom_parser(out, false) {}
  size_t errorAt = 0;
  std::string error;
  template <class Exception>
  bool parse_error(size_t position, const std::string&, const Exception& e) {
    errorAt = position;
    error = e.what();
    return false;
  }
};

// Numbers beyond a float (scene values are read as floats), each with its place in the file.
void checkNumbers(const json& j, const std::string& path, const std::string& place,
                  std::vector<std::string>& problems) {
  if (j.is_number_float() && !(std::fabs(j.get<double>()) <= std::numeric_limits<float>::max())) {
    if (problems.size() < 20)
      problems.push_back(path + ": " + (place.empty() ? "" : place + ": ") + describe(j) +
                         " is beyond the largest number scene data may hold (" +
                         describe(json(std::numeric_limits<float>::max())) + ")");
  } else if (j.is_object()) {
    for (auto& [k, v] : j.items()) checkNumbers(v, path, place.empty() ? k : place + " > " + k, problems);
  } else if (j.is_array()) {
    for (size_t i = 0; i < j.size(); ++i) checkNumbers(j[i], path, place + "[" + std::to_string(i) + "]", problems);
  }
}

// Files already parsed and found sound, by path with the text they had: a new game (each
// test, each fuzz input) reads the same scene files and templates again, and parsing and
// checking them is most of what building a scene costs. Bounded, for callers that write
// ever new files.
class ParsedFiles {
 public:
  bool find(const std::string& path, const std::string& text, json& out) {
    std::lock_guard<std::mutex> lock(mu_);
    auto it = files_.find(path);
    if (it == files_.end() || it->second.text != text) return false;
    out = it->second.doc;
    return true;
  }
  void keep(const std::string& path, const std::string& text, const json& doc) {
    std::lock_guard<std::mutex> lock(mu_);
    if (files_.size() >= 256 && !files_.count(path)) files_.clear();
    files_[path] = {text, doc};
  }

 private:
  struct File {
    std::string text;
    json doc;
  };
  std::mutex mu_;
  std::map<std::string, File> files_;
};

ParsedFiles& parsedFiles() {
  static ParsedFiles p;
  return p;
}

}  // namespace

namespace {
thread_local std::vector<std::string>* filesRead = nullptr;  // a ListFilesRead's list
}  // namespace

ListFilesRead::ListFilesRead(std::vector<std::string>& into) : before_(filesRead) { filesRead = &into; }
ListFilesRead::~ListFilesRead() { filesRead = before_; }

// Parses a file of scene data; false with its problems ("path: place: what") added.
bool readJson(const std::string& path, std::istream& in, json& out, std::vector<std::string>& problems) {
  if (filesRead && std::find(filesRead->begin(), filesRead->end(), path) == filesRead->end())
    filesRead->push_back(path);
  std::string text;
  char chunk[1 << 16];
  while (text.size() <= kMaxSceneFileBytes && (in.read(chunk, sizeof chunk) || in.gcount() > 0))
    text.append(chunk, static_cast<size_t>(in.gcount()));
  if (in.bad()) {
    problems.push_back(path + ": cannot be read");
    return false;
  }
  if (text.size() > kMaxSceneFileBytes) {
    problems.push_back(path + ": larger than " + std::to_string(kMaxSceneFileBytes >> 20) + " MB (the limit)");
    return false;
  }
  if (size_t at = tooDeepAt(text); at != std::string::npos) {
    problems.push_back(path + ": " + lineAndColumn(text, at) + ": nested deeper than " + std::to_string(kMaxNesting) +
                       " levels (the limit)");
    return false;
  }
  if (parsedFiles().find(path, text, out)) return true;
  out = json();
  PlacedParser parser(out);
  if (!json::sax_parse(text, &parser)) {
    problems.push_back(path + ": not valid JSON at " + lineAndColumn(text, parser.errorAt) + ": " + parser.error);
    return false;
  }
  size_t before = problems.size();
  checkNumbers(out, path, "", problems);
  if (problems.size() != before) return false;
  parsedFiles().keep(path, text, out);
  return true;
}

// An integer that fits an int.
bool wholeInt(const json& j, int& out) {
  if (j.is_number_unsigned()) {
    if (j.get<uint64_t>() > static_cast<uint64_t>(std::numeric_limits<int>::max())) return false;
  } else if (!j.is_number_integer()) {
    return false;
  } else if (int64_t v = j.get<int64_t>(); v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) {
    return false;
  }
  out = j.get<int>();
  return true;
}

// A member that is a string, or "".
std::string textOf(const json& obj, const char* key) {
  if (!obj.is_object()) return "";
  auto it = obj.find(key);
  return it != obj.end() && it->is_string() ? it->get<std::string>() : "";
}

std::string shown(double v) {
  if (v == std::floor(v) && std::fabs(v) < 1e15) return std::to_string(static_cast<long long>(v));
  std::ostringstream o;
  o << v;
  return o.str();
}

}  // namespace eng::sceneload
