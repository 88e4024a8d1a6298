// Debian's fortunes-ru (about 20 000 Russian fortunes in 98 UTF-8 files, two of them with
// CR LF line ends, one with a character cp1251 cannot hold) imported with psl and read back.
// The expected counts and search results are worked out here from the fortune files
// themselves, by rules written down in this file, without the code under test.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "bases/body.h"
#include "bases/catalogue.h"
#include "bases/header.h"
#include "bases/record.h"
#include "platform/memory.h"
#include "render/obscene.h"
#include "render/render.h"
#include "tests/reference/obscene_reference.h"
#include "tests/reference/search_reference.h"
#include "tests/support/temp_dir.h"
#include "text/cp1251.h"
#include "viewer/search.h"
#include "viewer/state.h"
#include "viewer/viewer.h"

namespace pestrel {
namespace {

namespace fs = std::filesystem;

// ---- The fortune files, read independently -------------------------------------------

// UTF-8 to UTF-16 for the Basic Multilingual Plane (all that these files hold); anything
// else becomes U+FFFD.
std::u16string FromUtf8(std::string_view text) {
  std::u16string out;
  for (size_t i = 0; i < text.size();) {
    const auto b = static_cast<unsigned char>(text[i]);
    uint32_t cp = 0xFFFD;
    size_t length = 1;
    if (b < 0x80) {
      cp = b;
    } else if ((b & 0xE0) == 0xC0 && i + 1 < text.size()) {
      cp = ((b & 0x1Fu) << 6) | (static_cast<unsigned char>(text[i + 1]) & 0x3Fu);
      length = 2;
    } else if ((b & 0xF0) == 0xE0 && i + 2 < text.size()) {
      cp = ((b & 0x0Fu) << 12) | ((static_cast<unsigned char>(text[i + 1]) & 0x3Fu) << 6) |
           (static_cast<unsigned char>(text[i + 2]) & 0x3Fu);
      length = 3;
    } else if ((b & 0xF8) == 0xF0) {
      length = 4;
    }
    out.push_back(static_cast<char16_t>(cp));
    i += length;
  }
  return out;
}

std::u16string TrimTrailingBlanks(std::u16string line) {
  while (!line.empty() && (line.back() == u' ' || line.back() == u'\t')) line.pop_back();
  return line;
}

// One fortune: its lines with trailing blanks dropped, leading and trailing empty lines
// dropped, joined with "|" (the item separator of the bases).
struct TFortuneFile {
  std::string Name;
  std::string Path;
  std::vector<std::u16string> Entries;
};

// The rules of a fortune file as the import documents them: lines end at LF, CR LF or CR;
// a line holding only "%" (trailing blanks ignored; some files write "% ") separates
// entries; an entry of nothing but blanks and tabs is no entry.
TFortuneFile ReadFortuneFile(const fs::path& path) {
  TFortuneFile file;
  file.Name = path.filename().string();
  file.Path = path.string();
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  const std::u16string text = FromUtf8(bytes.str());

  std::vector<std::u16string> lines;
  std::u16string line;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == u'\r' || text[i] == u'\n') {
      lines.push_back(TrimTrailingBlanks(line));
      line.clear();
      if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
    } else {
      line.push_back(text[i]);
    }
  }
  if (!line.empty()) lines.push_back(TrimTrailingBlanks(line));

  std::vector<std::u16string> entry;
  const auto flush = [&] {
    while (!entry.empty() && entry.back().empty()) entry.pop_back();
    size_t first = 0;
    while (first < entry.size() && entry[first].empty()) ++first;
    if (first < entry.size()) {
      std::u16string joined;
      for (size_t k = first; k < entry.size(); ++k) {
        if (k > first) joined += u'|';
        joined += entry[k];
      }
      file.Entries.push_back(joined);
    }
    entry.clear();
  };
  for (const std::u16string& l : lines) {
    if (l == u"%") {
      flush();
    } else {
      entry.push_back(l);
    }
  }
  flush();
  return file;
}

