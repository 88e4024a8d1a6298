// psl append: records after a program's executable image.
#include <sys/stat.h>

#include <filesystem>
#include <limits>

#include "bases/catalogue.h"
#include "bases/messages.h"
#include "bases/record.h"
#include "tools/psl/check.h"
#include "tools/psl/psl.h"
#include "tools/psl/support.h"

namespace pestrel {

namespace {

// Where the bytes after the image stop being what psl append itself leaves there: base
// records one after another, then zeros. `bytes.size()` when nothing else follows.
size_t EndOfOwnTail(const std::string& bytes, size_t image_end) {
  const auto file_size = static_cast<int64_t>(bytes.size());
  size_t pos = image_end;
  TRecordFixedPart part;
  while (ParseFixedPart(std::string_view(bytes).substr(pos), part) &&
         RecordSizesSane(part, static_cast<int64_t>(pos), file_size)) {
    pos += static_cast<size_t>(part.RecordSize);
  }
  const size_t padding_end = bytes.find_first_not_of('\0', pos);
  return padding_end == std::string::npos ? bytes.size() : pos;
}

int Append(const TCommandArgs& args) {
  const TParsedArgs parsed = ParseArgs(args, {{"--force", false}});
  if (parsed.Positional.size() < 2) {
    throw TUserError(
        Tr("append takes a PROGRAM and at least one BASE.psl (see psl append --help)"));
  }
  const std::string& program = parsed.Positional[0];
  std::string image = ReadWholeFile(program);
  const int32_t image_end = ImageEnd(program);
  if (image_end < 0) {
    throw TUserError(
        Format(Tr("%s: not an executable (cannot tell where its image ends)"), program));
  }
  // An image that claims to end past the end of its file is damaged or hostile; padding it
  // out to that claim would write up to 2 GB of zeros.
  if (static_cast<size_t>(image_end) > image.size()) {
    throw TUserError(Format(Tr("%s: its executable image claims to end at offset %s, past the "
                               "end of the file (%s bytes)"),
                            program, image_end, image.size()));
  }
  // What follows the image is replaced: only records and zero padding may go unasked.
  if (const size_t foreign = EndOfOwnTail(image, static_cast<size_t>(image_end));
      foreign < image.size() && !parsed.HasFlag("--force")) {
    throw TUserError(Format(Tr("%s: %s bytes from offset %s after its executable image are not "
                               "base records; appending would remove them (--force to remove "
                               "them anyway)"),
                            program, image.size() - foreign, foreign));
  }

  // Everything is read and checked before the program is touched.
  std::string records;
  for (size_t i = 1; i < parsed.Positional.size(); ++i) {
    const std::string& base = parsed.Positional[i];
    const TRegularFile file = OpenForReading(base);
    const TFileReport report = ExamineFile(file);
    if (!report.RecordProblems.empty()) {
      throw TUserError(
          Format(Tr("%s: %s (psl check lists all)"), base, report.RecordProblems.front()));
    }
    if (report.Records.empty()) throw TUserError(Format(Tr("%s: no base record"), base));
    for (const TRecordSpan& span : report.Records) {
      std::string record;
      if (!file.ReadAt(span.Offset, static_cast<size_t>(span.Size), record)) {
        throw TUserError(Format(Tr("%s: cannot read"), base));
      }
      records += record;
    }
  }

  // Records already appended go.
  image.resize(static_cast<size_t>(image_end));
  if (records.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max() - image_end)) {
    throw TUserError(Format(Tr("%s: the records do not fit in 32-bit offsets"), program));
  }
  image += records;
  // Bytes after the last record that do not begin with the magic end the reader's scan, so
  // zeros lift a small set of bases over the reader's threshold without changing them.
  const auto wanted = static_cast<size_t>(image_end + kAppendedSlack + 1);
  if (image.size() < wanted) image.resize(wanted, '\0');

  // Replace the file a symbolic link points to, not the link: installers link programs.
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
