#include "viewer/favourites.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

#include "bases/header.h"
#include "bases/record.h"
#include "text/cp1251.h"
#include "viewer/state.h"
#include "viewer/user_file.h"

namespace pestrel {

namespace {

constexpr size_t kFields = 5;

std::string Cp1251(std::u16string_view text) {
  std::string out;
  EncodeCp1251(text, out);
  return out;
}

std::string HashField(uint64_t hash) {
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
  return text;
}

bool ParseHash(std::string_view field, uint64_t& hash) {
  if (field.size() != 16) return false;
  hash = 0;
  for (const char c : field) {
    uint64_t digit = 0;
    if (c >= '0' && c <= '9') {
      digit = static_cast<uint64_t>(c - '0');
    } else if (c >= 'a' && c <= 'f') {
      digit = static_cast<uint64_t>(c - 'a' + 10);
    } else if (c >= 'A' && c <= 'F') {
      digit = static_cast<uint64_t>(c - 'A' + 10);
    } else {
      return false;
    }
    hash = hash << 4 | digit;
  }
  return true;
}

bool IsDigits(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool IsIsoDate(std::string_view date) {
  if (date.size() != 10 || date[4] != '-' || date[7] != '-') return false;
  if (!IsDigits(date.substr(0, 4)) || !IsDigits(date.substr(5, 2)) ||
      !IsDigits(date.substr(8, 2))) {
    return false;
  }
  const int month = (date[5] - '0') * 10 + (date[6] - '0');
  const int day = (date[8] - '0') * 10 + (date[9] - '0');
  return month >= 1 && month <= 12 && day >= 1 && day <= 31;
}

std::string ModeField(const TFavourite& favourite) {
  std::string words;
  for (const auto& [on, word] :
       {std::pair{favourite.Html, "html"}, std::pair{favourite.Header, "header"},
        std::pair{favourite.Obscene, "obscene"}}) {
    if (!on) continue;
    if (!words.empty()) words += ',';
    words += word;
  }
  return words;
}

// The words are those MakeFavourite writes; a word it does not know is left out, so that a
// file from a later version still loads.
void ParseModeField(std::string_view field, TFavourite& favourite) {
  for (size_t from = 0; from <= field.size();) {
    size_t comma = field.find(',', from);
    if (comma == std::string_view::npos) comma = field.size();
    const std::string_view word = field.substr(from, comma - from);
    favourite.Html = favourite.Html || word == "html";
    favourite.Header = favourite.Header || word == "header";
    favourite.Obscene = favourite.Obscene || word == "obscene";
    from = comma + 1;
  }
}

bool ParseLine(std::string_view line, TFavourite& favourite) {
  const std::vector<std::string_view> fields = SplitFields(line);
  if (fields.size() != kFields) return false;
  if (!ParseTextField(fields[0], favourite.BaseId) || !ParseHash(fields[1], favourite.Hash) ||
      !ParseTextField(fields[2], favourite.Text) || favourite.Text.empty() ||
      favourite.Text.find('\r') != std::string::npos || !IsIsoDate(fields[3])) {
    return false;
  }
  // A text that no longer fits its hash was cut or changed: it is not the item that was kept.
  if (ItemTextHash(favourite.Text) != favourite.Hash) return false;
  favourite.Added = fields[3];
  ParseModeField(fields[4], favourite);
  return true;
}

}  // namespace

uint64_t ItemTextHash(std::string_view text) {
  uint64_t hash = 14695981039346656037ull;
  for (const char c : text) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 1099511628211ull;
  }
  return hash;
}

TFavourite MakeFavourite(std::string_view base_id, std::string_view text, std::string_view options,
                         std::string_view added) {
  TFavourite favourite;
  favourite.BaseId = base_id;
  favourite.Text = text;
  favourite.Hash = ItemTextHash(text);
  favourite.Added = added;
  favourite.Html = HasOption(options, "html");
  favourite.Header = HasOption(options, "header");
  favourite.Obscene = HasOption(options, "obscene");
  return favourite;
}

std::string TodayIsoDate() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[16];
  std::strftime(text, sizeof text, "%Y-%m-%d", &local);
  return text;
}

