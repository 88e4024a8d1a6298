// Examining a file's records the way the reader will meet them.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "bases/file.h"

namespace pestrel {

struct TRecordSpan {
  int64_t Offset = 0;
  int64_t Size = 0;
};

struct TFileReport {
  bool Executable = false;  // the file has an executable image; records follow it
  int32_t ImageEnd = -1;
  // Records whose sizes could be read, in file order (their contents may still be damaged).
  std::vector<TRecordSpan> Records;
  size_t ItemCount = 0;
  // Faults of single records, each naming the record: "record 2 'anec' at offset 4096: ...".
  std::vector<std::string> RecordProblems;
  // Faults of the file as a whole: no record, stray bytes, records the reader will not see.
  std::vector<std::string> FileProblems;
  // What the reader shows less well but still shows, each naming the record: a header
  // without noun forms for the number of items.
  std::vector<std::string> Warnings;
};

// Examines every record of the file: magic, sizes, inflation of the body against its body
// size, the Count header against the items. It reads record by record, never the whole
// file: memory follows the largest body a record declares, not the file's size.
TFileReport ExamineFile(const TRegularFile& file);

// Prints each problem of the report on its own line "psl: PATH: PROBLEM"; true when there
// was any.
bool ReportProblems(const std::string& path, const TFileReport& report, std::ostream& err);

// Prints each warning of the report on its own line "psl: PATH: RECORD: warning: TEXT".
void ReportWarnings(const std::string& path, const TFileReport& report, std::ostream& err);

}  // namespace pestrel