// Capitals of the Russian and Latin letters; "ё" and "е" stay different letters.
std::u16string Capitals(std::u16string_view text) {
  std::u16string out(text);
  for (char16_t& c : out) {
    if ((c >= u'a' && c <= u'z') || (c >= u'а' && c <= u'я')) {
      c = static_cast<char16_t>(c - 32);
    } else if (c == u'ё') {
      c = u'Ё';
    }
  }
  return out;
}

// The indexes of the entries that hold `word` (Russian letters only), case ignored.
std::vector<int32_t> EntriesHolding(const std::vector<std::u16string>& entries,
                                    std::u16string_view word) {
  const std::u16string wanted = Capitals(word);
  std::vector<int32_t> found;
  for (size_t i = 0; i < entries.size(); ++i) {
    if (Capitals(entries[i]).find(wanted) != std::u16string::npos) {
      found.push_back(static_cast<int32_t>(i));
    }
  }
  return found;
}

// ---- Running psl ----------------------------------------------------------------------

std::string Quote(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

struct TRun {
  int Code = -1;
  std::string Out;
};

TRun RunPsl(const std::vector<std::string>& args) {
  std::string command = Quote(PSL_BINARY);
  for (const std::string& arg : args) command += " " + Quote(arg);
  command += " 2>&1";
  TRun run;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return run;
  char buffer[4096];
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) run.Out.append(buffer, n);
  const int status = pclose(pipe);
  run.Code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

std::string IdFor(const std::string& fortune_name) {
  std::string id = "ru_";
  for (char c : fortune_name) id += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return id;
}

// ---- The fixture: every fortune file imported once for all tests ----------------------

class FortunesTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!fs::is_directory(FORTUNE_FOLDER)) return;
    dir_ = new testing::TTempDir("fortunes");
    folder_ = &dir_->Path();
    files_ = new std::vector<TFortuneFile>;
    all_in_one_ = new std::string;
    for (const fs::directory_entry& entry : fs::directory_iterator(FORTUNE_FOLDER)) {
      // The .dat files are fortune's indexes; the .u8 names are links to the texts.
      if (!entry.is_regular_file() || entry.is_symlink() || entry.path().extension() == ".dat") {
        continue;
      }
      files_->push_back(ReadFortuneFile(entry.path()));
    }
    std::sort(files_->begin(), files_->end(),
              [](const TFortuneFile& a, const TFortuneFile& b) { return a.Name < b.Name; });
  }

  static void TearDownTestSuite() {
    delete dir_;
    delete files_;
    delete all_in_one_;
    dir_ = nullptr;
    folder_ = nullptr;
    files_ = nullptr;
    all_in_one_ = nullptr;
  }

  void SetUp() override {
    if (files_ == nullptr) GTEST_SKIP() << "fortunes-ru is not installed (" FORTUNE_FOLDER ")";
  }

  static std::string BasePath(const std::string& id) { return (*folder_ / (id + ".psl")).string(); }

  // Imports one or more fortune files into the base `id`; "--replace" because one file
  // holds a box-drawing character that cp1251 cannot hold.
  static TRun Import(const std::vector<const TFortuneFile*>& sources, const std::string& id,
                     const std::string& name) {
    std::vector<std::string> args = {"import-fortune"};
    for (const TFortuneFile* source : sources) args.push_back(source->Path);
    args.insert(args.end(), {"--id", id, "--name", name, "--items", "афоризм,афоризма,афоризмов",
                             "--date", "01.01.2021", "--replace", "-o", BasePath(id)});
    return RunPsl(args);
  }

  // Every fortune file in one base, imported on first use.
  static const std::string& AllInOne() {
    std::string& path = *all_in_one_;
    if (path.empty()) {
      std::vector<const TFortuneFile*> sources;
      for (const TFortuneFile& file : *files_) sources.push_back(&file);
      const TRun run = Import(sources, "ru_all", "Все афоризмы");
      EXPECT_EQ(run.Code, 0) << run.Out;
      path = BasePath("ru_all");
    }
    return path;
  }

  static std::vector<int32_t> AllEntriesHolding(std::u16string_view word) {
    std::vector<int32_t> found;
    int32_t offset = 0;
    for (const TFortuneFile& file : *files_) {
      for (int32_t i : EntriesHolding(file.Entries, word)) found.push_back(offset + i);
      offset += static_cast<int32_t>(file.Entries.size());
    }
    return found;
  }

  static TItemList LoadItems(const std::string& base_path) {
    TCatalogue catalogue;
    TRegularFile file;
    if (file.Open(base_path) != TRegularFile::TOpenResult::kOpened) return {};
    catalogue.ProgramPath = (*folder_ / "pestrel").string();
    TItemList items;
    if (!ReadBaseRecord(file, 0, catalogue) || !LoadBaseItems(catalogue, 0, items)) return {};
    return items;
  }

  static testing::TTempDir* dir_;
  static const fs::path* folder_;
  static std::vector<TFortuneFile>* files_;
  static std::string* all_in_one_;  // the base of every fortune, once imported
};

