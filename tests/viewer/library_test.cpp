// The main window's work without a window: discovery and its messages, the list, the
// information label, opening for the viewer, and files named or dropped later.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "bases/catalogue.h"
#include "bases/record.h"
#include "platform/memory.h"
#include "tests/bases/fixtures.h"
#include "tests/support/cp1251.h"
#include "tests/support/rows.h"
#include "text/cp1251.h"
#include "viewer/library.h"
#include "viewer/settings.h"
#include "viewer/viewer.h"

namespace pestrel {
namespace {

using testing::Cp;
using testing::MakeRecord;
using testing::ReadFile;
using testing::TTempDir;
using testing::WriteFile;

std::u16string U16(const std::string& utf8) {
  std::u16string text;
  EXPECT_TRUE(DecodeUtf8(utf8, text));
  return text;
}

std::string Base(const std::string& id, std::u16string_view name, std::u16string_view descr,
                 int items = 2) {
  std::string body;
  for (int i = 0; i < items; ++i) body += "item " + std::to_string(i) + "\r\n";
  return BuildRecord("id=" + id + "\r\nname=" + Cp(name) + "\r\ndescr=" + Cp(descr) +
                         "\r\ncount=" + std::to_string(items) + "\r\ndate=01.02.2009\r\n",
                     body);
}

// A bare program with two base files beside it, the user's folder with one, a shared
// folder with one; the user's folder is where drops go.
class LibraryLogic : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* folder : {"program", "user", "shared", "named"}) {
      std::filesystem::create_directories(dir_ / folder);
    }
    WriteFile(dir_ / "program/a.psl", Base("prog", u"Программа", u"Первая"));
    WriteFile(dir_ / "user/m.psl", Base("mine", u"Своя", u"Моя"));
    WriteFile(dir_ / "shared/s.psl", Base("shared", u"Общая", u"Для всех"));
    places_.ProgramPath = dir_ / "program/pestrel";
    places_.UserFolder = dir_ / "user";
    places_.SystemFolders = {dir_ / "shared"};
  }

  std::vector<std::string> Ids() const {
    std::vector<std::string> ids;
    for (const TOneBase& base : state_.Catalogue.Bases) ids.push_back(base.Id);
    return ids;
  }

  // What the next start lists from the same places (without named files).
  std::vector<std::string> NextStartIds() const {
    TBasePlaces places = places_;
    places.Files.clear();
    TCatalogue catalogue;
    FindBases(places, catalogue);
    std::vector<std::string> ids;
    for (const TOneBase& base : catalogue.Bases) ids.push_back(base.Id);
    return ids;
  }

  TTempDir dir_;
  TBasePlaces places_;
  TProgramState state_;
  TMemoryMessageBox messages_;
  TLibraryLogic logic_{state_, messages_};
};

TEST_F(LibraryLogic, NamedFilesComeFirstAndEachThatFailsIsNamedWithItsReason) {
  WriteFile(dir_ / "named/given.psl", Base("given", u"Названная", u"С командной строки"));
  WriteFile(dir_ / "named/text.psl", "not a base");
  places_.Files = {dir_ / "named/text.psl", dir_ / "named/given.psl", dir_ / "named/none.psl"};
  ASSERT_TRUE(logic_.FindBases(places_));
  EXPECT_EQ(Ids(), (std::vector<std::string>{"given", "prog", "mine", "shared"}));
  EXPECT_EQ(logic_.FirstGivenRow(), 0);
  EXPECT_EQ(logic_.Lines(),
            (std::vector<std::u16string>{u"Названная", u"Программа", u"Своя", u"Общая"}));
  // Both in one box.
  ASSERT_EQ(messages_.shown.size(), 1u);
  EXPECT_EQ(messages_.shown[0].first, u"Не удалось открыть базы из 2 файлов.");
  EXPECT_EQ(messages_.shown[0].second, TMessageIcon::Error);
  EXPECT_EQ(messages_.details[0],
            u"«" + U16(dir_ / "named/text.psl") + u"» — Файл не является базой.\n«" +
                U16(dir_ / "named/none.psl") + u"» — Файл базы не найден или не читается.");

  // Without a named file that gives a base, nothing opens at once.
  TProgramState plain_state;
  TMemoryMessageBox plain_messages;
  TLibraryLogic plain(plain_state, plain_messages);
  places_.Files.clear();
  ASSERT_TRUE(plain.FindBases(places_));
  EXPECT_EQ(plain.FirstGivenRow(), -1);
  EXPECT_TRUE(plain_messages.shown.empty());
}

