// Loading a base's body from the program file or from its base file.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "bases/body.h"
#include "bases/record.h"
#include "fixtures.h"

namespace pestrel {
namespace {

using testing::MakeRecord;
using testing::ReadFile;
using testing::TTempDir;
using testing::WriteFile;

// The program file is the fixture image, two appended records and 2048 zero bytes. The padding
// keeps the file longer than the image end plus 2048, so discovery reads the appended records and
// does not look for base files beside it.
TEST(LoadBaseBody, InflatesFromTheProgramFileAndFromBaseFiles) {
  TTempDir dir;
  const std::string program = dir / "pestrel";
  WriteFile(program, ReadFile(FIXTURE_PROGRAM) + MakeRecord("e1", "E1", {"a", "b"}) +
                         MakeRecord("e2", "E2", {"в", "г", "д"}) + std::string(2048, '\0'));
  TCatalogue embedded;
  ASSERT_TRUE(FindBases(program, embedded));
  std::string body;
  // The second record is loaded before the first. This shows that a body is found through its own
  // catalogue entry, not through the order of reading. Each line comes back ending in CRLF.
  ASSERT_TRUE(LoadBaseBody(embedded, 1, body));
  EXPECT_EQ(body, "в\r\nг\r\nд\r\n");
  ASSERT_TRUE(LoadBaseBody(embedded, 0, body));
  EXPECT_EQ(SplitLines(body), (std::vector<std::string>{"a", "b"}));

  TTempDir side;
  WriteFile(side / "s1.psl", MakeRecord("s1", "S1", {"x"}));
  // An upper-case name and extension is found like a lower-case one.
  WriteFile(side / "S2.PSL", MakeRecord("s2", "S2", {"y"}));
  TCatalogue separate;
  ASSERT_TRUE(FindBases(side / "pestrel", separate));
  for (size_t i = 0; i < separate.Bases.size(); ++i) {
    ASSERT_TRUE(LoadBaseBody(separate, static_cast<int>(i), body)) << separate.Bases[i].Id;
    // The expected body is chosen by id because the catalogue follows the folder's own listing
    // order, which the test does not fix.
    EXPECT_EQ(body, separate.Bases[i].Id == "s1" ? "x\r\n" : "y\r\n");
  }
}

TEST(LoadBaseBody, EmptyBodyGivesNoItems) {
  TTempDir dir;
  WriteFile(dir / "empty.psl", BuildRecord("id=empty\r\nname=E\r\n", ""));
  TCatalogue catalogue;
  ASSERT_TRUE(FindBases(dir / "pestrel", catalogue));
  // The output starts non-empty, so a successful load of an empty body must replace it rather than
  // append to it.
  std::string body = "previous";
  ASSERT_TRUE(LoadBaseBody(catalogue, 0, body));
  EXPECT_EQ(body, "");
}

// A base opens from the file discovery read it from, whatever that file is called: its id
// names no file. Another file named after the id, lying beside it, is not read instead.
TEST(LoadBaseBody, OpensTheFileItWasFoundInWhateverItsName) {
  TTempDir dir;
  WriteFile(dir / "анекдоты (1).PSL", MakeRecord("anec", "Анекдоты", {"свой"}));
  TCatalogue catalogue;
  ASSERT_TRUE(FindBases(dir / "pestrel", catalogue));
  ASSERT_EQ(catalogue.Bases.size(), 1u);
  EXPECT_EQ(catalogue.Bases[0].Path, dir / "анекдоты (1).PSL");
  WriteFile(dir / "anec.txt", MakeRecord("anec", "Чужая", {"чужой"}));
  // The impostor is written under another name and then renamed. It appears under the id's name
  // only after discovery has run, so only the path stored in the entry can lead to the right file.
  std::filesystem::rename(dir / "anec.txt", dir / "anec.psl");
  std::string body;
  ASSERT_TRUE(LoadBaseBody(catalogue, 0, body));
  EXPECT_EQ(body, "свой\r\n");
}

// Each failure leaves the output as it was and says why.
TEST(LoadBaseBody, FailuresLeaveTheOutputUnchangedAndGiveTheirReason) {
  // Each row damages one thing after a good discovery and names the reason that both loaders must
  // report.
  struct Row {
    const char* name;
    // Changes the catalogue entry or the files after discovery.
    std::function<void(TCatalogue&, const TTempDir&)> damage;
    TLoadError error;
  };
  const std::vector<Row> rows = {
      {"base_file_removed",
       [](TCatalogue&, const TTempDir& d) { std::filesystem::remove(d / "base.psl"); },
       TLoadError::kUnreadable},
      {"base_file_renamed_after_discovery",
       [](TCatalogue&, const TTempDir& d) {
         std::filesystem::rename(d / "base.psl", d / "renamed.psl");
       },
       TLoadError::kUnreadable},
      {"base_file_replaced_by_a_fifo",
       [](TCatalogue&, const TTempDir& d) {
         std::filesystem::remove(d / "base.psl");
         ASSERT_EQ(::mkfifo((d / "base.psl").c_str(), 0600), 0);
       },
       TLoadError::kNotRegularFile},
      {"base_file_replaced_by_a_folder",
       [](TCatalogue&, const TTempDir& d) {
         std::filesystem::remove(d / "base.psl");
         std::filesystem::create_directory(d / "base.psl");
       },
       TLoadError::kNotRegularFile},
      {"body_truncated",
       [](TCatalogue&, const TTempDir& d) {
         const std::string bytes = ReadFile(d / "base.psl");
         WriteFile(d / "base.psl", bytes.substr(0, bytes.size() - 5));
       },
       TLoadError::kSizesChanged},
      {"compressed_stream_damaged",
       [](TCatalogue& c, const TTempDir& d) {
         std::string bytes = ReadFile(d / "base.psl");
         // Skipping the 32-byte fixed part and the header lands 4 bytes into the stored compressed
         // body. XOR with 0x55 changes that byte whatever its value.
         bytes[static_cast<size_t>(32 + c.Bases[0].HeaderSize + 4)] ^= 0x55;
         WriteFile(d / "base.psl", bytes);
       },
       TLoadError::kDamaged},
      {"body_longer_than_body_size",
       [](TCatalogue& c, const TTempDir&) { c.Bases[0].BodySize -= 1; }, TLoadError::kDamaged},
      {"body_size_above_the_limit",
       [](TCatalogue& c, const TTempDir&) {
         c.Bases[0].BodySize = static_cast<int32_t>(kMaxBodySize) + 1;
       },
       TLoadError::kBodyTooLarge},
      {"body_size_beyond_what_the_stream_can_hold",
       [](TCatalogue& c, const TTempDir&) { c.Bases[0].BodySize = 0x7FFFFFFF; },
       TLoadError::kBodyTooLarge},
      {"no_such_base", [](TCatalogue& c, const TTempDir&) { c.Bases.clear(); },
       TLoadError::kUnreadable},
  };
  for (const auto& row : rows) {
    TTempDir dir;
    WriteFile(dir / "base.psl", MakeRecord("base", "Base", {"one", "two", "three"}));
    TCatalogue catalogue;
    ASSERT_TRUE(FindBases(dir / "pestrel", catalogue));
    row.damage(catalogue, dir);
    // The sentinel value shows that a failed load writes nothing to the output.
    std::string body = "kept";
    TLoadError error = TLoadError::kNone;
    EXPECT_FALSE(LoadBaseBody(catalogue, 0, body, &error)) << row.name;
    EXPECT_EQ(body, "kept") << row.name;
    EXPECT_EQ(error, row.error) << row.name;
    TItemList items = {"kept"};
    // The error is reset before the second call, so a value left over from the first call cannot
    // satisfy the check.
    error = TLoadError::kNone;
    EXPECT_FALSE(LoadBaseItems(catalogue, 0, items, &error)) << row.name;
    EXPECT_EQ(error, row.error) << row.name;
    ASSERT_EQ(items.size(), 1u) << row.name;
    EXPECT_EQ(items[0], "kept") << row.name;
  }
}

// Reserving text.size() * times up front means one allocation. For example, Repeat("a\r\n",
// kMaxItems) is 3 * kMaxItems bytes.
std::string Repeat(std::string_view text, size_t times) {
  std::string out;
  out.reserve(text.size() * times);
  for (size_t i = 0; i < times; ++i) out.append(text);
  return out;
}

// Every CR ends an item: a body of 1 MiB of CR (a kilobyte on disk) would be a million
// empty items. The limit is exact.
TEST(LoadBaseItems, RefusesABodyOfMoreItemsThanTheLimit) {
  struct Row {
    const char* name;
    std::string body;
    bool loads;
  };
  // kMaxItems lone CRs make exactly kMaxItems empty items, and one more CR goes over. A trailing
  // "x" without a line end still counts as an item. In the CRLF row the LF adds no item, so each
  // "a\r\n" is one.
  const std::vector<Row> rows = {
      {"limit_of_empty_items", std::string(kMaxItems, '\r'), true},
      {"one_empty_item_more", std::string(kMaxItems + 1, '\r'), false},
      {"one_more_without_its_line_end", std::string(kMaxItems, '\r') + "x", false},
      {"limit_of_crlf_items", Repeat("a\r\n", kMaxItems), true},
  };
  for (const auto& row : rows) {
    TTempDir dir;
    WriteFile(dir / "base.psl", BuildRecord("id=base\r\n", row.body));
    TCatalogue catalogue;
    ASSERT_TRUE(FindBases(dir / "pestrel", catalogue)) << row.name;
    TItemList items;
    TLoadError error = TLoadError::kNone;
    EXPECT_EQ(LoadBaseItems(catalogue, 0, items, &error), row.loads) << row.name;
    EXPECT_EQ(error, row.loads ? TLoadError::kNone : TLoadError::kTooManyItems) << row.name;
    // On refusal the list stays as it was, here empty.
    EXPECT_EQ(items.size(), row.loads ? kMaxItems : 0u) << row.name;
  }
}

TEST(LoadError, EveryReasonHasItsOwnTextInBothLanguages) {
  std::set<std::u16string> russian;
  std::set<std::string> english;
  for (const TLoadError error :
       {TLoadError::kUnreadable, TLoadError::kNotRegularFile, TLoadError::kNotABase,
        TLoadError::kSizesChanged, TLoadError::kDamaged, TLoadError::kBodyTooLarge,
        TLoadError::kTooManyItems, TLoadError::kOutOfMemory}) {
    // insert returns false for a duplicate, so two reasons sharing a text fail the check.
    EXPECT_TRUE(russian.insert(std::u16string(LoadErrorText(error))).second);
    EXPECT_TRUE(english.insert(std::string(LoadErrorEnglish(error))).second);
  }
  // No reason may have an empty text in either language.
  EXPECT_EQ(russian.count(u""), 0u);
  EXPECT_EQ(english.count(""), 0u);
}

TEST(LoadBaseBody, ABodyShorterThanItsStoredSizeIsAccepted) {
  TTempDir dir;
  WriteFile(dir / "base.psl", MakeRecord("base", "Base", {"one"}));
  TCatalogue catalogue;
  ASSERT_TRUE(FindBases(dir / "pestrel", catalogue));
  // The stored size is raised 100 above the real body, yet the load succeeds with the true
  // content. BodySize therefore bounds the body only from above.
  catalogue.Bases[0].BodySize += 100;
  std::string body;
  ASSERT_TRUE(LoadBaseBody(catalogue, 0, body));
  EXPECT_EQ(body, "one\r\n");
}

}  // namespace
}  // namespace pestrel