testing::TTempDir* FortunesTest::dir_ = nullptr;
const fs::path* FortunesTest::folder_ = nullptr;
std::vector<TFortuneFile>* FortunesTest::files_ = nullptr;
std::string* FortunesTest::all_in_one_ = nullptr;

TEST_F(FortunesTest, EveryFileImportsWithOneItemPerFortune) {
  ASSERT_GT(files_->size(), 50u) << "fewer fortune files than the package installs";
  std::set<std::string> ids;
  size_t total = 0;
  for (const TFortuneFile& file : *files_) {
    SCOPED_TRACE(file.Name);
    const std::string id = IdFor(file.Name);
    ASSERT_TRUE(ids.insert(id).second) << "two fortune files give the id " << id;
    const TRun import = Import({&file}, id, file.Name);
    ASSERT_EQ(import.Code, 0) << import.Out;

    // psl check inflates the record and compares its Count with the items in the body.
    const TRun check = RunPsl({"check", BasePath(id)});
    EXPECT_EQ(check.Code, 0) << check.Out;
    EXPECT_NE(check.Out.find("ok, 1 record, " + std::to_string(file.Entries.size()) + " items"),
              std::string::npos)
        << check.Out << "expected " << file.Entries.size() << " items";
    total += file.Entries.size();
  }
  // About 20 000 fortunes in all.
  EXPECT_GT(total, 15000u);

  // The reader's discovery beside a bare program finds every one of them.
  const std::string program = (*folder_ / "pestrel").string();
  { std::ofstream(program) << "#!/bin/sh\n"; }
  TCatalogue catalogue;
  ASSERT_TRUE(FindBases(program, catalogue));
  EXPECT_FALSE(catalogue.EmbeddedMode);
  std::map<std::string, size_t> expected;
  for (const TFortuneFile& file : *files_) expected[IdFor(file.Name)] = file.Entries.size();
  std::map<std::string, size_t> found;
  for (size_t i = 0; i < catalogue.Bases.size(); ++i) {
    std::string body;
    ASSERT_TRUE(LoadBaseBody(catalogue, static_cast<int>(i), body)) << catalogue.Bases[i].Id;
    found[catalogue.Bases[i].Id] = SplitLines(body).size();
    EXPECT_EQ(HeaderValue(catalogue, static_cast<int>(i), "count"),
              std::to_string(SplitLines(body).size()));
  }
  EXPECT_EQ(found, expected);
}