// Ten thousand damaged files named at once gave ten thousand boxes before any window: now one
// box, which names the first of them and counts the rest.
TEST_F(LibraryLogic, ManyFilesThatFailAreToldInOneBox) {
  struct TRow {
    int Files;
    const char16_t* Text;
    const char16_t* Last;  // the detail's last line
  };
  for (const TRow& row :
       {TRow{21, u"Не удалось открыть базы из 21 файла.", u"…и ещё 11."},
        TRow{10000, u"Не удалось открыть базы из 10000 файлов.", u"…и ещё 9990."}}) {
    places_.Files.clear();
    for (int i = 0; i < row.Files; ++i) {
      places_.Files.push_back(dir_ / ("named/none" + std::to_string(i) + ".psl"));
    }
    TProgramState state;
    TMemoryMessageBox messages;
    TLibraryLogic logic(state, messages);
    ASSERT_TRUE(logic.FindBases(places_));
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].first, row.Text);
    const std::u16string& detail = messages.details[0];
    EXPECT_EQ(std::count(detail.begin(), detail.end(), u'\n'),
              static_cast<std::ptrdiff_t>(kListedFileFailures));
    EXPECT_TRUE(detail.starts_with(u"«" + U16(dir_ / "named/none0.psl") + u"» — "));
    EXPECT_TRUE(detail.ends_with(row.Last)) << ::testing::PrintToString(detail);

    // Handed over later, the same.
    const std::vector<std::string> later(places_.Files.begin(), places_.Files.end());
    EXPECT_EQ(logic.AddFiles(later), -1);
    ASSERT_EQ(messages.shown.size(), 2u);
    EXPECT_EQ(messages.shown[1].first, row.Text);
  }
}

TEST_F(LibraryLogic, NoBaseAnywhereSaysSoAfterTheFilesThatFailed) {
  places_ = {};
  places_.ProgramPath = dir_ / "named/pestrel";
  places_.Files = {dir_ / "named/none.psl"};
  EXPECT_FALSE(logic_.FindBases(places_));
  ASSERT_EQ(messages_.shown.size(), 2u);
  EXPECT_EQ(messages_.shown[1].first, u"Ошибка: не найдено ни одной базы!");
  EXPECT_EQ(messages_.shown[1].second, TMessageIcon::Error);
}

// Discovery begun on its own thread lists what discovery in place lists, with the same
// messages; one that is never taken (another reader runs) just ends.
TEST_F(LibraryLogic, DiscoveryBegunAheadListsWhatDiscoveryInPlaceLists) {
  WriteFile(dir_ / "named/given.psl", Base("given", u"Названная", u"С командной строки"));
  places_.Files = {dir_ / "named/given.psl", dir_ / "named/none.psl"};
  TCatalogue in_place;
  std::vector<TFileFailure> failures;
  ASSERT_TRUE(FindBases(places_, in_place, &failures));

  TDiscoveryAhead discovery(places_);
  EXPECT_EQ(discovery.Places().Files, places_.Files);
  ASSERT_TRUE(logic_.FindBases(discovery));
  ASSERT_EQ(state_.Catalogue.Bases.size(), in_place.Bases.size());
  for (size_t i = 0; i < in_place.Bases.size(); ++i) {
    SCOPED_TRACE(in_place.Bases[i].Path);
    EXPECT_EQ(state_.Catalogue.Bases[i].Id, in_place.Bases[i].Id);
    EXPECT_EQ(state_.Catalogue.Bases[i].Path, in_place.Bases[i].Path);
    EXPECT_EQ(state_.Catalogue.Bases[i].Origin, in_place.Bases[i].Origin);
  }
  EXPECT_EQ(state_.Catalogue.EmbeddedMode, in_place.EmbeddedMode);
  ASSERT_EQ(failures.size(), 1u);
  ASSERT_EQ(messages_.shown.size(), 1u);
  EXPECT_EQ(messages_.shown[0].first,
            u"Не удалось открыть базу из файла «" + U16(dir_ / "named/none.psl") + u"».");

  const TDiscoveryAhead untaken(places_);
}

