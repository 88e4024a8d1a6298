// psl: the command-line base tool. All work is in psl_lib.
#include <unistd.h>

#include <iostream>
#include <string>
#include <vector>

#include "bases/messages.h"
#include "platform/services.h"
#include "tools/psl/psl.h"

int main(int argc, char** argv) {
  pestrel::BindMessageCatalogue(pestrel::OwnExecutablePath());
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (::isatty(STDOUT_FILENO)) pestrel::MarkAsTerminal(std::cout);
  if (::isatty(STDERR_FILENO)) pestrel::MarkAsTerminal(std::cerr);
  return pestrel::RunPsl(args, std::cout, std::cerr);
}
