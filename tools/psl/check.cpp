#include "tools/psl/check.h"

#include <algorithm>
#include <cstring>

#include "bases/body.h"
#include "bases/catalogue.h"
#include "bases/cp1251.h"
#include "bases/header.h"
#include "bases/items.h"
#include "bases/record.h"
#include "tools/psl/support.h"

namespace pestrel {

namespace {

std::string SizeProblem(const TRecordFixedPart& part, int64_t offset, int64_t file_size) {
  const int64_t record = part.RecordSize;
  const int64_t header = part.HeaderSize;
  const int64_t body = part.BodySize;
  const auto num = [](int64_t n) { return std::to_string(n); };
  if (record < 0 || header < 0 || body < 0) {
    return "negative size (record " + num(record) + ", header " + num(header) + ", body " +
           num(body) + ")";
  }
  if (record < kFixedPartSize + header) {
    return "record size " + num(record) + " is smaller than 32 + header size " + num(header);
  }
  if (record > file_size - offset) {
    return "record size " + num(record) + " runs past the end of the file (" +
           num(file_size - offset) + " bytes from the record's start)";
  }
  const int64_t compressed = record - kFixedPartSize - header;
  if (header > kMaxHeaderSize) {
    return "header size " + num(header) + " is over the limit of " + num(kMaxHeaderSize);
  }
  if (body > kMaxBodySize) {
    return "body size " + num(body) + " is over the limit of " + num(kMaxBodySize);
  }
  if (body > compressed * kMaxInflateRatio) {
    return "body size " + num(body) + " cannot come from " + num(compressed) + " compressed bytes";
  }
  if (!RecordSizesSane(part, offset, file_size)) return "sizes are not consistent";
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
  const std::string size_text = std::to_string(body_size);
  switch (inflated.End) {
    case TInflateEnd::kStreamEnded: {
      result.Ended = true;
      const size_t produced = inflated.Body.size();
      result.Body = std::move(inflated.Body);
      if (produced < static_cast<size_t>(body_size)) {
        result.Problem = "the body inflates to " + std::to_string(produced) +
                         " bytes, fewer than its body size of " + size_text;
      }
      if (inflated.Consumed < compressed) {
        result.Trailing = std::to_string(compressed - inflated.Consumed) +
                          " bytes follow the zlib stream inside the record";
      }
      break;
    }
    case TInflateEnd::kTooLong:
      result.Problem = "the body inflates to more than its body size of " + size_text + " bytes";
      break;
    case TInflateEnd::kCutShort:
      result.Problem = "the compressed body is cut short (its zlib stream does not end)";
      break;
    case TInflateEnd::kDamaged:
      result.Problem = "the compressed body is damaged (zlib: " + inflated.ZlibMessage + ")";
      break;
    case TInflateEnd::kUnreadable:
      result.Problem = "the compressed body cannot be read";
      break;
    case TInflateEnd::kOutOfMemory:
      result.Problem = "not enough memory to inflate the body";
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
    report.FileProblems.push_back("no base record after the executable image (it ends at " +
                                  std::to_string(image_end) + ")");
    return report;
  }
  if (file_size == 0) {
    report.FileProblems.push_back("no base record: the file is empty");
    return report;
  }
  // Record by record, as the reader reads them: the fixed part, the header, then the
  // compressed body a piece at a time. Nothing is read for the bytes after the last record.
  int64_t pos = RecordsStart(report.ImageEnd, file_size);
  for (int index = 1; pos < file_size; ++index) {
    char fixed[kFixedPartSize];
    const auto got = static_cast<size_t>(std::min<int64_t>(file_size - pos, kFixedPartSize));
    if (!file.ReadAt(pos, fixed, got)) {
      report.FileProblems.push_back("cannot be read at offset " + std::to_string(pos));
      break;
    }
    const std::string_view rest(fixed, got);
    if (rest.size() < 4 || std::memcmp(rest.data(), kRecordMagic, 4) != 0) {
      if (index == 1) {
        report.FileProblems.push_back(
            report.Executable ? "no base record: no magic \"Psl\" where the executable image "
                                "ends (offset " +
                                    std::to_string(pos) + ")"
                              : "no base record: the file does not begin with the magic \"Psl\"");
      } else if (!report.Executable) {
        report.FileProblems.push_back(std::to_string(file_size - pos) +
                                      " stray bytes after the last record, at offset " +
                                      std::to_string(pos));
      }
      // After the records of an executable the reader stops at the first non-record; what
      // follows is ignored (psl append pads with zeros there).
      break;
    }
    std::string name = "record " + std::to_string(index) + " at offset " + std::to_string(pos);
    TRecordFixedPart part;
    if (!ParseFixedPart(rest, part)) {
      report.RecordProblems.push_back(name + ": cut short inside its 32-byte fixed part");
      break;
    }
    if (std::string problem = SizeProblem(part, pos, file_size); !problem.empty()) {
      // Without trustworthy sizes the next record cannot be found either.
      report.RecordProblems.push_back(name + ": " + problem);
      break;
    }
    std::string header_text;
    if (!file.ReadAt(pos + kFixedPartSize, static_cast<size_t>(part.HeaderSize), header_text)) {
      report.RecordProblems.push_back(name + ": its header cannot be read");
      break;
    }
    // Split into lines once for every lookup, as discovery keeps it.
    const THeaderText header(std::move(header_text));
    const std::string id = HeaderValue(header, "id");
    name = "record " + std::to_string(index) + " '" + Cp1251ToUtf8(id) + "' at offset " +
           std::to_string(pos);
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
        report.RecordProblems.push_back(name + ": the body holds more items than the limit of " +
                                        std::to_string(kMaxItems));
      } else if (count.empty()) {
        report.RecordProblems.push_back(name + ": the header has no Count");
      } else if (!AllDigits(count)) {
        report.RecordProblems.push_back(name + ": Count '" + Cp1251ToUtf8(count) +
                                        "' is not a number");
      } else if (std::stoul(count) != items) {
        report.RecordProblems.push_back(name + ": Count says " + count + ", but the body holds " +
                                        std::to_string(items) + " items");
      }
      if (items <= kMaxItems) report.ItemCount += items;
    }
    pos += part.RecordSize;
  }

  if (report.Executable && !report.Records.empty() && !CarriesRecords(image_end, file_size)) {
    report.FileProblems.push_back(
        "only " + std::to_string(file_size - image_end) +
        " bytes follow the executable image; the reader looks for records only when more than " +
        std::to_string(kAppendedSlack) + " do (psl append pads them)");
  }
  if (!report.Executable && report.Records.size() > 1) {
    report.FileProblems.push_back("holds " + std::to_string(report.Records.size()) +
                                  " records, but the reader takes only the first from a base file");
  }
  return report;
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