// Each row shows its own base's values, also where two bases share a name.
TEST_F(LibraryLogic, InformationLabelFollowsTheRow) {
  WriteFile(dir_ / "program/b.psl", Base("prog2", u"Программа", u"Вторая", 5));
  ASSERT_TRUE(logic_.FindBases(places_));
  const auto& bases = state_.Catalogue.Bases;
  ASSERT_EQ(bases.size(), 4u);
  for (int row = 0; row < 2; ++row) {
    EXPECT_EQ(logic_.Lines()[static_cast<size_t>(row)], u"Программа");
    EXPECT_EQ(logic_.InfoLabelText(row),
              bases[static_cast<size_t>(row)].Id == "prog2"
                  ? u"Вторая\nВ базе 5 записей\nДата создания: 01.02.2009"
                  : u"Первая\nВ базе 2 записей\nДата создания: 01.02.2009");
  }
  EXPECT_EQ(logic_.InfoLabelText(-1), u"");
  EXPECT_EQ(logic_.InfoLabelText(logic_.Count()), u"");
}

TEST_F(LibraryLogic, OpenForReadingLoadsOrReportsAfterTheCallerIsReady) {
  ASSERT_TRUE(logic_.FindBases(places_));
  std::vector<std::string> events;
  const auto before = [&] { events.push_back("before"); };
  TReadingState reading;
  ASSERT_TRUE(logic_.OpenForReading(2, reading, before));
  EXPECT_EQ(reading.BaseIndex, 2);
  EXPECT_EQ(reading.Count(), 2);
  EXPECT_TRUE(events.empty());
  EXPECT_TRUE(messages_.shown.empty());

  std::filesystem::remove(dir_ / "user/m.psl");
  EXPECT_FALSE(logic_.OpenForReading(1, reading, before));
  EXPECT_EQ(reading.BaseIndex, 1);
  EXPECT_EQ(reading.Count(), 0);
  EXPECT_EQ(events, (std::vector<std::string>{"before"}));
  ASSERT_EQ(messages_.shown.size(), 1u);
  EXPECT_EQ(messages_.shown[0].first, u"Ошибка загрузки базы!");
  EXPECT_EQ(messages_.details[0], u"Файл базы не найден или не читается.");
}

// A later start's files go to the top in their order; one listed from that very file
// already is not listed twice, and the first of the request is the row to open.
TEST_F(LibraryLogic, FilesAddedLaterGoToTheTopOnce) {
  WriteFile(dir_ / "named/one.psl", Base("one", u"Один", u""));
  WriteFile(dir_ / "named/two.psl", Base("two", u"Два", u""));
  ASSERT_TRUE(logic_.FindBases(places_));
  EXPECT_EQ(
      logic_.AddFiles({dir_ / "named/one.psl", dir_ / "named/bad.psl", dir_ / "named/two.psl"}), 0);
  EXPECT_EQ(Ids(), (std::vector<std::string>{"one", "two", "prog", "mine", "shared"}));
  ASSERT_EQ(messages_.shown.size(), 1u);
  EXPECT_NE(messages_.shown[0].first.find(u"bad.psl"), std::u16string::npos);

  // Already listed: the user's own folder's file, and a file named before.
  EXPECT_EQ(logic_.AddFiles({dir_ / "user/m.psl"}), 3);
  EXPECT_EQ(logic_.AddFiles({dir_ / "named/two.psl", dir_ / "named/one.psl"}), 1);
  EXPECT_EQ(Ids(), (std::vector<std::string>{"one", "two", "prog", "mine", "shared"}));
  EXPECT_EQ(logic_.AddFiles({dir_ / "named/bad.psl"}), -1);
}

