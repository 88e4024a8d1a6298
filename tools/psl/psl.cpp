/*
 * Turns a psl command line into a call of one command. kCommands pairs each command name with its
 * one-line summary, its help text and its run function. RunPsl looks the first argument up there
 * and hands the remaining arguments on. Before anything is written, RunPsl wraps both streams in a
 * TCommandStream. When MarkAsTerminal had set a stream's flag, its wrapper sends the bytes through
 * a TTerminalBuffer, which replaces control characters and passes text on line by line; otherwise
 * the caller's stream is used as it is. The flag is read when the wrapper is built, so
 * MarkAsTerminal must come before RunPsl.
 */
#include "tools/psl/psl.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <streambuf>

#include "bases/messages.h"
#include "pestrel_version.h"
#include "text/cp1251.h"

namespace pestrel {

namespace {

// Each help text of this kind is printed, after Tr looks it up in the message catalogue, by RunPsl
// when the command's own arguments hold --help or -h before any "--"; the command itself is then
// not run. The texts describe what the run functions paired with them in kCommands do, so a change
// of behaviour there needs the matching change here.
constexpr std::string_view kPackHelp = N_(R"(Usage: psl pack SOURCE -o OUT.psl [--replace]

Builds a base file from a base source. A source is UTF-8 text: header lines

  id=ID          ASCII letters, digits and _; one id lists once from the base folders
  name=NAME      the title shown in the list of bases
  descr=TEXT     a one-sentence description
  items=F1,F2,F5 noun forms for 1, for 2 to 4 and for 5 items, e.g. стих,стиха,стихов
  options=WORDS  option words: html, header, obscene, noshuffle
  date=DD.MM.YYYY  (default: today, or the day of SOURCE_DATE_EPOCH when it is set)

then one blank line, then the items, separated by lines holding only "%". Count is
counted from the items and must not be written in the source.

In every item, trailing blanks of lines and leading and trailing empty lines are dropped,
and its lines are joined with "|", which the reader shows as a line break (so a "|" in
the text shows as a line break too). In a base whose options hold "html" the lines are
joined with one blank instead. Items of only white space are skipped.

Options:
  -o OUT.psl   the base file to write; it is replaced only when packing succeeds
  --replace    write "?" for a character that cp1251 cannot hold, instead of failing
)");

constexpr std::string_view kImportFortuneHelp =
    N_(R"(Usage: psl import-fortune FILE... --id ID --name NAME [--descr TEXT] [--items F1,F2,F5]
                          [--options WORDS] [--date DD.MM.YYYY] [--replace] -o OUT.psl

Packs fortune files (UTF-8, entries separated by lines holding only "%") into one base,
in the order given. Entries of only white space are skipped; trailing blanks of lines
and leading and trailing empty lines of an entry are dropped; tabs inside lines stay.
The line breaks inside an entry become "|". A "|" already in the text stays, and the
reader shows it as a line break as well. With "html" in the options the lines are
joined with one blank instead.

Options:
  --id ID        ASCII letters, digits and _; one id lists once from the base folders
  --name NAME    the title shown in the list of bases
  --descr TEXT   a one-sentence description
  --items FORMS  noun forms for 1, for 2 to 4 and for 5 items, e.g. шутка,шутки,шуток
                 (default: запись,записи,записей)
  --options W    option words: html, header, obscene, noshuffle
  --date DATE    DD.MM.YYYY (default: today, or the day of SOURCE_DATE_EPOCH)
  --replace      write "?" for a character that cp1251 cannot hold, instead of failing
  -o OUT.psl     the base file to write; it is replaced only when packing succeeds
)");

constexpr std::string_view kAppendHelp = N_(R"(Usage: psl append PROGRAM BASE.psl... [--force]

Appends the records of the given base files (or of executables carrying records) to the
executable PROGRAM, right where its executable image ends, in the order given. Records
appended before are replaced, not kept. PROGRAM keeps its permission bits and is
replaced only when everything succeeded; when PROGRAM is a symbolic link, the file it
points to is replaced. A damaged base is refused (see psl check).

Refused, leaving PROGRAM untouched: an image that claims to end past the end of the
file, and bytes after the image that are neither base records nor zero padding (such
as the symbol table of an unstripped Windows program), which appending would remove.

Options:
  --force   remove such bytes after the image all the same

Append after any strip step: strip removes appended records.
)");

constexpr std::string_view kListHelp = N_(R"(Usage: psl list [--json] FILE...

Lists the base records of base files and executables, one line per record:
offset, record size, header size, body size, id, name, Count and options, separated
by tabs. With several files every line starts with its file's name.

Options:
  --json   print a JSON array of objects (file, offset, record_size, header_size,
           body_size, id, name, count, options) instead
)");

constexpr std::string_view kCatHelp = N_(R"(Usage: psl cat FILE [--id ID]

Prints the items of one base, the first record of FILE or the one with the given id:
one item after another, "|" turned into line breaks (not in an "html" base), a line
holding only "%" between items. A line of an item that would read as that "%" is
printed with a blank before it. The output packs again to the same items.
)");

constexpr std::string_view kCheckHelp = N_(R"(Usage: psl check FILE...

Inflates every record of base files and executables and reports each problem on a
line naming the file and the record: no record or bad magic, sizes that do not fit,
a damaged compressed body, a body that differs from its body size, a Count header
that differs from the number of items. Prints "ok" for a file without problems.
Exit code 1 when any file has a problem.

A record whose items value does not hold three noun forms (for 1, for 2 to 4 and for 5
items) gets a warning: its information page would show the number of items without a
noun. A warning is not a problem: the file is still "ok".
)");

// The 256 characters named here are the limit SearchWord checks against kMaxSearchWordLength,
// counted in UTF-16 code units of the decoded pattern, so this text and that check have to agree.
constexpr std::string_view kSearchHelp =
    N_(R"(Usage: psl search FILE PATTERN [--id ID] [--all] [--yo]
       psl search PATTERN [--id ID] [--all] [--yo]

Searches one base the way the reader does: the stored item texts in stored order, case
ignored, "*" and "?" always wildcards (a pattern with a wildcard matches anywhere inside
an item). Prints the first matching item as INDEX<TAB>TEXT, INDEX counted from 0 in
stored order and TEXT as stored ("|" separating its lines). PATTERN takes up to 256
characters, as the reader's search field does.

Without FILE, searches every base the reader lists (the bases psl fortune reads), in
the order of its list, and prints ID<TAB>INDEX<TAB>TEXT: the first match of the first
base holding one, or with --all every match of every base.

Options:
  --id ID   the base with this id (default: the first record of FILE; without FILE,
            every base)
  --all     print every matching item, one per line
  --yo      take "ё" and "е" as one letter, as the reader's "ё = е" option does
Exit code 1 and "Ничего не найдено." when nothing matches.
)");

// Show refuses --text together with --safe, as the usage line's "--text | --safe" says; --id,
// --night and --mask combine with either.
constexpr std::string_view kShowHelp =
    N_(R"(Usage: psl show FILE INDEX|info [--id ID] [--night] [--mask] [--text | --safe]

Prints the page the reader builds for item INDEX (counted from 0 in stored order), framed
as the reader frames it and honouring the base's html and header options; "info" prints
the information page shown when the base is opened. This is the page before the reader's
page area makes it safe: the markup of an html base stands in it as the base holds it,
scripts, pictures and links included. --safe prints what the page area receives instead.

Options:
  --id ID   the base with this id (default: the first record of FILE)
  --night   the night-mode frame
  --mask    mask obscene words with asterisks, as the "Звездочки" filter does
  --text    print the page's content as plain text (LF line ends) instead of HTML: the
            text the reader copies when nothing is selected
  --safe    print the page as the page area receives it: through the reader's sanitizer,
            which keeps only the markup a page of a base uses (no scripts, styles,
            pictures or links) and bounds its nesting and its size

Control characters other than line feed and tab are printed as U+FFFD with --text, and
always when the output is a terminal.
)");

constexpr std::string_view kInstallHelp = N_(R"(Usage: psl install FILE.psl... [--force]

Copies base files into your base folder, $XDG_DATA_HOME/pestrel/bases
(~/.local/share/pestrel/bases when XDG_DATA_HOME is unset), where the reader lists
them (a running reader within a second). The folder is made, with mode 0700, when it
is missing.

Each file is checked first as psl check checks it; a file with a problem is not
copied. A copy is written to a temporary file in the folder, synced, read back as
the reader would open it and only then renamed into place, so the folder never holds
a half-written base. Prints where each file went.

A file of the same name already in the folder is kept: the copy gets the first free
name of NAME-2.psl, NAME-3.psl, ... A base whose id another file of the folder holds
is refused, since the reader would list only one of them.

Options:
  --force   replace a file of the same name instead (only a regular file with write
            permission: a symbolic link or a read-only file is refused)
Exit code 1 when any file was not installed.
)");

// xgettext:no-c-format
constexpr std::string_view kFortuneHelp =
    N_(R"help(Usage: psl fortune [FILE...] [-s | -l] [-n LENGTH] [-c] [-e] [--count N]
                   [--base ID] [--seed N] [--no-mask | --mask]
       psl fortune [FILE...] -m PATTERN [-s | -l] [-n LENGTH] [--base ID]
                   [--no-mask | --mask]
       psl fortune [FILE...] -f [--base ID]

Prints a random item of the bases as plain text: the text of the page the reader shows
for it, with LF line ends and without the lines that hold only blanks. Every item of all
the bases is equally likely, whatever the size of its base; empty items are passed over.
Without FILE, the bases the reader lists: those of the pestrel program beside psl, then
the *.psl files in $XDG_DATA_HOME/pestrel/bases (~/.local/share/pestrel/bases) and in
pestrel/bases under each folder of $XDG_DATA_DIRS (/usr/local/share:/usr/share). A base
whose id was listed already is left out. In a base whose options hold "obscene", obscene
words are masked with asterisks, as the reader's "Звездочки" filter masks them.

Options:
  -s          short items only: at most LENGTH characters of plain text
  -l          long items only: more than LENGTH characters
  -n LENGTH   the length that parts short items from long ones (default 160)
  -c          name the base above the item: "(ID)", then a line holding only "%"
  -e          every base equally likely (then every item of it), instead of every item
  -m PATTERN  print every item that matches PATTERN, as psl search matches, each
              followed by a line holding only "%"; before the first item of each
              base, "(ID)" and a "%" line go to standard error. Exit code 1 when
              nothing matches
  -f          print the bases it chooses from, one a line: id, a tab and name; no item
  --count N   N different items, a line holding only "%" between them; when the bases
              hold fewer, each of their items once, in random order
  --base ID   only the base with this id
  --seed N    choose from the seed N (0 to 4294967295): the same N, the same output
  --no-mask   leave obscene words as they stand
  --mask      mask obscene words in every base, not only in those marked obscene

-n used to be the number of items; that is --count now.
psl(1) shows the line that prints one in every new terminal.
)help");

// xgettext:no-c-format
constexpr std::string_view kFavouritesHelp = N_(R"help(Usage: psl favourites [--json]

Prints your favourites, the items the reader keeps with "В избранное" in
$XDG_DATA_HOME/pestrel/favourites.tsv (~/.local/share/pestrel/favourites.tsv), in the
order they were added, as UTF-8 text in the fortune format: each item as psl cat prints
one, a line holding only "%" between two. strfile and psl import-fortune take it:

  psl favourites > favourites && strfile favourites

Options:
  --json   print a JSON array of objects instead: base (its id), text (as stored, "|"
           separating its lines), added (the day, YYYY-MM-DD), html, header, obscene
           (true when its base has that option)
)help");

constexpr std::string_view kWebHelp = N_(R"(Usage: psl web OUTDIR [BASE.psl...] [--app DIR]

Writes the web reader as a static site into OUTDIR, with the given bases (default: the
sample bases of the installed site): the page, its module and its service worker, the
manifest and icons, and the bases under OUTDIR/bases. Any static web server can serve
OUTDIR; a phone's browser opens it, keeps it for reading without the network and offers
to install it. Each base is checked first as the reader checks a file it is given; a
damaged one is refused and nothing is written. Files of the same name in OUTDIR are
replaced.

Options:
  --app DIR   the web reader to copy (default: ../share/pestrel/web beside psl, where
              the package installs it)
)");

// The order of rows is the order of the "psl --help" list and of the search in RunPsl, which runs
// the first row whose name equals the first argument, so names must differ. Summaries and help
// texts are stored untranslated and go through Tr only when printed. PslCommands hands out a view
// of this array, which lives as long as the program.
constexpr std::array kCommands = {
    TCommand{"pack", N_("build a base file from a base source"), kPackHelp, RunPack},
    TCommand{"import-fortune", N_("build a base file from fortune files"), kImportFortuneHelp,
             RunImportFortune},
    TCommand{"append", N_("put bases after a program's executable image"), kAppendHelp, RunAppend},
    TCommand{"list", N_("list the base records of files"), kListHelp, RunList},
    TCommand{"cat", N_("print the items of a base"), kCatHelp, RunCat},
    TCommand{"check", N_("verify every record of files"), kCheckHelp, RunCheck},
    TCommand{"search", N_("search a base, or every base, as the reader does"), kSearchHelp,
             RunSearch},
    TCommand{"show", N_("print the page the reader builds for an item"), kShowHelp, RunShow},
    TCommand{"install", N_("copy base files into your base folder"), kInstallHelp, RunInstall},
    TCommand{"fortune", N_("print a random item of the bases"), kFortuneHelp, RunFortune},
    TCommand{"favourites", N_("print your favourites as fortune text"), kFavouritesHelp,
             RunFavourites},
    TCommand{"web", N_("write the web reader as a static site"), kWebHelp, RunWeb},
};

// RunPsl prints this general help to standard output for --help, and to standard error, with exit
// code 1, when no command is given.
void PrintUsage(std::ostream& stream) {
  stream << Tr(
      "Usage: psl COMMAND [ARGS...]\n\n"
      "Builds and inspects Pestrel bases: base files (.psl) and records appended to\n"
      "the reader's executable. Text on the terminal and in sources is UTF-8.\n"
      "On a terminal, control characters other than line feed and tab are printed as\n"
      "U+FFFD; fortune, list, search and the text of show print them so everywhere.\n\n"
      "Commands:\n");
  for (const TCommand& command : kCommands) {
    // The name column is padded with 16 minus the name's length in blanks, at least one. For
    // example, "pack" (4) gets 12 and "import-fortune" (14) gets 2, so both summaries start 18
    // columns in. A name longer than 15 characters pushes its summary right by the excess.
    stream << "  " << command.Name
           << std::string(16 - std::min<size_t>(15, command.Name.size()), ' ')
           << Tr(command.Summary) << '\n';
  }
  stream << Tr(
      "\nOptions:\n"
      "  -h, --help      print this help; \"psl COMMAND --help\" describes a command\n"
      "  --version       print the version\n\n"
      "Exit code: 0 on success, 1 on an error.\n");
}

// The index of the flag MarkAsTerminal sets in a stream's own storage.
int TerminalFlagIndex() {
  // xalloc hands out a slot index unique in the process, and the static keeps it to a single call,
  // so MarkAsTerminal and WritesToTerminal always address the same slot. Every stream's slots
  // start at 0, so a stream never marked reads as no terminal.
  static const int index = std::ios_base::xalloc();
  return index;
}

// Passes what a command writes on to a terminal with its control characters replaced. Lines
// are passed on as they end, so that output and errors on one terminal keep their order.
class TTerminalBuffer : public std::streambuf {
 public:
  // target_ is not owned: it is the rdbuf of the caller's stream, which must outlive this buffer.
  explicit TTerminalBuffer(std::streambuf* target) : target_(target) {}
  TTerminalBuffer(const TTerminalBuffer&) = delete;
  TTerminalBuffer& operator=(const TTerminalBuffer&) = delete;
  // Everything still pending is passed, a held-back lead byte included, but the target is not
  // synced. TCommandStream flushes before this runs, so normally nothing is left.
  ~TTerminalBuffer() override { Pass(/*all=*/true); }

