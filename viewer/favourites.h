// Favourites: items the reader keeps, each with its own text, so that it outlives its base
// being reordered, updated or removed; and the "base" the viewer opens to read them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "bases/catalogue.h"
#include "viewer/user_file.h"

namespace pestrel {

struct TReadingState;

inline constexpr std::string_view kFavouritesFileName = "favourites.tsv";
// The bounds of the file: favourites, bytes of one line (its text escaped, in UTF-8: an item
// of about half a million Russian letters), bytes of the whole file. Reading stops at the
// first one passed (see TUserFileLimits), and a favourite that would pass one is not added.
inline constexpr size_t kMaxFavourites = 10000;
inline constexpr size_t kMaxFavouriteLineBytes = size_t{1} << 20;
inline constexpr int64_t kMaxFavouritesFileBytes = int64_t{16} << 20;

// The id of the favourites' catalogue entry. A record's id is a header value, which ends at
// the first CR, so no base can carry this one.
inline constexpr std::string_view kFavouritesBaseId = "\rfavourites";
// The reading state's BaseIndex while the favourites are read: they are no catalogue entry,
// so that their list row moves no base's index.
inline constexpr int32_t kFavouritesBaseIndex = -2;

// The 64-bit FNV-1a hash of an item's stored (cp1251) text: the same on every machine and in
// every build, as it is kept in the file.
uint64_t ItemTextHash(std::string_view text);

struct TFavourite {
  std::string BaseId;  // cp1251, as its base's record carries it
  uint64_t Hash = 0;   // ItemTextHash(Text)
  std::string Text;    // the item as stored, cp1251
  std::string Added;   // the day it was added, YYYY-MM-DD
  // The option words of its base that decide how it shows ("html", "header") and whether
  // the filter is offered for it ("obscene"), kept so that it shows the same once its base
  // is gone.
  bool Html = false;
  bool Header = false;
  bool Obscene = false;
};

// A favourite of an item of a base whose "options" value is `options`.
TFavourite MakeFavourite(std::string_view base_id, std::string_view text, std::string_view options,
                         std::string_view added);

// Today's date in the local time zone, YYYY-MM-DD.
std::string TodayIsoDate();

// The favourite's line of the file, without its line end.
std::string FavouriteLine(const TFavourite& favourite);

// The favourites in the order they were added. In the file, one line each: base id, hash
// (16 hex digits), text, date added, option words (comma-separated), separated by TABs.
class TFavourites {
 public:
  // Every well-formed line, in order, in one pass and within the file's limits. A damaged
  // line (other than five fields, a bad escape, a text cp1251 cannot hold, an empty text or
  // one with a CR, which ends an item, a hash that does not fit the text, a bad date, a
  // favourite already read) is skipped and counted; the next save writes the file without
  // it. A missing file gives no favourites.
  TUserFileReading Load(const std::string& path);
  // False, with why in `error`, when the file could not be written.
  bool Save(const std::string& path, std::string& error) const;
  // The bytes Save writes.
  std::string FileBytes() const;
  size_t SkippedLines() const { return skipped_lines_; }

  const std::vector<TFavourite>& Items() const { return items_; }
  bool Contains(std::string_view base_id, std::string_view text) const;
  // False when it is a favourite already or its text is empty (an empty item shows no page
  // of its own).
  bool Add(TFavourite favourite);
  bool Remove(std::string_view base_id, std::string_view text);
  // Adds or removes it; true when it is a favourite afterwards.
  bool Toggle(const TFavourite& favourite);

 private:
  // A favourite is known by its base id and its text's hash.
  static std::string Key(std::string_view base_id, uint64_t hash);

  std::vector<TFavourite> items_;
  std::unordered_set<std::string> keys_;
  size_t skipped_lines_ = 0;
};

// The favourites' catalogue entry: Id kFavouritesBaseId, name "Избранное", a description,
// noun forms, Count, the date of the last addition, and the option "obscene" when any
// favourite's base has it.
TOneBase FavouritesCatalogueEntry(const std::vector<TFavourite>& favourites);

// The favourites as a base to read: their texts in the order added, each shown as its own
// base shows it. The first "Далее" shows the first favourite, the first "Назад" the last.
TReadingState FavouritesReadingState(const std::vector<TFavourite>& favourites, int32_t base_index);

}  // namespace pestrel
