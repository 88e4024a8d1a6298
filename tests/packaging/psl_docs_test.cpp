// The manual page and the bash completion of psl against psl itself: every command of
// "psl --help" and every option of it and of each "psl COMMAND --help" has to be in both,
// and neither may name a command that psl no longer has.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/psl/psl_test_support.h"

namespace pestrel {
namespace {

using TWords = std::set<std::string>;

// The options a help text names: words starting with "-" or "--" after a blank, "[" or
// ",". "-h" and "--help" work with every command and are not repeated in its text.
TWords OptionsIn(const std::string& help) {
  TWords options;
  static const std::regex option(R"((^|[\s\[,])(--?[a-z][a-z-]*))");
  for (auto it = std::sregex_iterator(help.begin(), help.end(), option);
       it != std::sregex_iterator(); ++it) {
    options.insert((*it)[2]);
  }
  return options;
}

// The commands listed under "Commands:" in "psl --help", with the options of each.
struct THelp {
  TWords Options;                          // of psl itself
  std::map<std::string, TWords> Commands;  // command -> its options
};

THelp ReadHelp() {
  THelp help;
  const psltest::TRun top = psltest::Psl({"--help"});
  EXPECT_EQ(top.Code, 0);
  help.Options = OptionsIn(top.Out);
  std::istringstream lines(top.Out);
  std::string line;
  bool in_commands = false;
  static const std::regex command_line(R"(^  ([a-z][a-z-]*)  +\S)");
  while (std::getline(lines, line)) {
    if (line == "Commands:") {
      in_commands = true;
    } else if (line.empty()) {
      in_commands = false;
    } else if (std::smatch match; in_commands && std::regex_search(line, match, command_line)) {
      const psltest::TRun command = psltest::Psl({match[1], "--help"});
      EXPECT_EQ(command.Code, 0) << match[1];
      help.Commands[match[1]] = OptionsIn(command.Out);
    }
  }
  return help;
}

// The page's text with the roff escapes that can sit inside an option or a command taken
// out: font changes and the minus sign.
std::string PlainRoff(std::string text) {
  text = std::regex_replace(text, std::regex(R"(\\f(\[[^\]]*\]|\(..|.))"), "");
  text = std::regex_replace(text, std::regex(R"(\\-)"), "-");
  text = std::regex_replace(text, std::regex(R"(\\&)"), "");
  return text;
}

// A section of the page: the text under one ".SH" or ".SS" heading, up to the next one.
struct TSection {
  std::string Heading;
  std::string Text;
};

std::vector<TSection> Sections(const std::string& page, const std::string& macro) {
  std::vector<TSection> sections;
  std::istringstream lines(page);
  std::string line;
  while (std::getline(lines, line)) {
    const bool new_section = line.starts_with(".SH ") || line.starts_with(".SS ");
    if (new_section && line.starts_with(macro + " ")) {
      std::string heading = line.substr(macro.size() + 1);
      std::erase(heading, '"');
      sections.push_back({heading, ""});
    } else if (new_section && macro == ".SS" && line.starts_with(".SH ")) {
      sections.push_back({"", ""});  // subsections end with their section
    } else if (!sections.empty()) {
      sections.back().Text += line + '\n';
    }
  }
  return sections;
}

bool HasWord(const std::string& text, const std::string& word) {
  // Options and command names hold only letters and "-", which stand for themselves.
  const std::regex whole("(^|[^a-z-])" + word + "($|[^a-z-])");
  return std::regex_search(text, whole);
}

void CheckManualPage(const std::string& path, const std::string& options_heading);

// The English page and the Russian one, which keeps the commands' headings and names every
// option as the English one does.
TEST(PslManualPage, DescribesEveryCommandAndOptionOfTheHelp) {
  for (const auto& [path, options_heading] :
       {std::pair<std::string, std::string>{PSL_MANUAL_PAGE, "OPTIONS"},
        std::pair<std::string, std::string>{PSL_MANUAL_PAGE_RU, "ПАРАМЕТРЫ"}}) {
    SCOPED_TRACE(path);
    CheckManualPage(path, options_heading);
  }
}

void CheckManualPage(const std::string& path, const std::string& options_heading) {
  const THelp help = ReadHelp();
  ASSERT_GE(help.Commands.size(), 8u);
  const std::string page = PlainRoff(psltest::ReadFile(path));

  const auto top = Sections(page, ".SH");
  const auto options = std::find_if(
      top.begin(), top.end(), [&](const TSection& s) { return s.Heading == options_heading; });
  ASSERT_NE(options, top.end()) << "psl.1 has no " << options_heading << " section";
  for (const std::string& option : help.Options) {
    EXPECT_TRUE(HasWord(options->Text, option)) << "psl.1, OPTIONS: no " << option;
  }

  // Each command has a subsection headed by its name and its arguments, which names each
  // of its options in its heading or its text.
  std::map<std::string, std::string> described;
  for (const TSection& section : Sections(page, ".SS")) {
    if (section.Heading.empty()) continue;
    const std::string name = section.Heading.substr(0, section.Heading.find(' '));
    described[name] = section.Heading + '\n' + section.Text;
  }
  for (const auto& [command, command_options] : help.Commands) {
    SCOPED_TRACE(command);
    const auto found = described.find(command);
    ASSERT_NE(found, described.end()) << "psl.1 has no subsection for psl " << command;
    for (const std::string& option : command_options) {
      EXPECT_TRUE(HasWord(found->second, option)) << "psl.1, " << command << ": no " << option;
    }
  }
  for (const auto& [name, text] : described) {
    EXPECT_TRUE(help.Commands.contains(name)) << "psl.1 describes a command psl lacks: " << name;
  }
}

// Runs the completion function as bash runs it on Tab, in `folder`, for the command line
// `words` (the last one is the word being completed); returns what it offers.
TWords Complete(const std::string& folder, const std::vector<std::string>& words) {
  const psltest::TTempDir script_dir;
  const std::string script_path = script_dir / "complete.sh";
  std::string script = "source '" PSL_COMPLETION "'\ncd '" + folder + "'\nCOMP_WORDS=(";
  for (const std::string& word : words) script += " '" + word + "'";
  script += " )\nCOMP_CWORD=" + std::to_string(words.size() - 1) +
            "\nCOMPREPLY=()\n_psl\nprintf '%s\\n' \"${COMPREPLY[@]}\"\n";
  psltest::WriteFile(script_path, script);
  FILE* pipe = popen(("bash --norc --noprofile '" + script_path + "' 2>&1").c_str(), "r");
  if (!pipe) return {};
  std::string output;
  char buffer[4096];
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
  const int status = pclose(pipe);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output;
  TWords offered;
  std::istringstream lines(output);
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty()) offered.insert(line);
  }
  return offered;
}

