#include "tools/psl/check.h"

#include <algorithm>
#include <cstring>

#include "bases/body.h"
#include "bases/catalogue.h"
#include "bases/header.h"
#include "bases/items.h"
#include "bases/messages.h"
#include "bases/record.h"
#include "text/cp1251.h"
#include "tools/psl/support.h"

namespace pestrel {

namespace {

std::string SizeProblem(const TRecordFixedPart& part, int64_t offset, int64_t file_size) {
  const int64_t record = part.RecordSize;
  const int64_t header = part.HeaderSize;
  const int64_t body = part.BodySize;
  if (record < 0 || header < 0 || body < 0) {
    return Format(Tr("negative size (record %s, header %s, body %s)"), record, header, body);
  }
  if (record < kFixedPartSize + header) {
    return Format(Tr("record size %s is smaller than 32 + header size %s"), record, header);
  }
  if (record > file_size - offset) {
    return Format(Tr("record size %s runs past the end of the file (%s bytes from the record's "
                     "start)"),
                  record, file_size - offset);
  }
  const int64_t compressed = record - kFixedPartSize - header;
  if (header > kMaxHeaderSize) {
    return Format(Tr("header size %s is over the limit of %s"), header, kMaxHeaderSize);
  }
  if (body > kMaxBodySize) {
    return Format(Tr("body size %s is over the limit of %s"), body, kMaxBodySize);
  }
  if (body > compressed * kMaxInflateRatio) {
    return Format(Tr("body size %s cannot come from %s compressed bytes"), body, compressed);
  }
  if (!RecordSizesSane(part, offset, file_size)) return Tr("sizes are not consistent");
  return {};
}

// What the inflation of a record's body says about it: its first problem, and a second,
// lesser one (bytes after the zlib stream).
struct TInflated {
  bool Ended = false;  // the zlib stream ended within the body size
  std::string Body;    // what the reader would get
  std::string Problem;
  std::string Trailing;
};

TInflated Inflate(const TRegularFile& file, int64_t offset, int64_t compressed, int32_t body_size) {
  TInflatedBody inflated = InflateRecordBody(file, offset, compressed, body_size);
  TInflated result;
  switch (inflated.End) {
    case TInflateEnd::kStreamEnded: {
      result.Ended = true;
      const size_t produced = inflated.Body.size();
      result.Body = std::move(inflated.Body);
      if (produced < static_cast<size_t>(body_size)) {
        result.Problem = Format(Tr("the body inflates to %s bytes, fewer than its body size of %s"),
                                produced, body_size);
      }
      if (inflated.Consumed < compressed) {
        result.Trailing = Format(Tr("%s bytes follow the zlib stream inside the record"),
                                 compressed - inflated.Consumed);
      }
      break;
    }
    case TInflateEnd::kTooLong:
      result.Problem =
          Format(Tr("the body inflates to more than its body size of %s bytes"), body_size);
      break;
    case TInflateEnd::kCutShort:
      result.Problem = Tr("the compressed body is cut short (its zlib stream does not end)");
      break;
    case TInflateEnd::kDamaged:
      result.Problem =
          Format(Tr("the compressed body is damaged (zlib: %s)"), inflated.ZlibMessage);
      break;
    case TInflateEnd::kUnreadable:
      result.Problem = Tr("the compressed body cannot be read");
      break;
    case TInflateEnd::kOutOfMemory:
      result.Problem = Tr("not enough memory to inflate the body");
      break;
  }
  return result;
}

bool AllDigits(const std::string& text) {
  if (text.empty() || text.size() > 9) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

}  // namespace

TFileReport ExamineFile(const TRegularFile& file) {
  TFileReport report;
  const int64_t file_size = file.Size();
  report.ImageEnd = ImageEnd(file);
  report.Executable = report.ImageEnd >= 0;
  const int64_t image_end = report.ImageEnd;
  if (report.Executable && file_size <= image_end) {
    report.FileProblems.push_back(
        Format(Tr("no base record after the executable image (it ends at %s)"), image_end));
    return report;
  }
  if (file_size == 0) {
    report.FileProblems.push_back(Tr("no base record: the file is empty"));
    return report;
  }
  // Record by record, as the reader reads them: the fixed part, the header, then the
  // compressed body a piece at a time. Nothing is read for the bytes after the last record.
  int64_t pos = RecordsStart(report.ImageEnd, file_size);
  for (int index = 1; pos < file_size; ++index) {
    char fixed[kFixedPartSize];
    const auto got = static_cast<size_t>(std::min<int64_t>(file_size - pos, kFixedPartSize));
    if (!file.ReadAt(pos, fixed, got)) {
      report.FileProblems.push_back(Format(Tr("cannot be read at offset %s"), pos));
      break;
    }
    const std::string_view rest(fixed, got);
    if (rest.size() < 4 || std::memcmp(rest.data(), kRecordMagic, 4) != 0) {
      if (index == 1) {
        report.FileProblems.push_back(
            report.Executable
                ? Format(Tr("no base record: no magic \"Psl\" where the executable image ends "
                            "(offset %s)"),
                         pos)
                : Tr("no base record: the file does not begin with the magic \"Psl\""));
      } else if (!report.Executable) {
        report.FileProblems.push_back(
            Format(Tr("%s stray bytes after the last record, at offset %s"), file_size - pos, pos));
      }
      // After the records of an executable the reader stops at the first non-record; what
      // follows is ignored (psl append pads with zeros there).
      break;
    }
    std::string name = Format(Tr("record %s at offset %s"), index, pos);
    TRecordFixedPart part;
    if (!ParseFixedPart(rest, part)) {
      report.RecordProblems.push_back(name + ": " + Tr("cut short inside its 32-byte fixed part"));
      break;
    }
    if (std::string problem = SizeProblem(part, pos, file_size); !problem.empty()) {
      // Without trustworthy sizes the next record cannot be found either.
      report.RecordProblems.push_back(name + ": " + problem);
      break;
    }
    std::string header_text;
    if (!file.ReadAt(pos + kFixedPartSize, static_cast<size_t>(part.HeaderSize), header_text)) {
      report.RecordProblems.push_back(name + ": " + Tr("its header cannot be read"));
      break;
    }
    // Split into lines once for every lookup, as discovery keeps it.
    const THeaderText header(std::move(header_text));
    const std::string id = HeaderValue(header, "id");
    name = Format(Tr("record %s '%s' at offset %s"), index, Cp1251ToUtf8(id), pos);
    report.Records.push_back({pos, part.RecordSize});

    const TInflated inflated = Inflate(
        file, pos + kFixedPartSize + part.HeaderSize,
        static_cast<int64_t>(part.RecordSize) - kFixedPartSize - part.HeaderSize, part.BodySize);
    if (!inflated.Problem.empty()) report.RecordProblems.push_back(name + ": " + inflated.Problem);
    if (!inflated.Trailing.empty()) {
      report.RecordProblems.push_back(name + ": " + inflated.Trailing);
    }
    const std::string count = HeaderValue(header, "Count");
    // Only a body that inflated can be counted; a damaged one was reported above.
    if (inflated.Ended) {
      const size_t items = CountLines(inflated.Body, kMaxItems);
      if (items > kMaxItems) {
        report.RecordProblems.push_back(
            name + ": " + Format(Tr("the body holds more items than the limit of %s"), kMaxItems));
      } else if (count.empty()) {
        report.RecordProblems.push_back(name + ": " + Tr("the header has no Count"));
      } else if (!AllDigits(count)) {
        report.RecordProblems.push_back(
            name + ": " + Format(Tr("Count '%s' is not a number"), Cp1251ToUtf8(count)));
      } else if (std::stoul(count) != items) {
        report.RecordProblems.push_back(
            name + ": " +
            Format(Tr("Count says %s, but the body holds %s items"), Cp1251ToUtf8(count), items));
      }
      if (items <= kMaxItems) report.ItemCount += items;
      // The information page, shown for a base of several items, says "В базе 2 ." without
      // them.
      if (items > 1 && items <= kMaxItems && !HasItemNouns(HeaderValue(header, "items"))) {
        report.Warnings.push_back(
            name + ": " +
            Tr("warning: the items value holds no noun forms for 1, for 2 and for 5 items; the "
               "information page shows the number of items without a noun (write, for "
               "example, items=запись,записи,записей)"));
      }
    }
    pos += part.RecordSize;
  }

  if (report.Executable && !report.Records.empty() && !CarriesRecords(image_end, file_size)) {
    report.FileProblems.push_back(
        Format(Tr("only %s bytes follow the executable image; the reader looks for records only "
                  "when more than %s do (psl append pads them)"),
               file_size - image_end, kAppendedSlack));
  }
  if (!report.Executable && report.Records.size() > 1) {
    report.FileProblems.push_back(
        Format(Tr("holds %s records, but the reader takes only the first from a base file"),
               report.Records.size()));
  }
  return report;
}

void ReportWarnings(const std::string& path, const TFileReport& report, std::ostream& err) {
  for (const std::string& warning : report.Warnings)
    err << "psl: " << path << ": " << warning << '\n';
}

bool ReportProblems(const std::string& path, const TFileReport& report, std::ostream& err) {
  for (const std::string& problem : report.RecordProblems) {
    err << "psl: " << path << ": " << problem << '\n';
  }
  for (const std::string& problem : report.FileProblems) {
    err << "psl: " << path << ": " << problem << '\n';
  }
  return !report.RecordProblems.empty() || !report.FileProblems.empty();
}

}  // namespace pestrel