TEST_F(FortunesTest, AllFortunesInOneBaseKeepTheirTextAndOrder) {
  const TItemList items = LoadItems(AllInOne());
  std::vector<std::u16string> expected;
  for (const TFortuneFile& file : *files_) {
    expected.insert(expected.end(), file.Entries.begin(), file.Entries.end());
  }
  ASSERT_EQ(items.size(), expected.size());
  size_t replaced = 0;
  for (size_t i = 0; i < items.size(); ++i) {
    const std::u16string item = DecodeCp1251(items[i]);
    if (item == expected[i]) continue;
    // The one difference allowed: a character cp1251 cannot hold became "?".
    ASSERT_EQ(item.size(), expected[i].size()) << "item " << i;
    for (size_t k = 0; k < item.size(); ++k) {
      if (item[k] != expected[i][k]) {
        std::string ignored;
        EXPECT_EQ(item[k], u'?') << "item " << i << " character " << k;
        EXPECT_FALSE(EncodeCp1251(std::u16string(1, expected[i][k]), ignored))
            << "item " << i << " character " << k;
        ++replaced;
      }
    }
  }
  EXPECT_LT(replaced, 10u);
}

struct TWordCase {
  const char16_t* Word;  // typed by the reader, Russian letters only
  const char* Utf8;      // the same for psl's command line
};

void PrintTo(const TWordCase& c, std::ostream* os) {
  *os << c.Utf8;
}

class FortunesSearchTest : public FortunesTest, public ::testing::WithParamInterface<TWordCase> {};

TEST_P(FortunesSearchTest, SearchFindsTheFortunesHoldingTheWord) {
  const TWordCase& word = GetParam();
  const std::vector<int32_t> expected = AllEntriesHolding(word.Word);
  ASSERT_FALSE(expected.empty()) << "pick a word that the fortunes hold";

  // psl search --all prints INDEX<TAB>TEXT for every match.
  const TRun run = RunPsl({"search", AllInOne(), word.Utf8, "--all"});
  ASSERT_EQ(run.Code, 0) << run.Out.substr(0, 500);
  std::vector<int32_t> listed;
  std::istringstream lines(run.Out);
  for (std::string line; std::getline(lines, line);) listed.push_back(std::stoi(line));
  EXPECT_EQ(listed, expected);

  // The reader's own search from each match on finds the same ones.
  const TItemList items = LoadItems(AllInOne());
  const std::string pattern = MakeSearchPattern(word.Word);
  std::vector<int32_t> found;
  for (int32_t at = FindMatch(items, pattern, 0); at >= 0; at = FindMatch(items, pattern, at + 1)) {
    found.push_back(at);
  }
  EXPECT_EQ(found, expected);
}

INSTANTIATE_TEST_SUITE_P(Words, FortunesSearchTest,
                         ::testing::Values(TWordCase{u"любовь", "любовь"},
                                           TWordCase{u"ДЕНЬГИ", "ДЕНЬГИ"},
                                           TWordCase{u"Жизнь", "Жизнь"},
                                           TWordCase{u"программист", "программист"},
                                           TWordCase{u"ёж", "ёж"}));

// The byte matchers and the one-scan filter against the first implementations, on every
// fortune: words cut from the fortunes themselves, in another case, with "?" and "*" put
// in; and the filter over every fortune as a page text.
TEST_F(FortunesTest, SearchAndFilterAgreeWithTheFirstImplementations) {
  const TItemList item_list = LoadItems(AllInOne());
  const std::vector<std::string> items(item_list.begin(), item_list.end());
  ASSERT_GT(items.size(), 15000u);
  std::mt19937 engine(1251);
  const auto below = [&](size_t n) {
    return std::uniform_int_distribution<size_t>(0, n - 1)(engine);
  };
  const unsigned char* upper = UpperByteTable();
  for (int round = 0; round < 60; ++round) {
    const std::string& item = items[below(items.size())];
    if (item.size() < 4) continue;
    const size_t from = below(item.size() - 3);
    std::string typed = item.substr(from, 3 + below(std::min<size_t>(8, item.size() - from - 2)));
    for (char& c : typed) {
      const size_t roll = below(10);
      if (roll == 0) c = '?';
      if (roll == 1) c = '*';
      if (roll == 2) c = static_cast<char>(upper[static_cast<unsigned char>(c)]);
    }
    const std::string pattern = MakeSearchPattern(DecodeCp1251(typed));
    for (int32_t start = 0;;) {
      const int32_t found = FindMatch(item_list, pattern, start);
      ASSERT_EQ(found, reference::FindMatch(items, pattern, start))
          << "word \"" << Cp1251ToUtf8(typed) << "\" from " << start;
      if (found < 0) break;
      start = found + 1;
    }
  }
  size_t masked = 0;
  for (const std::string& item : items) {
    std::u16string fast = DecodeCp1251(item);
    std::u16string first = fast;
    MaskObsceneWords(fast);
    reference::MaskObsceneWords(first);
    ASSERT_EQ(fast, first) << Cp1251ToUtf8(item);
    masked += fast != DecodeCp1251(item);
  }
  EXPECT_GT(masked, 0u);
}

