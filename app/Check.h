#pragma once
// --check: every scene file loaded without running, each problem reported.
#include <iosfwd>

namespace app {

struct Options;

// Writes one "file: place: what" line a problem to out and a summary to err; 0 when none.
int runCheck(const Options& options, std::ostream& out, std::ostream& err);

}  // namespace app