 protected:
  // No put area is ever set up, so every single character the stream writes arrives here and goes
  // through xsputn like longer text. An eof argument asks only for a flush of nothing and is
  // answered with a non-eof value, which the stream takes as success.
  int_type overflow(int_type ch) override {
    if (traits_type::eq_int_type(ch, traits_type::eof())) return traits_type::not_eof(ch);
    const char c = traits_type::to_char_type(ch);
    xsputn(&c, 1);
    return ch;
  }
  // Text collects in pending_ and is passed once this piece holds a line feed or pending_ reaches
  // 4096 bytes. What follows the line feed in the same piece goes with it, so writing "ab" and
  // then "c\nd" passes "abc\nd" at once. The whole size is always reported as written, whatever
  // the target accepts.
  std::streamsize xsputn(const char* text, std::streamsize size) override {
    pending_.append(text, static_cast<size_t>(size));
    if (std::memchr(text, '\n', static_cast<size_t>(size)) || pending_.size() >= 4096) {
      Pass(/*all=*/false);
    }
    return size;
  }
  // std::flush and std::endl land here. All of pending_ is passed, a held byte too, and the
  // target's own sync result (0 or -1) is returned.
  int sync() override {
    Pass(/*all=*/true);
    return target_->pubsync();
  }

 private:
  // A C1 control is two bytes in UTF-8; its first byte is held back until the second comes.
  void Pass(bool all) {
    // Example: pending_ "ok\xC2" when the 4096-byte limit is hit passes "ok" and keeps "\xC2"
    // until the next byte arrives, so ReplaceControlCharacters sees a C1 control such as C2 85
    // whole. Only 0xC2 is held, since every C1 control starts with it; with all set, nothing is
    // held.
    const size_t keep =
        !all && !pending_.empty() && static_cast<unsigned char>(pending_.back()) == 0xC2 ? 1 : 0;
    const std::string safe =
        ReplaceControlCharacters(std::string_view(pending_).substr(0, pending_.size() - keep));
    target_->sputn(safe.data(), static_cast<std::streamsize>(safe.size()));
    // Erasing up to the kept byte leaves it alone at the front of pending_, where the next piece
    // is appended to it.
    pending_.erase(0, pending_.size() - keep);
  }

