// psl: the command-line base tool. All work is in psl_lib.
#include <iostream>
#include <string>
#include <vector>

#include "tools/psl/psl.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  return pestrel::RunPsl(args, std::cout, std::cerr);
}
