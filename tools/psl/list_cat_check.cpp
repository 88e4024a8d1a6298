// psl list, psl cat, psl check: looking into base files and executables.
#include <string>

#include "bases/body.h"
#include "bases/header.h"
#include "bases/messages.h"
#include "bases/record.h"
#include "text/cp1251.h"
#include "tools/psl/check.h"
#include "tools/psl/psl.h"
#include "tools/psl/support.h"
#include "viewer/fortune_text.h"

namespace pestrel {

namespace {

// A header value for a tab-separated line.
std::string Column(std::string_view cp1251) {
  return TabField(Cp1251ToUtf8(cp1251));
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
  if (parsed.Positional.empty()) throw TUserError(Tr("list takes at least one FILE"));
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
  if (parsed.Positional.size() != 1) throw TUserError(Tr("cat takes one FILE"));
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
    out << FortuneEntryText(item, html) << '\n';
  }
  return 0;
}

int Check(const TCommandArgs& args, std::ostream& out, std::ostream& err) {
  const TParsedArgs parsed = ParseArgs(args, {});
  if (parsed.Positional.empty()) throw TUserError(Tr("check takes at least one FILE"));
  int status = 0;
  for (const std::string& path : parsed.Positional) {
    status |= GuardCommand(err, [&] {
      const TFileReport report = ExamineFile(OpenForReading(path));
      const bool problems = ReportProblems(path, report, err);
      ReportWarnings(path, report, err);
      if (problems) return 1;
      const size_t records = report.Records.size();
      out << Format(Tr("%s: ok, %s, %s"), path,
                    Format(TrPlural("%s record", "%s records", records), records),
                    Format(TrPlural("%s item", "%s items", report.ItemCount), report.ItemCount))
          << '\n';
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
