#include "viewer/party.h"

#include <gtest/gtest.h>

namespace pestrel {
namespace {

TEST(ViewerPartyTest, ReadingTimeIsTwentyCharactersASecondAndAtLeastSixSeconds) {
  struct TRow {
    size_t Characters;
    int64_t Ms;
  };
  for (const TRow& row :
       {TRow{0, 6000}, TRow{1, 6000}, TRow{119, 6000}, TRow{120, 6000}, TRow{121, 6050},
        TRow{139, 6950}, TRow{140, 7000}, TRow{1000, 50000}, TRow{56913, 2845650}}) {
    EXPECT_EQ(ReadingTimeMs(row.Characters), row.Ms) << row.Characters;
  }
}

TEST(ViewerPartyTest, CharactersAreThoseOfThePlainTextShown) {
  TPageState page;
  // "Заголовок", a line break, "Текст &": 9 + 1 + 7.
  page.LastPage = u"<h3 align=center>Заголовок</h3>Текст &amp;";
  EXPECT_EQ(ShownCharacters(page), 17u);
  page.LastPage = u"<b></b>";
  EXPECT_EQ(ShownCharacters(page), 0u);
}

}  // namespace
}  // namespace pestrel
