// The psl command-line tool: authoring and inspecting bases. Every command is a function of
// its arguments and two output streams that returns the exit code (0 success, 1 error), so
// tests run the commands without a process.
#pragma once

#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace pestrel {

using TCommandArgs = std::vector<std::string>;
using TCommandFunction = int (*)(const TCommandArgs& args, std::ostream& out, std::ostream& err);

struct TCommand {
  std::string_view Name;
  // In English; both are looked up in the message catalogue when printed.
  std::string_view Summary;  // one line in "psl --help"
  std::string_view Help;     // the text of "psl NAME --help"
  TCommandFunction Run;
};

// Every subcommand; adding one is adding its row here (psl.cpp).
std::span<const TCommand> PslCommands();

// Runs "psl ARGS..." (the program name not included): help, dispatch, exit code. What goes
// to a stream marked as a terminal has its control characters replaced (see
// ReplaceControlCharacters); other streams get the bytes as the command writes them.
int RunPsl(const TCommandArgs& args, std::ostream& out, std::ostream& err);

// Marks a stream as writing to a terminal; main marks standard output and error when they
// are one.
void MarkAsTerminal(std::ostream& stream);
bool WritesToTerminal(std::ostream& stream);

int RunPack(const TCommandArgs& args, std::ostream& out, std::ostream& err);
int RunImportFortune(const TCommandArgs& args, std::ostream& out, std::ostream& err);
int RunAppend(const TCommandArgs& args, std::ostream& out, std::ostream& err);
int RunList(const TCommandArgs& args, std::ostream& out, std::ostream& err);
int RunCat(const TCommandArgs& args, std::ostream& out, std::ostream& err);
int RunCheck(const TCommandArgs& args, std::ostream& out, std::ostream& err);
int RunSearch(const TCommandArgs& args, std::ostream& out, std::ostream& err);
int RunShow(const TCommandArgs& args, std::ostream& out, std::ostream& err);
int RunFortune(const TCommandArgs& args, std::ostream& out, std::ostream& err);
int RunInstall(const TCommandArgs& args, std::ostream& out, std::ostream& err);
int RunFavourites(const TCommandArgs& args, std::ostream& out, std::ostream& err);
int RunWeb(const TCommandArgs& args, std::ostream& out, std::ostream& err);

}  // namespace pestrel
