/*
 * Runs psl inside the test process and reads back parts of the records it writes. Psl and
 * PslOnTerminal both go through Run, which gathers exit code, stdout and stderr from string
 * streams; the terminal variant marks both streams so psl behaves as it does on a terminal.
 * FixedPartAt and HeaderAt cut the fixed part and the header text at a byte offset, and PackBase
 * writes a source and packs it.
 */
#include "tests/psl/psl_test_support.h"

#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>

#include "tools/psl/psl.h"

namespace pestrel::psltest {

std::string FixturePath(const std::string& name) {
  return std::string(PESTREL_TEST_DATA) + "/psl/" + name;
}

namespace {

TRun Run(const std::vector<std::string>& args, bool terminal) {
  std::ostringstream out;
  std::ostringstream err;
  if (terminal) {
    MarkAsTerminal(out);
    MarkAsTerminal(err);
  }
  TRun run;
  // RunPsl writes into the string streams, so nothing reaches the process's real stdout or stderr.
  run.Code = RunPsl(args, out, err);
  run.Out = out.str();
  run.Err = err.str();
  return run;
}

}  // namespace

TRun Psl(const std::vector<std::string>& args) {
  return Run(args, /*terminal=*/false);
}

TRun PslOnTerminal(const std::vector<std::string>& args) {
  return Run(args, /*terminal=*/true);
}

TRecordFixedPart FixedPartAt(const std::string& bytes, size_t offset) {
  TRecordFixedPart part;
  // Throws, instead of returning an empty part, when the offset is past the end or no fixed part
  // parses there.
  if (offset > bytes.size() || !ParseFixedPart(std::string_view(bytes).substr(offset), part)) {
    throw std::runtime_error("no record at offset " + std::to_string(offset));
  }
  return part;
}

std::string HeaderAt(const std::string& bytes, size_t offset) {
  const TRecordFixedPart part = FixedPartAt(bytes, offset);
  // The header starts right after the kFixedPartSize bytes of the fixed part and is HeaderSize
  // bytes long.
  return bytes.substr(offset + static_cast<size_t>(kFixedPartSize),
                      static_cast<size_t>(part.HeaderSize));
}

std::string PackBase(const TTempDir& dir, const std::string& name, const std::string& header,
                     const std::string& items) {
  // The added date keeps the bytes independent of the day the test runs. `header` must end with a
  // newline so that the date line stands alone.
  WriteFile(dir / (name + ".txt"), header + "date=01.01.2009\n\n" + items);
  const TRun run = Psl({"pack", dir / (name + ".txt"), "-o", dir / (name + ".psl")});
  EXPECT_EQ(run.Code, 0) << run.Err;
  return dir / (name + ".psl");
}

}  // namespace pestrel::psltest
