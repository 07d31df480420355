// little-school: the game in a window, or headless under a script or the monkey.
#include <iostream>

#include "app/Program.h"

int main(int argc, char** argv) {
  app::Options options;
  try {
    options = app::parseArgs(argc, argv);
  } catch (const app::UsageError& e) {
    std::cerr << "little-school: " << e.what() << "\n" << app::usage();
    return 2;
  }
  return app::run(options);
}
