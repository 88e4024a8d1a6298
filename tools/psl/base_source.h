// Turning UTF-8 texts (base sources, fortune files, command-line values) into the cp1251
// header and body of a record.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace pestrel {

// The header values and items of a base, already in cp1251.
struct TBaseContent {
  std::string Id;
  std::string Name;
  std::string Descr;
  std::string Items;  // noun forms, "стих,стиха,стихов"
  std::string Options;
  std::string Date;
  std::vector<std::string> ItemTexts;
};

// Converts UTF-8 to cp1251. A character cp1251 cannot hold is an error naming where it
// stands, or becomes "?" when `replace` is on.
class TCp1251Writer {
 public:
  explicit TCp1251Writer(bool replace) : replace_(replace) {}

  // `file` and `line` name the source line for messages; `first_column` is the 1-based
  // column of the text's first character within that line. A `line` of 0 means the text is
  // not from a file (a command-line value, named by `file`).
  std::string Convert(std::string_view utf8, const std::string& file, size_t line,
                      size_t first_column = 1) const;

 private:
  bool replace_;
};

// A text file split into lines at LF, CR LF or CR, a leading byte-order mark removed.
std::vector<std::string> SplitSourceLines(std::string_view text);

// Drops spaces and tabs at the end of a line.
std::string_view TrimTrailingBlanks(std::string_view line);

// Splits lines [first, lines.size()) into items at lines holding only "%" and appends each
// item that holds more than white space to `items`: trailing blanks of its lines and its
// leading and trailing empty lines dropped, its lines joined with "|" (with one blank for an
// HTML base, where "|" means nothing). `first_line_number` is the 1-based number of
// lines[first] in `file`.
void CollectItems(const std::vector<std::string>& lines, size_t first, size_t first_line_number,
                  const std::string& file, bool html, const TCp1251Writer& writer,
                  std::vector<std::string>& items);

// Reads a base source: "key=value" header lines, a blank line, then the items separated by
// "%" lines. Every mistake is a user error naming the file and line.
TBaseContent ReadBaseSource(const std::string& path, bool replace);

// Checks a header value against the format; `where` names it in the message.
void CheckId(std::string_view id, const std::string& where);
void CheckDate(std::string_view date, const std::string& where);

// Today as DD.MM.YYYY; SOURCE_DATE_EPOCH, when set, stands for "today" so that builds can be
// reproduced.
std::string TodayDate();

// The record's header text (CR LF after every line, keys in the format's order, "Count"
// from the items) and its body (every item followed by CR LF).
std::string BuildHeaderText(const TBaseContent& content);
std::string BuildBodyText(const TBaseContent& content);

// The complete record; a user error naming `out_path` when the base is too large.
std::string BuildBaseRecord(const TBaseContent& content, const std::string& out_path);

}  // namespace pestrel