// A dropped base lands in the user's folder and in the row where the next start lists it.
TEST_F(LibraryLogic, DroppedFilesAreCopiedAndListedWhereTheNextStartListsThem) {
  WriteFile(dir_ / "named/z.psl", Base("z", u"Последняя", u""));
  WriteFile(dir_ / "named/a.psl", Base("a", u"Первая своя", u""));
  WriteFile(dir_ / "named/shared.psl", Base("shared", u"Своя общая", u""));
  ASSERT_TRUE(logic_.FindBases(places_));
  EXPECT_EQ(logic_.InstallFiles({dir_ / "named/z.psl"}), 2);
  EXPECT_EQ(logic_.InstallFiles({dir_ / "named/a.psl"}), 1);
  EXPECT_EQ(Ids(), NextStartIds());
  // The user's copy of a shared base's id hides the shared one from now on.
  EXPECT_EQ(logic_.InstallFiles({dir_ / "named/shared.psl"}), 3);
  EXPECT_EQ(Ids(), (std::vector<std::string>{"prog", "a", "mine", "shared", "z"}));
  EXPECT_EQ(Ids(), NextStartIds());
  EXPECT_TRUE(messages_.shown.empty());
  EXPECT_EQ(ReadFile(dir_ / "user/z.psl"), ReadFile(dir_ / "named/z.psl"));
}

struct TDropRow {
  const char* Name;
  // Makes the file to drop, in `named`, and returns its path.
  std::function<std::string(const TTempDir&)> Make;
  std::u16string Text;  // the box's text after "Файл «NAME» не добавлен в базы"
  std::u16string Detail;  // empty: not checked
  TMessageIcon Icon;
};

void PrintTo(const TDropRow& row, std::ostream* out) {
  *out << row.Name;
}

class DropRefused : public LibraryLogic, public ::testing::WithParamInterface<TDropRow> {};

TEST_P(DropRefused, SaysWhyAndWritesNothing) {
  ASSERT_TRUE(logic_.FindBases(places_));
  const std::string path = GetParam().Make(dir_);
  const std::vector<std::string> before = Ids();
  EXPECT_EQ(logic_.InstallFiles({path}), -1);
  EXPECT_EQ(Ids(), before);
  ASSERT_EQ(messages_.shown.size(), 1u);
  const std::u16string name = U16(std::filesystem::path(path).filename().string());
  EXPECT_EQ(messages_.shown[0].first, u"Файл «" + name + u"» не добавлен в базы" + GetParam().Text);
  if (!GetParam().Detail.empty()) {
    EXPECT_EQ(messages_.details[0], GetParam().Detail);
  }
  EXPECT_EQ(messages_.shown[0].second, GetParam().Icon);
  EXPECT_EQ(testing::ReadFile(dir_ / "user/m.psl"), Base("mine", u"Своя", u"Моя"));
  size_t files = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir_ / "user")) {
    ++files;
  }
  EXPECT_EQ(files, 1u) << "nothing but the user's own base in the folder";
}

INSTANTIATE_TEST_SUITE_P(
    Rows, DropRefused,
    ::testing::Values(TDropRow{"damaged",
                               [](const TTempDir& d) {
                                 std::string bytes = Base("d", u"Повреждённая", u"");
                                 bytes[bytes.size() - 2] ^= 0x11;
                                 WriteFile(d / "named/d.psl", bytes);
                                 return d / "named/d.psl";
                               },
                               u".", u"Данные базы повреждены.", TMessageIcon::Error},
                      TDropRow{"not_a_base",
                               [](const TTempDir& d) {
                                 WriteFile(d / "named/notes.txt", "text");
                                 return d / "named/notes.txt";
                               },
                               u".", u"Файл не является базой.", TMessageIcon::Error},
                      TDropRow{"id_of_the_programs_base",
                               [](const TTempDir& d) {
                                 WriteFile(d / "named/p.psl", Base("prog", u"Копия", u""));
                                 return d / "named/p.psl";
                               },
                               u": база «Программа» с тем же id уже есть в списке.",
                               {},
                               TMessageIcon::Exclamation},
                      TDropRow{"id_of_a_base_in_the_users_folder",
                               [](const TTempDir& d) {
                                 WriteFile(d / "named/m2.psl", Base("mine", u"Копия своей", u""));
                                 return d / "named/m2.psl";
                               },
                               u": база «Своя» с тем же id уже есть в списке.",
                               {},
                               TMessageIcon::Exclamation}),
    testing::TRowName());

