#include "tools/psl/base_source.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "bases/messages.h"
#include "bases/record.h"
#include "text/cp1251.h"
#include "tools/psl/support.h"

namespace pestrel {

namespace {

std::string Place(const std::string& file, size_t line, size_t column) {
  if (line == 0) return Format(Tr("%s (column %s)"), file, column);
  return file + ":" + std::to_string(line) + ":" + std::to_string(column);
}

std::string CodePointName(uint32_t cp) {
  char text[16];
  std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(cp));
  return text;
}

// Characters in a UTF-8 prefix: every byte that does not continue a sequence starts one.
size_t CountCharacters(std::string_view utf8) {
  size_t count = 0;
  for (char c : utf8) {
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++count;
  }
  return count;
}

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

std::string_view Trim(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  return TrimTrailingBlanks(text);
}

constexpr std::array<std::string_view, 6> kSourceKeys = {"id",    "name",    "descr",
                                                         "items", "options", "date"};

}  // namespace

std::string TCp1251Writer::Convert(std::string_view utf8, const std::string& file, size_t line,
                                   size_t first_column) const {
  std::u16string text;
  size_t bad_column = 0;
  if (!DecodeUtf8(utf8, text, &bad_column)) {
    throw TUserError(Place(file, line, first_column + bad_column - 1) + ": " + Tr("invalid UTF-8"));
  }
  std::string out;
  out.reserve(text.size());
  size_t column = first_column;
  for (size_t i = 0; i < text.size(); ++i, ++column) {
    uint32_t cp = text[i];
    const bool pair = cp >= 0xD800 && cp <= 0xDBFF && i + 1 < text.size();
    if (pair) cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00u);
    unsigned char byte = 0;
    // A zero byte would end the text for the reader and silently cut off what follows.
    if (!pair && cp != 0 && UnicodeToCp1251(text[i], byte)) {
      out.push_back(static_cast<char>(byte));
    } else if (replace_) {
      out.push_back('?');
    } else {
      throw TUserError(Place(file, line, column) + ": " +
                       Format(Tr("character %s cannot be written in cp1251"), CodePointName(cp)));
    }
    if (pair) ++i;
  }
  return out;
}

std::vector<std::string> SplitSourceLines(std::string_view text) {
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    const size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) {
      lines.emplace_back(text.substr(start));
      break;
    }
    lines.emplace_back(text.substr(start, end - start));
    start = end + 1;
    if (text[end] == '\r' && start < text.size() && text[start] == '\n') ++start;
  }
  return lines;
}

std::string_view TrimTrailingBlanks(std::string_view line) {
  while (!line.empty() && IsBlank(line.back())) line.remove_suffix(1);
  return line;
}

void CollectItems(const std::vector<std::string>& lines, size_t first, size_t first_line_number,
                  const std::string& file, bool html, const TCp1251Writer& writer,
                  std::vector<std::string>& items) {
  const std::string_view separator = html ? " " : "|";
  size_t begin = first;
  const auto flush = [&](size_t end) {
    // Leading and trailing empty lines are dropped; an item of nothing but white space
    // (fortune files often end with one) is no item at all.
    while (begin < end && TrimTrailingBlanks(lines[begin]).empty()) ++begin;
    while (end > begin && TrimTrailingBlanks(lines[end - 1]).empty()) --end;
    if (begin == end) return;
    std::string item;
    for (size_t i = begin; i < end; ++i) {
      if (i > begin) item.append(separator);
      item += writer.Convert(TrimTrailingBlanks(lines[i]), file, first_line_number + i - first);
    }
    items.push_back(std::move(item));
  };
  for (size_t i = first; i < lines.size(); ++i) {
    if (TrimTrailingBlanks(lines[i]) == "%") {
      flush(i);
      begin = i + 1;
    }
  }
  flush(lines.size());
}

