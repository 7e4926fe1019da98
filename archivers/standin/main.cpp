/*
 * Takes the personality from the program's name, or else from the first argument, and passes the
 * remaining arguments to runStandin.
 */
#include <string>
#include <vector>

#include "standin.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  std::string personality = personalityOf(argc > 0 ? argv[0] : "");
  if (personality.empty() && !args.empty()) {
    personality = personalityOf(args.front());
    args.erase(args.begin());
  }
  return runStandin(personality, args);
}