// A file of the same name in the folder stays; the copy gets another name, and the box says
// so.
TEST_F(LibraryLogic, DropOfAnExistingNameTakesANewOneAndSaysSo) {
  WriteFile(dir_ / "named/m.psl", Base("other", u"Другая", u""));
  ASSERT_TRUE(logic_.FindBases(places_));
  const int row = logic_.InstallFiles({dir_ / "named/m.psl"});
  // "m-2.psl" comes before "m.psl" in byte order ("-" before ".").
  ASSERT_EQ(row, 1);
  EXPECT_EQ(state_.Catalogue.Bases[1].Path, dir_ / "user/m-2.psl");
  EXPECT_EQ(ReadFile(dir_ / "user/m.psl"), Base("mine", u"Своя", u"Моя"));
  ASSERT_EQ(messages_.shown.size(), 1u);
  EXPECT_EQ(messages_.shown[0].first,
            u"База «Другая» добавлена в файл «m-2.psl»: файл «m.psl» в папке баз уже есть.");
  EXPECT_EQ(messages_.shown[0].second, TMessageIcon::Information);
  EXPECT_EQ(Ids(), NextStartIds());
}

// The folders read again while the reader runs: what changed in them shows, in the rows
// the next start gives them; the program's bases and the files named stay where they are.
struct TFolderChangeRow {
  const char* Name;
  std::function<void(const TTempDir&)> Change;
  std::vector<std::string> Ids;  // after reading the folders again
  bool Changed;
};

void PrintTo(const TFolderChangeRow& row, std::ostream* out) {
  *out << row.Name;
}

class FolderChangeTest : public LibraryLogic,
                         public ::testing::WithParamInterface<TFolderChangeRow> {};

