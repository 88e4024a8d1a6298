// psl list, psl cat, psl check: looking into base files and executables.
#include <string>

#include "bases/body.h"
#include "bases/cp1251.h"
#include "bases/header.h"
#include "bases/record.h"
#include "tools/psl/check.h"
#include "tools/psl/psl.h"
#include "tools/psl/support.h"

namespace pestrel {

namespace {

// A header value for a tab-separated line: tabs and line breaks would break the columns,
// and the other control characters are not printed whatever the output is.
std::string Column(std::string_view cp1251) {
  std::string text = Cp1251ToUtf8(cp1251);
  for (char& c : text) {
    if (c == '\t' || c == '\n' || c == '\r') c = ' ';
  }
  return ReplaceControlCharacters(text);
}

std::string JsonEscape(unsigned code) {
  static constexpr char kHex[] = "0123456789abcdef";
  return std::string("\\u00") + kHex[code >> 4] + kHex[code & 0xF];
}

std::string JsonString(std::string_view text) {
  // File names are bytes; what is not UTF-8 in them would make the whole output invalid
  // JSON.
  const std::string utf8 = ReplaceInvalidUtf8(text);
  std::string out = "\"";
  for (size_t i = 0; i < utf8.size(); ++i) {
    const char c = utf8[i];
    const auto byte = static_cast<unsigned char>(c);
    // The C1 controls (U+0080 to U+009F, two bytes in UTF-8) are escaped as the C0 ones are,
    // so that no control character reaches a terminal raw.
    if (byte == 0xC2 && i + 1 < utf8.size() && static_cast<unsigned char>(utf8[i + 1]) <= 0x9F) {
      out += JsonEscape(static_cast<unsigned char>(utf8[++i]));
      continue;
    }
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (byte < 0x20 || byte == 0x7F) {
          out += JsonEscape(byte);
        } else {
          out += c;
        }
    }
  }
  return out + "\"";
}

// The Count header as a JSON number, or null when it is not one.
std::string JsonCount(const std::string& count) {
  if (count.empty() || count.size() > 9) return "null";
  for (char c : count) {
    if (c < '0' || c > '9') return "null";
  }
  return std::to_string(std::stol(count));
}

int List(const TCommandArgs& args, std::ostream& out, std::ostream& err) {
  const TParsedArgs parsed = ParseArgs(args, {{"--json", false}});
  if (parsed.Positional.empty()) throw TUserError("list takes at least one FILE");
  const bool json = parsed.HasFlag("--json");
  // As grep does: with several files each line says which file it is from.
  const bool name_files = parsed.Positional.size() > 1;
  int status = 0;
  bool first_object = true;
  if (json) out << "[";
  for (const std::string& path : parsed.Positional) {
    // One unreadable file does not hide the others.
    status |= GuardCommand(err, [&] {
      const TCatalogue catalogue = RecordsOrError(path);
      for (const TOneBase& base : catalogue.Bases) {
        const std::string count = HeaderValue(base.Header, "Count");
        const std::string options = HeaderValue(base.Header, "options");
        if (json) {
          out << (first_object ? "\n" : ",\n") << "  {\"file\": " << JsonString(path)
              << ", \"offset\": " << base.RecordOffset << ", \"record_size\": " << base.RecordSize
              << ", \"header_size\": " << base.HeaderSize << ", \"body_size\": " << base.BodySize
              << ", \"id\": " << JsonString(Cp1251ToUtf8(base.Id))
              << ", \"name\": " << JsonString(Cp1251ToUtf8(base.Name))
              << ", \"count\": " << JsonCount(count)
              << ", \"options\": " << JsonString(Cp1251ToUtf8(options)) << "}";
          first_object = false;
        } else {
          if (name_files) out << ReplaceControlCharacters(path) << '\t';
          out << base.RecordOffset << '\t' << base.RecordSize << '\t' << base.HeaderSize << '\t'
              << base.BodySize << '\t' << Column(base.Id) << '\t' << Column(base.Name) << '\t'
              << Column(count) << '\t' << Column(options) << '\n';
        }
      }
      return 0;
    });
  }
  if (json) out << (first_object ? "]\n" : "\n]\n");
  return status;
}

int Cat(const TCommandArgs& args, std::ostream& out) {
  const TParsedArgs parsed = ParseArgs(args, {{"--id", true}});
  if (parsed.Positional.size() != 1) throw TUserError("cat takes one FILE");
  const std::string& path = parsed.Positional[0];
  const TCatalogue catalogue = RecordsOrError(path);
  const int index = SelectBase(catalogue, path, parsed.Value("--id"));
  const TOneBase& base = catalogue.Bases[static_cast<size_t>(index)];
  const TItemList items = LoadItemsOrError(catalogue, index, path);
  // Printed so that psl pack reads the same items back: "|" as line breaks, "%" between.
  const bool html = HasOption(HeaderValue(base.Header, "options"), "html");
  bool first = true;
  for (const std::string_view item : items) {
    if (!first) out << "%\n";
    first = false;
    std::string text = Cp1251ToUtf8(item);
    if (!html) {
      for (char& c : text) {
        if (c == '|') c = '\n';
      }
    }
    out << text << '\n';
  }
  return 0;
}

int Check(const TCommandArgs& args, std::ostream& out, std::ostream& err) {
  const TParsedArgs parsed = ParseArgs(args, {});
  if (parsed.Positional.empty()) throw TUserError("check takes at least one FILE");
  int status = 0;
  for (const std::string& path : parsed.Positional) {
    status |= GuardCommand(err, [&] {
      const TFileReport report = ExamineFile(OpenForReading(path));
      if (ReportProblems(path, report, err)) return 1;
      out << path << ": ok, " << report.Records.size()
          << (report.Records.size() == 1 ? " record, " : " records, ") << report.ItemCount
          << (report.ItemCount == 1 ? " item\n" : " items\n");
      return 0;
    });
  }
  return status;
}

}  // namespace

int RunList(const TCommandArgs& args, std::ostream& out, std::ostream& err) {
  return GuardCommand(err, [&] { return List(args, out, err); });
}

int RunCat(const TCommandArgs& args, std::ostream& out, std::ostream& err) {
  return GuardCommand(err, [&] { return Cat(args, out); });
}

int RunCheck(const TCommandArgs& args, std::ostream& out, std::ostream& err) {
  return GuardCommand(err, [&] { return Check(args, out, err); });
}

}  // namespace pestrel