  std::streambuf* target_;
  // Bytes written but not yet passed. After each pass at most one held byte remains; between
  // passes it can grow past 4096 by one large piece, which is then passed whole.
  std::string pending_;
};

// The stream a command writes to: `stream` itself, or a terminal's safe view of it.
class TCommandStream {
 public:
  // Members are initialized in declaration order, which this list follows. buffer_ must exist
  // before safe_ is built on it, and terminal_ must be set before stream_ chooses, so reordering
  // the fields would break the wrapper. buffer_ and safe_ are built even for a stream that is no
  // terminal, but then nothing is written to them.
  explicit TCommandStream(std::ostream& stream)
      : terminal_(WritesToTerminal(stream)),
        buffer_(stream.rdbuf()),
        safe_(&buffer_),
        stream_(terminal_ ? safe_ : stream) {}
  // Flushing safe_ syncs buffer_, which passes the last pending text and syncs the caller's
  // stream; this runs before the fields are destroyed. A caller's stream that is no terminal is
  // not flushed here.
  ~TCommandStream() { safe_.flush(); }
  // Commands write to what this returns. For a terminal that is safe_, a fresh ostream whose own
  // flag is not set, so WritesToTerminal on it reads false while the wrapper does the replacing.
  std::ostream& Stream() { return stream_; }