TEST_P(FolderChangeTest, ListsWhatTheFoldersHoldNow) {
  const TFolderChangeRow& row = GetParam();
  WriteFile(dir_ / "named/given.psl", Base("given", u"Названная", u""));
  places_.Files = {dir_ / "named/given.psl"};
  ASSERT_TRUE(logic_.FindBases(places_));
  row.Change(dir_);
  EXPECT_EQ(logic_.RereadFolders(), row.Changed);
  EXPECT_EQ(Ids(), row.Ids);
  EXPECT_EQ(logic_.Lines().size(), row.Ids.size());
  EXPECT_TRUE(messages_.shown.empty());
  // The same rows as a start with the same places would give.
  TCatalogue fresh;
  FindBases(places_, fresh);
  ASSERT_EQ(fresh.Bases.size(), state_.Catalogue.Bases.size());
  for (size_t k = 0; k < fresh.Bases.size(); ++k) {
    EXPECT_EQ(fresh.Bases[k].Path, state_.Catalogue.Bases[k].Path) << k;
    EXPECT_EQ(fresh.Bases[k].Origin, state_.Catalogue.Bases[k].Origin) << k;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, FolderChangeTest,
    ::testing::Values(
        TFolderChangeRow{
            "nothing", [](const TTempDir&) {}, {"given", "prog", "mine", "shared"}, false},
        TFolderChangeRow{
            "copied_in_before_the_users_file",
            [](const TTempDir& d) { WriteFile(d / "user/a.psl", Base("new", u"Новая", u"")); },
            {"given", "prog", "new", "mine", "shared"},
            true},
        TFolderChangeRow{"removed",
                         [](const TTempDir& d) { std::filesystem::remove(d / "user/m.psl"); },
                         {"given", "prog", "shared"},
                         true},
        TFolderChangeRow{"renamed_past_another",
                         [](const TTempDir& d) {
                           WriteFile(d / "user/n.psl", Base("other", u"Другая", u""));
                           std::filesystem::rename(d / "user/m.psl", d / "user/z.psl");
                         },
                         {"given", "prog", "other", "mine", "shared"},
                         true},
        TFolderChangeRow{
            "installed_in_a_shared_folder",
            [](const TTempDir& d) { WriteFile(d / "shared/t.psl", Base("team", u"Команда", u"")); },
            {"given", "prog", "mine", "shared", "team"},
            true},
        // A base of an id listed before the folders stays hidden, as on a start.
        TFolderChangeRow{"same_id_as_a_listed_base",
                         [](const TTempDir& d) {
                           WriteFile(d / "user/b.psl", Base("given", u"Двойник", u""));
                           WriteFile(d / "shared/p.psl", Base("mine", u"Двойник", u""));
                         },
                         {"given", "prog", "mine", "shared"},
                         false},
        TFolderChangeRow{"a_file_that_is_no_base",
                         [](const TTempDir& d) { WriteFile(d / "user/half.psl", "PSL"); },
                         {"given", "prog", "mine", "shared"},
                         false},
        TFolderChangeRow{"the_users_folder_gone",
                         [](const TTempDir& d) { std::filesystem::remove_all(d / "user"); },
                         {"given", "prog", "shared"},
                         true}),
    testing::TRowName());

// One start of the reader over the fixture's places with a data folder: its own state, so
// two of them read the same files as two starts would.
struct TStart {
  explicit TStart(const TBasePlaces& places) { EXPECT_TRUE(library.FindBases(places)); }

  // Opens `row`, runs `steps` on its viewer and closes it.
  void Read(int row, const std::function<void(TViewerLogic&)>& steps) {
    TReadingState reading;
    ASSERT_TRUE(library.OpenForReading(row, reading));
    TViewerLogic viewer(state, harness.Services(), std::move(reading));
    viewer.Show();
    steps(viewer);
    viewer.Close();
  }

  // The row of the base of `id` (the program folder's files come in the folder's order).
  int RowOf(const std::string& id) const {
    for (size_t k = 0; k < state.Catalogue.Bases.size(); ++k) {
      if (state.Catalogue.Bases[k].Id == id) return library.RowOfIndex(static_cast<int>(k));
    }
    ADD_FAILURE() << "no base " << id;
    return -1;
  }

  TProgramState state;
  TMemoryServices harness;
  TLibraryLogic library{state, harness.Messages};
};

// Favourites come first in the list from the first one on, outlive the run, keep the bases'
// rows apart from their catalogue indexes, and go with the last one.
TEST_F(LibraryLogic, FavouritesRowComesWithTheFirstAndGoesWithTheLast) {
  WriteFile(dir_ / "program/b.psl", Base("prog2", u"Вторая", u"", 5));
  places_.DataFolder = dir_ / "data";
  std::vector<std::string> starred;
  {
    TStart start(places_);
    EXPECT_EQ(start.library.RowCount(), 4);
    EXPECT_EQ(start.library.FavouritesRows(), 0);
    start.Read(start.RowOf("prog2"), [&](TViewerLogic& viewer) {
      EXPECT_FALSE(viewer.FavouriteOffered()) << "the information page is no item";
      EXPECT_FALSE(viewer.ToggleFavourite());
      for (int k = 0; k < 2; ++k) {
        viewer.NextItem();
        EXPECT_TRUE(viewer.FavouriteOffered());
        EXPECT_FALSE(viewer.IsFavourite());
        EXPECT_TRUE(viewer.ToggleFavourite());
        EXPECT_TRUE(viewer.IsFavourite());
        starred.emplace_back(viewer.Reading().Items[static_cast<size_t>(viewer.ShownItem())]);
      }
    });
    EXPECT_EQ(start.library.RowCount(), 5);
    const std::vector<std::u16string> lines = start.library.Lines();
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0], u"Избранное");
    EXPECT_EQ(lines[3], u"Своя");
    EXPECT_EQ(lines[static_cast<size_t>(start.RowOf("prog2"))], u"Вторая");
    EXPECT_NE(start.library.InfoLabelText(0).find(u"\nВ базе 2 записей\nДата создания: "),
              std::u16string::npos);
    EXPECT_EQ(start.library.InfoLabelText(start.RowOf("prog2")),
              u"\nВ базе 5 записей\nДата создания: 01.02.2009");
    EXPECT_EQ(start.library.IndexOfRow(3), 2);
    EXPECT_EQ(start.library.IndexOfRow(0), -1);
    // Files handed over later are rows after the favourites too.
    WriteFile(dir_ / "named/one.psl", Base("one", u"Один", u""));
    EXPECT_EQ(start.library.AddFiles({dir_ / "named/one.psl"}), 1);
    EXPECT_EQ(start.library.Lines()[1], u"Один");
    EXPECT_TRUE(start.harness.Messages.shown.empty());
  }
  // The next start: the same favourites, in the order added, read as a base.
  TStart again(places_);
  ASSERT_EQ(again.library.FavouritesRows(), 1);
  again.Read(0, [&](TViewerLogic& viewer) {
    EXPECT_TRUE(viewer.ReadingFavourites());
    EXPECT_EQ(viewer.PositionText(), u"Избранное · 2");
    viewer.NextItem();
    EXPECT_EQ(viewer.Reading().Items[0], starred[0]);
    EXPECT_EQ(viewer.ShownItem(), 0);
    EXPECT_EQ(viewer.PositionText(), u"Избранное · 1 / 2");
    // Taken out while reading them: still shown until the viewer closes, and can come back.
    EXPECT_TRUE(viewer.IsFavourite());
    EXPECT_FALSE(viewer.ToggleFavourite());
    EXPECT_FALSE(viewer.IsFavourite());
    EXPECT_EQ(viewer.Reading().Count(), 2);
    EXPECT_TRUE(viewer.ToggleFavourite());
    EXPECT_FALSE(viewer.ToggleFavourite());
    viewer.NextItem();
    EXPECT_FALSE(viewer.ToggleFavourite());
  });
  EXPECT_EQ(again.library.FavouritesRows(), 0);
  // The file handed over last time is not listed on this start.
  EXPECT_EQ(again.library.Lines().size(), 4u);
  EXPECT_EQ(ReadFile(dir_ / "data/favourites.tsv"), "");
  EXPECT_TRUE(again.harness.Messages.shown.empty());
}

