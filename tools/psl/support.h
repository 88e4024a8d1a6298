// Pieces every psl command shares: the error that ends a command, option parsing, whole-file
// reading and writing, and the reading of all records of a file.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <map>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "bases/catalogue.h"
#include "bases/file.h"
#include "bases/items.h"

namespace pestrel {

// A mistake of the user (bad argument, bad input file). Its text is printed after "psl: "
// as one line, and the command ends with exit code 1.
class TUserError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct TOptionSpec {
  std::string_view Name;  // "-o", "--id", "--replace"
  bool TakesValue = false;
};

struct TParsedArgs {
  std::vector<std::string> Positional;
  std::map<std::string, std::string, std::less<>> Values;  // options with values
  std::vector<std::string> Flags;                          // options without

  bool HasFlag(std::string_view name) const;
  std::optional<std::string> Value(std::string_view name) const;
};

// Splits arguments into positional ones and the options in `known`. "--name=value" and
// "--name value" both work; "--" ends the options. Unknown or repeated options and options
// missing their value are user errors.
TParsedArgs ParseArgs(const std::vector<std::string>& args,
                      std::initializer_list<TOptionSpec> known);

// Runs a command body, turning a TUserError (or any other failure) into its one-line message
// on `err` and exit code 1.
template <typename TBody>
int GuardCommand(std::ostream& err, TBody&& body) {
  try {
    return body();
  } catch (const TUserError& error) {
    err << "psl: " << error.what() << '\n';
  } catch (const std::exception& error) {
    err << "psl: " << error.what() << '\n';
  }
  return 1;
}

// The file opened for reading; a user error naming the file when it cannot be opened or is
// not a regular file (a FIFO or a device is refused before a byte is read).
TRegularFile OpenForReading(const std::string& path);

// The whole file; a user error as OpenForReading gives, or when it cannot be read.
std::string ReadWholeFile(const std::string& path);

// A user error unless `path` is absent or a regular file psl may replace: not a symbolic
// link, FIFO, device node or folder, and not read-only.
void CheckReplaceable(const std::string& path);

// A user error when `output` is the same file as one of `inputs`, under whatever name.
void RefuseOutputAmongInputs(const std::string& output, const std::vector<std::string>& inputs);

// The core's WriteFileAtomically (bases/file.h) for psl: only what CheckReplaceable allows
// is replaced, and a failure is a user error naming the file.
void WriteFileAtomically(const std::string& path, std::string_view bytes,
                         std::optional<unsigned> mode = std::nullopt);

// Where the records of a file start: right after the executable image when the file is an
// executable that is longer than its image, otherwise at 0.
int64_t RecordsStart(int32_t image_end, int64_t file_size);

// Every record of a base file or of an executable carrying records, in file order, as a
// catalogue that reads its bodies from that very file.
TCatalogue ReadAllRecords(const std::string& path);

// ReadAllRecords, or a user error when the file holds no record.
TCatalogue RecordsOrError(const std::string& path);

// The base a command works on: the first one, or the one whose id is `id`. `path` names the
// file in the message of an unknown id; empty for the reader's list.
int SelectBase(const TCatalogue& catalogue, const std::string& path,
               const std::optional<std::string>& id);

// A page's content as plain text for the terminal: its copy text, with LF line ends instead
// of the clipboard's CR LF, in UTF-8.
std::string TerminalText(std::u16string_view page_content);

// The items of a base, or a user error naming the file and the reason.
TItemList LoadItemsOrError(const TCatalogue& catalogue, int index, const std::string& path);

// A base that could not be opened: for a file the user named, a user error (as
// LoadItemsOrError gives); for a base the reader lists, a line on `err` saying it is left out.
void ReportUnopened(const TCatalogue& catalogue, int index, TLoadError error, bool given,
                    std::ostream& err);

// The bases the reader lists, as `pestrel --list-bases` lists them: those of the reader
// beside psl (appended to it, or the *.psl files beside it), then the user's base folder and
// the system's, an id found again there left out.
TCatalogue ReaderCatalogue();

// The reader's message for a search without result, printed by psl as it is.
inline constexpr std::string_view kNothingFound = "Ничего не найдено.";

// A word to search for, given on the command line as UTF-8 (`what` names it in messages):
// a user error when it is not UTF-8 or longer than the reader's search field takes.
std::u16string SearchWord(const std::string& utf8, const char* what);

// A value for one column of a tab-separated line: tabs and line breaks become blanks (they
// would break the columns), and the other control characters U+FFFD whatever the output is.
std::string TabField(std::string_view utf8);

// A JSON string of the text: what is not UTF-8 becomes U+FFFD, control characters (C1 ones
// included) are escaped.
std::string JsonString(std::string_view text);

}  // namespace pestrel