 private:
  bool terminal_;
  TTerminalBuffer buffer_;
  std::ostream safe_;
  std::ostream& stream_;
};

// Only arguments before "--" count, since what follows it is positional and is passed to the
// command as it stands. Help is checked before the command parses anything, so --help wins over
// any bad option beside it.
bool AsksForHelp(const TCommandArgs& args) {
  for (const std::string& arg : args) {
    if (arg == "--") return false;
    if (arg == "--help" || arg == "-h") return true;
  }
  return false;
}

}  // namespace

// The span views the static array, so it stays valid for the whole run.
std::span<const TCommand> PslCommands() {
  return kCommands;
}

// Sets the slot to 1. RunPsl reads it only when building its wrappers, so the mark has to be made
// before RunPsl is called.
void MarkAsTerminal(std::ostream& stream) {
  stream.iword(TerminalFlagIndex()) = 1;
}

bool WritesToTerminal(std::ostream& stream) {
  return stream.iword(TerminalFlagIndex()) != 0;
}

// Exit code 1 for no arguments and for an unknown command, 0 for help and version; otherwise it is
// whatever the command returns.
int RunPsl(const TCommandArgs& args, std::ostream& given_out, std::ostream& given_err) {
  TCommandStream safe_out(given_out);
  TCommandStream safe_err(given_err);
  std::ostream& out = safe_out.Stream();
  std::ostream& err = safe_err.Stream();
  if (args.empty()) {
    PrintUsage(err);
    return 1;
  }
  // Only the first argument is tested for --help, -h and --version; after a command name they
  // belong to that command.
  if (args[0] == "--help" || args[0] == "-h") {
    PrintUsage(out);
    return 0;
  }
  if (args[0] == "--version") {
    // PESTREL_VERSION is joined by literal concatenation, so it must expand to a string literal.
    out << "psl " PESTREL_VERSION "\n";
    return 0;
  }
  for (const TCommand& command : kCommands) {
    if (command.Name != args[0]) continue;
    // The command gets its arguments without its own name.
    const TCommandArgs rest(args.begin() + 1, args.end());
    if (AsksForHelp(rest)) {
      out << Tr(command.Help);
      return 0;
    }
    return command.Run(rest, out, err);
  }
  // The name goes through err's wrapper when err is marked, so control characters in a mistyped
  // name are replaced there.
  err << "psl: " << Format(Tr("unknown command '%s' (psl --help lists them)"), args[0]) << '\n';
  return 1;
}

}  // namespace pestrel