TEST(PslCompletion, OffersEveryCommandAndOptionOfTheHelp) {
  const THelp help = ReadHelp();
  psltest::TTempDir dir;
  TWords commands;
  for (const auto& [command, options] : help.Commands) commands.insert(command);
  EXPECT_EQ(Complete(dir / "", {"psl", ""}), commands);
  EXPECT_EQ(Complete(dir / "", {"psl", "-"}), help.Options);
  for (const auto& [command, options] : help.Commands) {
    SCOPED_TRACE(command);
    TWords expected = options;
    expected.insert({"-h", "--help"});
    EXPECT_EQ(Complete(dir / "", {"psl", command, "-"}), expected);
  }
}

TEST(PslCompletion, OffersTheFilesEachArgumentTakes) {
  psltest::TTempDir dir;
  psltest::WriteFile(dir / "toasts.psl", "Psl");
  psltest::WriteFile(dir / "my [best] toasts.psl", "Psl");
  psltest::WriteFile(dir / "toasts.txt", "id=toasts\n");
  psltest::WriteFile(dir / "reader", "#!/bin/sh\n");
  chmod((dir / "reader").c_str(), 0755);
  mkdir((dir / "more").c_str(), 0755);
  const struct {
    const char* name;
    std::vector<std::string> words;
    TWords offered;
  } cases[] = {
      {"a source to pack", {"psl", "pack", ""}, {"toasts.txt", "more"}},
      {"the base file to write",
       {"psl", "pack", "toasts.txt", "-o", ""},
       {"toasts.psl", "my [best] toasts.psl", "more"}},
      {"the program to append to", {"psl", "append", ""}, {"reader", "more"}},
      {"bases to append",
       {"psl", "append", "reader", ""},
       {"toasts.psl", "my [best] toasts.psl", "reader", "more"}},
      {"files to list",
       {"psl", "list", "--json", ""},
       {"toasts.psl", "my [best] toasts.psl", "reader", "more"}},
      {"a name with blanks and brackets", {"psl", "check", "my"}, {"my [best] toasts.psl"}},
      {"the page of show", {"psl", "show", "toasts.psl", ""}, {"info"}},
      {"after an option's value", {"psl", "show", "--id", "x", "toasts.psl", "i"}, {"info"}},
      {"a base by its beginning", {"psl", "check", "to"}, {"toasts.psl"}},
      {"nothing after the pattern", {"psl", "search", "toasts.psl", "x", ""}, {}},
      {"option words",
       {"psl", "import-fortune", "--options", ""},
       {"html", "header", "obscene", "noshuffle"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Complete(dir / "", c.words), c.offered);
  }
}

// The ids after --base (and --id) come from psl itself, the one being completed: those of
// the files on the line, else those of the bases the reader lists.
TEST(PslCompletion, OffersTheIdsOfTheBases) {
  psltest::TTempDir dir;
  const std::string first = psltest::PackBase(dir, "first", "id=first\nname=F\n", "f\n");
  const std::string second = psltest::PackBase(dir, "second", "id=second\nname=S\n", "s\n");
  psltest::WriteFile(dir / "two.psl", psltest::ReadFile(first) + psltest::ReadFile(second));
  std::filesystem::create_directories(dir / "home/pestrel/bases");
  psltest::PackBase(dir, "home/pestrel/bases/mine", "id=mine\nname=M\n", "m\n");
  const psltest::TEnvironment home("XDG_DATA_HOME", dir / "home");
  const psltest::TEnvironment system("XDG_DATA_DIRS", dir / "nowhere");
  const std::string psl = PSL_BINARY;
  const struct {
    const char* name;
    std::vector<std::string> words;
    TWords offered;
  } cases[] = {
      {"the bases of the files given",
       {psl, "fortune", "two.psl", "--base", ""},
       {"first", "second"}},
      {"after the files", {psl, "fortune", "first.psl", "second.psl", "--base", "s"}, {"second"}},
      {"the bases the reader lists", {psl, "fortune", "--base", ""}, {"mine"}},
      {"the base of cat's file", {psl, "cat", "two.psl", "--id", ""}, {"first", "second"}},
      {"the bases psl search goes over without a file", {psl, "search", "--id", ""}, {"mine"}},
      {"a new id is not completed", {psl, "import-fortune", "f.txt", "--id", ""}, {}},
      {"no psl to ask", {dir / "none/psl", "fortune", "--base", ""}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Complete(dir / "", c.words), c.offered);
  }
}

}  // namespace
}  // namespace pestrel
