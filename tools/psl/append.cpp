// psl append: records after a program's executable image.
#include <sys/stat.h>

#include <filesystem>
#include <limits>

#include "tools/psl/check.h"
#include "tools/psl/psl.h"
#include "tools/psl/support.h"

namespace pestrel {

namespace {

// The reader scans an executable only when more than this many bytes follow its image.
constexpr int64_t kEmbeddedSlack = 2048;

int Append(const TCommandArgs& args) {
  const TParsedArgs parsed = ParseArgs(args, {});
  if (parsed.Positional.size() < 2) {
    throw TUserError("append takes a PROGRAM and at least one BASE.psl (see psl append --help)");
  }
  const std::string& program = parsed.Positional[0];
  std::string image = ReadWholeFile(program);
  const int32_t image_end = ImageEnd(program);
  if (image_end < 0) {
    throw TUserError(program + ": not an executable (cannot tell where its image ends)");
  }

  // Everything is read and checked before the program is touched.
  std::string records;
  for (size_t i = 1; i < parsed.Positional.size(); ++i) {
    const std::string& base = parsed.Positional[i];
    const std::string bytes = ReadWholeFile(base);
    const TFileReport report = ExamineFile(base, bytes);
    if (!report.RecordProblems.empty()) {
      throw TUserError(base + ": " + report.RecordProblems.front() + " (psl check lists all)");
    }
    if (report.Records.empty()) throw TUserError(base + ": no base record");
    for (const TRecordSpan& span : report.Records) {
      records.append(bytes, static_cast<size_t>(span.Offset), static_cast<size_t>(span.Size));
    }
  }

  // Records already appended go; a file shorter than its image is padded up to it.
  image.resize(static_cast<size_t>(image_end), '\0');
  if (records.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max() - image_end)) {
    throw TUserError(program + ": the records do not fit in 32-bit offsets");
  }
  image += records;
  // Bytes after the last record that do not begin with the magic end the reader's scan, so
  // zeros lift a small set of bases over the reader's threshold without changing them.
  const auto wanted = static_cast<size_t>(image_end + kEmbeddedSlack + 1);
  if (image.size() < wanted) image.resize(wanted, '\0');

  // Replace the file a symbolic link points to, not the link.
  const std::string target = std::filesystem::canonical(program).string();
  struct stat info {};
  const unsigned mode = ::stat(target.c_str(), &info) == 0 ? info.st_mode & 07777 : 0755;
  WriteFileAtomically(target, image, mode);
  return 0;
}

}  // namespace

int RunAppend(const TCommandArgs& args, std::ostream& /*out*/, std::ostream& err) {
  return GuardCommand(err, [&] { return Append(args); });
}

}  // namespace pestrel