// A favourite keeps the way its base shows it, also once read among the favourites.
TEST_F(LibraryLogic, AFavouriteShowsAsItsBaseShowsIt) {
  WriteFile(dir_ / "program/h.psl",
            BuildRecord("id=html\r\nname=H\r\noptions=html\r\n", Cp(u"<b>жирный</b>\r\n")));
  places_.DataFolder = dir_ / "data";
  TStart start(places_);
  start.Read(start.RowOf("html"),
             [](TViewerLogic& viewer) { EXPECT_TRUE(viewer.ToggleFavourite()); });
  start.Read(0, [&](TViewerLogic& viewer) {
    viewer.NextItem();
    EXPECT_TRUE(start.state.Page.HtmlMode);
    EXPECT_EQ(start.state.Page.LastPage, u"<b>жирный</b>");
  });
}

// A file that cannot be written is reported; the favourite still counts for this run.
TEST_F(LibraryLogic, FavouritesThatCannotBeWrittenAreReported) {
  WriteFile(dir_ / "data", "a file where the folder should be");
  places_.DataFolder = dir_ / "data";
  TStart start(places_);
  start.Read(0, [](TViewerLogic& viewer) {
    viewer.NextItem();
    EXPECT_TRUE(viewer.ToggleFavourite());
  });
  ASSERT_EQ(start.harness.Messages.shown.size(), 1u);
  EXPECT_EQ(start.harness.Messages.shown[0].first, u"Не удалось сохранить избранное.");
  EXPECT_NE(start.harness.Messages.details[0].find(U16(dir_ / "data")), std::u16string::npos);
  EXPECT_EQ(start.library.FavouritesRows(), 1);
}