std::string FavouriteLine(const TFavourite& favourite) {
  return TextField(favourite.BaseId) + '\t' + HashField(favourite.Hash) + '\t' +
         TextField(favourite.Text) + '\t' + favourite.Added + '\t' + ModeField(favourite);
}

std::string TFavourites::Key(std::string_view base_id, uint64_t hash) {
  std::string key(reinterpret_cast<const char*>(&hash), sizeof hash);
  return key.append(base_id);
}

TUserFileReading TFavourites::Load(const std::string& path) {
  items_.clear();
  keys_.clear();
  skipped_lines_ = 0;
  return ReadUserFile(path, {kMaxFavourites, kMaxFavouriteLineBytes, kMaxFavouritesFileBytes},
                      [this](std::string_view line) {
                        TFavourite favourite;
                        if (ParseLine(line, favourite) &&
                            keys_.insert(Key(favourite.BaseId, favourite.Hash)).second) {
                          items_.push_back(std::move(favourite));
                          return true;
                        }
                        ++skipped_lines_;
                        return false;
                      });
}

std::string TFavourites::FileBytes() const {
  std::string bytes;
  for (const TFavourite& favourite : items_) bytes.append(FavouriteLine(favourite)).append("\n");
  return bytes;
}

bool TFavourites::Save(const std::string& path, std::string& error) const {
  return WriteUserFile(path, FileBytes(), error);
}

bool TFavourites::Contains(std::string_view base_id, std::string_view text) const {
  return keys_.contains(Key(base_id, ItemTextHash(text)));
}

bool TFavourites::Add(TFavourite favourite) {
  if (favourite.Text.empty()) return false;
  favourite.Hash = ItemTextHash(favourite.Text);
  if (!keys_.insert(Key(favourite.BaseId, favourite.Hash)).second) return false;
  items_.push_back(std::move(favourite));
  return true;
}

bool TFavourites::Remove(std::string_view base_id, std::string_view text) {
  const uint64_t hash = ItemTextHash(text);
  if (keys_.erase(Key(base_id, hash)) == 0) return false;
  std::erase_if(items_, [&](const TFavourite& favourite) {
    return favourite.Hash == hash && favourite.BaseId == base_id;
  });
  return true;
}

bool TFavourites::Toggle(const TFavourite& favourite) {
  if (Remove(favourite.BaseId, favourite.Text)) return false;
  return Add(favourite);
}

TOneBase FavouritesCatalogueEntry(const std::vector<TFavourite>& favourites) {
  std::string last_added;
  bool obscene = false;
  for (const TFavourite& favourite : favourites) {
    last_added = std::max(last_added, favourite.Added);
    obscene = obscene || favourite.Obscene;
  }
  // The date as base headers write it, DD.MM.YYYY.
  std::string date;
  if (last_added.size() == 10) {
    date = last_added.substr(8, 2) + "." + last_added.substr(5, 2) + "." + last_added.substr(0, 4);
  }
  TOneBase entry;
  entry.Id = kFavouritesBaseId;
  entry.Name = Cp1251(u"Избранное");
  // Their order is the order they were added: "noshuffle" says so to whatever reads the
  // header.
  entry.Header = "name=" + entry.Name + "\r\ndescr=" +
                 Cp1251(
                     u"Записи, отмеченные командой «В избранное», в том порядке, в каком "
                     u"их добавляли.") +
                 "\r\nitems=" + Cp1251(kGenericItemForms) + "\r\noptions=noshuffle" +
                 (obscene ? " obscene" : "") + "\r\nCount=" + std::to_string(favourites.size()) +
                 "\r\ndate=" + date + "\r\n";
  return entry;
}

TReadingState FavouritesReadingState(const std::vector<TFavourite>& favourites,
                                     int32_t base_index) {
  std::vector<std::string> texts;
  TReadingState reading;
  for (const TFavourite& favourite : favourites) {
    texts.push_back(favourite.Text);
    reading.ItemModes.push_back({favourite.Html, favourite.Header});
  }
  reading.Items = TItemList::FromTexts(texts);
  for (int32_t k = 0; k < reading.Count(); ++k) reading.Order.push_back(k);
  // Before the first item: "Далее" steps to Order[0] and "Назад" wraps to the last one.
  reading.Position = -1;
  reading.BaseIndex = base_index;
  return reading;
}

}  // namespace pestrel