TEST_F(FortunesTest, ReaderStepsThroughAndSearchesTheLargestBase) {
  const auto largest = std::max_element(files_->begin(), files_->end(),
                                        [](const TFortuneFile& a, const TFortuneFile& b) {
                                          return a.Entries.size() < b.Entries.size();
                                        });
  const std::string id = IdFor(largest->Name) + "_largest";
  ASSERT_EQ(Import({&*largest}, id, largest->Name).Code, 0);
  const auto count = static_cast<int32_t>(largest->Entries.size());

  // The base file alone beside a bare program, as the reader finds it.
  const fs::path folder = *folder_ / "largest";
  fs::create_directories(folder);
  fs::copy_file(BasePath(id), folder / (id + ".psl"), fs::copy_options::overwrite_existing);
  { std::ofstream((folder / "pestrel").string()) << "#!/bin/sh\n"; }
  TProgramState program;
  ASSERT_TRUE(FindBases((folder / "pestrel").string(), program.Catalogue));
  TReadingState reading;
  ASSERT_TRUE(LoadReadingState(program.Catalogue, 0, program.Random, reading));
  ASSERT_EQ(reading.Count(), count);

  TMemoryServices services;
  TMemoryPageView& html = services.View;
  TViewerLogic viewer(program, services.Services(), std::move(reading));
  viewer.Show();
  ASSERT_EQ(html.PagesShown, 1);  // the information page

  // One full round: every item exactly once, each page the item's own.
  std::set<int32_t> shown;
  for (int32_t step = 0; step < count; ++step) {
    viewer.NextItem();
    const TReadingState& state = viewer.Reading();
    const int32_t item = state.Order[static_cast<size_t>(state.Position)];
    shown.insert(item);
    if (step % 50 == 0) {
      TMemoryPageView alone;
      TPageState page;
      RenderText(program.Settings, page, alone,
                 DecodeCp1251(state.Items[static_cast<size_t>(item)]));
      EXPECT_EQ(html.Page, alone.Page) << "step " << step;
    }
  }
  EXPECT_EQ(static_cast<int32_t>(shown.size()), count);
  EXPECT_EQ(html.PagesShown, count + 1);
  html.Log.clear();

  // Find, then find next until nothing is left: the same fortunes as counted here.
  const std::u16string word = u"жизнь";
  const std::vector<int32_t> expected = EntriesHolding(largest->Entries, word);
  ASSERT_FALSE(expected.empty());
  services.Prompt.Answer(word);
  viewer.FindItem();
  std::vector<int32_t> found;
  const TMemoryMessageBox& messages = services.Messages;
  while (messages.shown.empty() && found.size() <= expected.size()) {
    found.push_back(program.Search.SearchStart - 1);
    viewer.FindNextItem();
  }
  EXPECT_EQ(found, expected);
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].first, u"Ничего не найдено.");
}

}  // namespace
}  // namespace pestrel