// With "Продолжать с места" on, a base reopens in its order at its place, on the next start
// too; turned on while reading, it keeps that reading already.
TEST_F(LibraryLogic, ResumeReadingReopensTheOrderAndThePlace) {
  WriteFile(dir_ / "program/b.psl", Base("prog2", u"Вторая", u"", 30));
  places_.DataFolder = dir_ / "data";
  std::vector<int32_t> order;
  int32_t item = -1;
  {
    TStart start(places_);
    start.Read(start.RowOf("prog2"), [&](TViewerLogic& viewer) {
      for (int k = 0; k < 4; ++k) viewer.NextItem();
      EXPECT_EQ(viewer.PositionText(), u"Вторая · 4 / 30");
      viewer.SetResumeReading(true);
      order = viewer.Reading().Order;
      item = viewer.ShownItem();
    });
    EXPECT_EQ(ReadFile(dir_ / "data/positions.tsv").substr(0, 6), "prog2\t");
  }
  TStart again(places_);
  again.state.Settings.ResumeReading = true;  // as the settings file now says
  again.Read(again.RowOf("prog2"), [&](TViewerLogic& viewer) {
    EXPECT_EQ(viewer.Reading().Order, order);
    EXPECT_EQ(viewer.Reading().Position, 5);
    EXPECT_EQ(viewer.Reading().Order[5], item);
    // The information page says where "Далее" goes on, counted as the first reading counted.
    EXPECT_EQ(viewer.PositionText(), u"Вторая · продолжение с 5 / 30");
    viewer.NextItem();
    EXPECT_EQ(viewer.ShownItem(), order[6]);
    EXPECT_EQ(viewer.PositionText(), u"Вторая · 5 / 30");
    viewer.PreviousItem();
    viewer.PreviousItem();
    EXPECT_EQ(viewer.PositionText(), u"Вторая · 3 / 30");
  });
  // Off: every opening shuffles anew and keeps nothing. The viewer reads the option from
  // the settings file, so it is turned off there.
  again.state.Settings.ResumeReading = false;
  SaveSettings(again.harness.Store, again.state.Settings);
  std::vector<std::vector<int32_t>> orders;
  for (int k = 0; k < 3; ++k) {
    again.Read(again.RowOf("prog2"), [&](TViewerLogic& viewer) {
      EXPECT_EQ(viewer.Reading().Position, 1);
      EXPECT_EQ(viewer.PositionText(), u"Вторая · 30");
      orders.push_back(viewer.Reading().Order);
    });
  }
  EXPECT_FALSE(orders[0] == orders[1] && orders[1] == orders[2]);
}

// The favourites keep their place too, while none is added or removed.
TEST_F(LibraryLogic, ResumeReadingKeepsTheFavouritesPlaceWhileTheyStayTheSame) {
  WriteFile(dir_ / "program/b.psl", Base("prog2", u"Вторая", u"", 5));
  places_.DataFolder = dir_ / "data";
  TStart start(places_);
  start.state.Settings.ResumeReading = true;
  start.Read(start.RowOf("prog2"), [](TViewerLogic& viewer) {
    for (int k = 0; k < 3; ++k) {
      viewer.NextItem();
      viewer.ToggleFavourite();
    }
  });
  start.Read(0, [](TViewerLogic& viewer) {
    viewer.NextItem();
    viewer.NextItem();
  });
  start.Read(0, [](TViewerLogic& viewer) {
    EXPECT_EQ(viewer.Reading().Position, 1);
    EXPECT_EQ(viewer.PositionText(), u"Избранное · продолжение с 3 / 3");
    viewer.NextItem();
    EXPECT_EQ(viewer.ShownItem(), 2);
    viewer.ToggleFavourite();
  });
  start.Read(0, [](TViewerLogic& viewer) { EXPECT_EQ(viewer.Reading().Position, -1); });
}

}  // namespace
}  // namespace pestrel