void CheckId(std::string_view id, const std::string& where) {
  if (id.empty()) throw TUserError(where + ": " + Tr("id is empty"));
  for (char c : id) {
    const bool ok =
        (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    // The id names the base file, so it must be a plain, portable file name.
    if (!ok) {
      throw TUserError(where + ": " +
                       Format(Tr("id '%s' may hold only ASCII letters, digits and _"), id));
    }
  }
}

void CheckDate(std::string_view date, const std::string& where) {
  const auto digits = [&](size_t from, size_t count) {
    int value = 0;
    for (size_t i = from; i < from + count; ++i) {
      if (date[i] < '0' || date[i] > '9') return -1;
      value = value * 10 + (date[i] - '0');
    }
    return value;
  };
  bool ok = date.size() == 10 && date[2] == '.' && date[5] == '.';
  if (ok) {
    const int day = digits(0, 2);
    const int month = digits(3, 2);
    ok = day >= 1 && day <= 31 && month >= 1 && month <= 12 && digits(6, 4) >= 0;
  }
  if (!ok) throw TUserError(where + ": " + Format(Tr("date '%s' is not DD.MM.YYYY"), date));
}

std::string TodayDate() {
  std::time_t now = std::time(nullptr);
  std::tm parts{};
  if (const char* epoch = std::getenv("SOURCE_DATE_EPOCH"); epoch && *epoch) {
    char* end = nullptr;
    const long long seconds = std::strtoll(epoch, &end, 10);
    if (*end != '\0' || seconds < 0) {
      throw TUserError(Format(Tr("SOURCE_DATE_EPOCH '%s' is not a number of seconds"), epoch));
    }
    now = static_cast<std::time_t>(seconds);
    gmtime_r(&now, &parts);
  } else {
    localtime_r(&now, &parts);
  }
  char text[32];
  std::snprintf(text, sizeof text, "%02d.%02d.%04d", parts.tm_mday, parts.tm_mon + 1,
                parts.tm_year + 1900);
  return text;
}

TBaseContent ReadBaseSource(const std::string& path, bool replace) {
  const std::vector<std::string> lines = SplitSourceLines(ReadWholeFile(path));
  const TCp1251Writer writer(replace);
  TBaseContent content;
  std::array<size_t, kSourceKeys.size()> key_line{};  // 0: not given
  size_t index = 0;
  bool blank_found = false;
  for (; index < lines.size(); ++index) {
    const size_t number = index + 1;
    const std::string where = path + ":" + std::to_string(number);
    const std::string_view line = TrimTrailingBlanks(lines[index]);
    if (line.empty()) {
      blank_found = true;
      break;
    }
    const size_t eq = line.find('=');
    if (eq == std::string_view::npos) {
      throw TUserError(where + ": " +
                       Tr("expected key=value in the header, or a blank line before the items"));
    }
    const std::string key = FoldAsciiCase(Trim(line.substr(0, eq)));
    if (key == "count") {
      throw TUserError(where + ": " + Tr("Count is counted from the items and cannot be given"));
    }
    size_t k = 0;
    while (k < kSourceKeys.size() && kSourceKeys[k] != key) ++k;
    if (k == kSourceKeys.size()) {
      throw TUserError(where + ": " +
                       Format(Tr("unknown header key '%s' (known: id, name, descr, items, "
                                 "options, date)"),
                              Trim(line.substr(0, eq))));
    }
    if (key_line[k] != 0) {
      throw TUserError(where + ": " +
                       Format(Tr("%s given twice (first on line %s)"), key, key_line[k]));
    }
    key_line[k] = number;
    size_t value_start = eq + 1;
    while (value_start < line.size() && IsBlank(line[value_start])) ++value_start;
    const std::string_view raw = line.substr(value_start);
    if (key == "id") CheckId(raw, where);
    if (key == "date") CheckDate(raw, where);
    std::string value =
        writer.Convert(raw, path, number, CountCharacters(line.substr(0, value_start)) + 1);
    if (key == "id") {
      content.Id = std::move(value);
    } else if (key == "name") {
      content.Name = std::move(value);
    } else if (key == "descr") {
      content.Descr = std::move(value);
    } else if (key == "items") {
      content.Items = std::move(value);
    } else if (key == "options") {
      content.Options = std::move(value);
    } else {
      content.Date = std::move(value);
    }
  }
  if (!blank_found) {
    throw TUserError(
        Format(Tr("%s: the header must be followed by a blank line, then the items"), path));
  }
  if (key_line[0] == 0) throw TUserError(Format(Tr("%s: the header has no id"), path));
  if (content.Date.empty()) content.Date = TodayDate();
  CollectItems(lines, index + 1, index + 2, path, HasOption(content.Options, "html"), writer,
               content.ItemTexts);
  return content;
}

std::string BuildHeaderText(const TBaseContent& content) {
  std::string header;
  const auto line = [&header](std::string_view key, std::string_view value) {
    header.append(key).append("=").append(value).append("\r\n");
  };
  line("id", content.Id);
  line("name", content.Name);
  line("descr", content.Descr);
  line("items", content.Items);
  line("options", content.Options);
  line("Count", std::to_string(content.ItemTexts.size()));
  line("date", content.Date);
  return header;
}

std::string BuildBodyText(const TBaseContent& content) {
  std::string body;
  for (const std::string& item : content.ItemTexts) body.append(item).append("\r\n");
  return body;
}

std::string BuildBaseRecord(const TBaseContent& content, const std::string& out_path) {
  // The reader refuses a base over its limits; psl does not write one.
  if (content.ItemTexts.size() > kMaxItems) {
    throw TUserError(Format(Tr("%s: the base has too many items (%s, at most %s)"), out_path,
                            content.ItemTexts.size(), kMaxItems));
  }
  const std::string header = BuildHeaderText(content);
  if (static_cast<int64_t>(header.size()) > kMaxHeaderSize) {
    throw TUserError(Format(Tr("%s: the header is too large (%s bytes, at most %s)"), out_path,
                            header.size(), kMaxHeaderSize));
  }
  const std::string body = BuildBodyText(content);
  if (static_cast<int64_t>(body.size()) > kMaxBodySize) {
    throw TUserError(Format(Tr("%s: the base is too large (%s bytes of text, at most %s)"),
                            out_path, body.size(), kMaxBodySize));
  }
  std::string record = BuildRecord(header, body);
  if (record.empty()) throw TUserError(Format(Tr("%s: compression failed"), out_path));
  return record;
}

}  // namespace pestrel
