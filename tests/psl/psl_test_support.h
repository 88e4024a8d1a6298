// Helpers for the psl tests: running commands, packing bases, reading records back. The
// temporary folders, files and cp1251 test text are the test-support library's.
#pragma once

#include <string>
#include <vector>

#include "bases/record.h"
#include "tests/support/cp1251.h"
#include "tests/support/environment.h"
#include "tests/support/files.h"
#include "tests/support/temp_dir.h"

namespace pestrel::psltest {

using testing::ReadFile;
using testing::TEnvironment;
using testing::ToCp1251;
using testing::TTempDir;
using testing::WriteFile;

std::string FixturePath(const std::string& name);  // under tests/data/psl

struct TRun {
  int Code = -1;
  std::string Out;
  std::string Err;
};

// Runs "psl ARGS..." in-process.
TRun Psl(const std::vector<std::string>& args);
// The same with both streams taken for a terminal.
TRun PslOnTerminal(const std::vector<std::string>& args);

// Packs DIR/NAME.psl from header lines and items given in UTF-8 (a fixed date is added);
// returns its path.
std::string PackBase(const TTempDir& dir, const std::string& name, const std::string& header,
                     const std::string& items);

// The fixed part and header text of the record at `offset` of `bytes`.
TRecordFixedPart FixedPartAt(const std::string& bytes, size_t offset = 0);
std::string HeaderAt(const std::string& bytes, size_t offset = 0);

}  // namespace pestrel::psltest
