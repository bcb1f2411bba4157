/*
 * Turns a list of arguments into one of four jobs on book files and an exit status. Arguments are
 * parsed against a table of options per command; the chosen command then checks its file count,
 * reads its input and writes its result. Packing streams text through a packer into a report
 * object that writes the book, checks it and lists the changes. Output files take their final
 * names only on commit, after the content has been accepted. Command line mistakes, file errors
 * and lack of memory travel as exceptions to the outermost function, which turns them into a
 * message and a status.
 */
#include "tools/Rndtool.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <functional>
#include <istream>
#include <map>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string_view>
#include <utility>

#include "book/BookCheck.h"
#include "book/BookFile.h"
#include "book/BookUnpack.h"
#include "book/ContentsFile.h"
#include "book/Headings.h"
#include "book/PageRecords.h"
#include "book/TextChanges.h"
#include "book/TextPacker.h"
#include "console/Failure.h"
#include "data/Contents.h"
#include "data/ContentsTable.h"
#include "programs/QuotedName.h"
#include "programs/StandardStreams.h"
#include "tools/BookIo.h"

namespace zorabel {

namespace {

// The record numbers and defaults in this text are plain digits, so a change to the constants
// behind them has to be made here too.
constexpr std::string_view usage = R"(Usage: rndtool COMMAND [OPTION]... FILE...
Book files for the ZORABEL reader: fixed records of 80 code page 437 bytes, no line ends.

  rndtool unpack [--records A-B] [--numbers] [--force] BOOK [OUT]
      Write the records as UTF-8 text, one line a record, trailing blanks dropped, to OUT
      or to standard output. NUL bytes and the fill of a short last record read as blanks.
        --records A-B  only records A to B (also A alone, or A- for A to the end)
        --numbers      put each record's number before its line

  rndtool pack [--cp437] [--cut] [--at N] [--pad-to N] [--contents] [--force] TEXT OUT
      Make a book from a text (- reads standard input, and OUT - writes standard output):
      one record per line, filled with blanks to 80 bytes. Tabs become blanks to the next
      multiple of 8, a line longer than 80 is wrapped at a blank, a character that code
      page 437 lacks becomes ?, and control characters never reach the book. Every change
      is told on standard error.
        --cp437        the text is in code page 437, not UTF-8
        --cut          cut long lines at 80 instead of wrapping them
        --at N         the text's first line goes to record N, blank records before it
                       (213 is where the page view's first page begins)
        --pad-to N     add blank records up to record N (10301 covers the page view)
        --contents     the text's headings, lines that begin "# " or "## ", make the
                       contents: each heading on a record of its own, and tomarind.toc
                       written beside OUT; --at 213 and --pad-to 10301 unless given

  rndtool check BOOK
      Tell whether BOOK reads as intended: its size, recordCount, a short last record,
      whether records 213 to 10301 (those the page view shows) are all there, every byte
      that would act on the screen or is NUL, by record and column, and, as a warning,
      text in records that the reader never shows. A contents file beside BOOK
      (tomarind.toc, in any case) is checked too: it must read, and every entry open
      within the book; entries out of order and titles that would be cut are warned of.

  rndtool contents [DIRECTORY]
      The contents the reader uses in DIRECTORY (the current one unless given): its
      tomarind.toc when it has one, else the built-in contents; one line an entry: its
      number, the record its section begins at, and its title.

  rndtool --help | --version

  --force  replace OUT when it is a regular file; without it an existing file is never
           overwritten, and nothing else (a directory, a link, a device) ever is.
  Files are written to a temporary file beside OUT and renamed into place when complete.

Exit status: 0 done, or the book reads as intended; 1 a file could not be read or written,
or the book does not read as intended; 2 the command line is wrong.
)";

// ZORABEL_VERSION must expand to a string literal, since it is joined to its neighbours by literal
// concatenation.
constexpr std::string_view versionLine = "rndtool " ZORABEL_VERSION "\n";

// Kept apart from FileError because the type alone decides the exit status and whether the hint at
// --help is printed.
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct OptionRule {
  std::string_view name;
  bool takesValue;
};

// The keys are also the list of known commands: a new one needs an entry here, if only an empty
// one, and a branch in runCommand, where it would otherwise run as check. The map is static, so
// iterators from separate calls belong to the same container and can be compared.
const std::map<std::string_view, std::vector<OptionRule>>& commandOptions() {
  static const std::map<std::string_view, std::vector<OptionRule>> options = {
      {"unpack", {{"--records", true}, {"--numbers", false}, {"--force", false}}},
      {"pack",
       {{"--cp437", false},
        {"--cut", false},
        {"--at", true},
        {"--pad-to", true},
        {"--contents", false},
        {"--force", false}}},
      {"check", {}},
      {"contents", {}},
  };
  return options;
}

struct CommandLine {
  std::string command;
  std::vector<std::string> files;
  std::map<std::string, std::string> options;  // name -> value ("" for a flag)
  bool has(const std::string& name) const { return options.contains(name); }
};

// A lone "-" is no option but a file name that stands for a standard stream. "--" does count as
// one, and the parser deals with it before looking up names.
bool isOption(const std::string& arg) {
  return arg.size() > 1 && arg[0] == '-';
}

// Needs at least one argument, which runCommand makes sure of. Files and options may be mixed in
// any order, and an option given twice keeps its last value.
CommandLine parseCommandLine(const std::vector<std::string>& args) {
  CommandLine line;
  line.command = args.front();
  const auto rules = commandOptions().find(line.command);
  if (rules == commandOptions().end())
    throw UsageError("unknown command " + quotedName(line.command));
  bool optionsEnded = false;
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (optionsEnded || !isOption(arg)) {
      line.files.push_back(arg);
      continue;
    }
    if (arg == "--") {
      optionsEnded = true;
      continue;
    }
    const std::size_t equals = arg.find('=');
    // Without "=" the position is npos and the whole argument is the name. "--at=213" splits into
    // "--at" and "213"; only the first "=" splits, so a value may contain more of them.
    const std::string name = arg.substr(0, equals);
    const auto rule = std::find_if(rules->second.begin(), rules->second.end(),
                                   [&](const OptionRule& r) { return r.name == name; });
    if (rule == rules->second.end())
      throw UsageError(quotedName(name) + " is no option of " + line.command);
    if (!rule->takesValue) {
      if (equals != std::string::npos)
        throw UsageError(name + " takes no value");
      line.options[name] = "";
    } else if (equals != std::string::npos) {
      line.options[name] = arg.substr(equals + 1);
    } else if (i + 1 < args.size()) {
      // The next argument becomes the value whatever it looks like: in "--at --cut", "--cut" is
      // the value of --at. Advancing i keeps it from being parsed again as an argument of its own.
      line.options[name] = args[++i];
    } else {
      throw UsageError(name + " needs a value");
    }
  }
  return line;
}

void requireFiles(const CommandLine& line, std::size_t least, std::size_t most) {
  if (line.files.size() < least)
    throw UsageError(line.command + ": a file name is missing");
  // files[most] is the first surplus name, and it exists because the size is greater than most.
  if (line.files.size() > most) {
    throw UsageError(line.command + (most == 0 ? ": takes no file: " : ": one file too many: ") +
                     quotedName(line.files[most]));
  }
}

// Takes a whole number that fills the entire text: "12x", "+5" and " 5" are refused, as from_chars
// skips neither blanks nor a plus sign. It does read a minus sign, hence the test for negatives.
// Twelve characters at most keep the value far below the limit of 64 bits.
std::optional<std::int64_t> parseCount(std::string_view text) {
  std::int64_t value = 0;
  if (text.empty() || text.size() > 12)
    return std::nullopt;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc{} || end != text.data() + text.size() || value < 0)
    return std::nullopt;
  return value;
}

// "5" gives 5 to 5, "5-9" gives 5 to 9, and "5-" runs from 5 to the default last record. "-9" is
// refused because the part before the dash is empty, "9-5" because it runs backwards.
RecordRange parseRange(const std::string& text) {
  const std::size_t dash = text.find('-');
  const auto first = parseCount(text.substr(0, dash));
  std::optional<std::int64_t> last = first;
  if (dash != std::string::npos) {
    last = dash + 1 == text.size() ? std::optional<std::int64_t>(RecordRange{}.last)
                                   : parseCount(text.substr(dash + 1));
  }
  if (!first || !last || *first < 1 || *last < *first) {
    throw UsageError("--records needs A-B, A or A-, with 1 <= A <= B, not " + quotedName(text));
  }
  return {*first, *last};
}

// An option that was given must lie between least and lastReachableRecord; the fallback is
// returned as it is, without that test.
std::int64_t parseRecordNumber(const CommandLine& line, const std::string& option,
                               std::int64_t least, std::int64_t fallback) {
  if (!line.has(option))
    return fallback;
  const std::string& text = line.options.at(option);
  const auto value = parseCount(text);
  if (!value || *value < least || *value > lastReachableRecord) {
    throw UsageError(option + " needs a record number from " + std::to_string(least) + " to " +
                     std::to_string(lastReachableRecord) + ", not " + quotedName(text));
  }
  return *value;
}

std::string plural(std::int64_t count, const std::string& one, const std::string& many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

std::string records(std::int64_t count) {
  return plural(count, "record", "records");
}

Replace replaceRule(const CommandLine& line) {
  return line.has("--force") ? Replace::allowed : Replace::never;
}

// A stream keeps its failed state until it is cleared, so one call after several writes also
// catches an earlier failure.
void requireWritten(std::ostream& out) {
  if (!out)
    throw FileError("cannot write standard output" + streamFailure(out));
}

// Bytes go to standard output for "-", otherwise through a temporary file into place.
class Output {
 public:
  Output(const std::string& path, Replace replace, std::ostream& out) : out_(out) {
    // For "-" file_ stays empty, and its presence is what write() and commit() later go by to
    // choose the target.
    if (path != "-")
      file_.emplace(path, replace);
  }
  void write(std::string_view bytes) {
    if (file_) {
      file_->write(bytes);
      return;
    }
    out_.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    requireWritten(out_);
  }
  void commit() {
    if (file_) {
      file_->commit();
      return;
    }
    // Errors that buffering has held back show only once the bytes are flushed, so the state is
    // tested again after it.
    out_.flush();
    requireWritten(out_);
  }

 private:
  std::ostream& out_;
  std::optional<AtomicFileWriter> file_;
};

int unpack(const CommandLine& line, std::ostream& out) {
  requireFiles(line, 1, 2);
  const RecordRange range =
      line.has("--records") ? parseRange(line.options.at("--records")) : RecordRange{};
  const LineNumbers numbers = line.has("--numbers") ? LineNumbers::on : LineNumbers::off;
  const std::string& book = line.files[0];
  Output output(line.files.size() == 2 ? line.files[1] : "-", replaceRule(line), out);
  std::int64_t number = 0;
  std::string text;
  // Pieces are asked for as 4096 whole records because the loop begins a new record at the start
  // of each piece; a size that is no multiple of recordSize would split records between pieces.
  readInPieces(book, recordSize * 4096, [&](std::string_view piece) {
    for (std::size_t offset = 0; offset < piece.size(); offset += recordSize) {
      // The number is raised before the test, so with --records 3-5 it may reach 6 on a record
      // that is not written. Comparisons after the loop must allow for this.
      if (++number > range.last)
        break;
      if (number >= range.first)
        text += unpackLine(number, piece.substr(offset, recordSize), numbers);
    }
    output.write(text);
    text.clear();
    return number < range.last;
  });
  // When the range was never reached, number is the count of records in the book: 100-200 on a
  // book of 50 ends with number 50. Only an explicit range can fail this way; an empty book
  // without --records gives empty output. The test stands before commit(), so OUT is not put in
  // place.
  if (line.has("--records") && number < range.first) {
    throw FileError(quotedName(book) + " has " + records(number) + "; --records " +
                    escapedName(line.options.at("--records")) + " begins past its end");
  }
  output.commit();
  return rndtoolDone;
}

// Hands the text to `take` in pieces: the file at `path`, or standard input for "-".
void readText(const std::string& path, std::istream& in,
              const std::function<void(std::string_view)>& take) {
  if (path != "-") {
    readInPieces(path, 1 << 16, [&](std::string_view piece) {
      take(piece);
      return true;
    });
    return;
  }
  std::string piece(1 << 16, '\0');
  while (in) {
    in.read(piece.data(), static_cast<std::streamsize>(piece.size()));
    // The last read normally comes up short and fails the stream although it delivered bytes, so
    // the count decides and not the stream's state.
    if (in.gcount() > 0)
      take(std::string_view(piece).substr(0, static_cast<std::size_t>(in.gcount())));
  }
  // Reaching the end of input sets failbit too, so that bit alone cannot tell an error from a
  // normal end.
  if (in.bad() || !streamFailure(in).empty())
    throw FileError("cannot read standard input" + streamFailure(in));
}

// Records into the output, changes onto standard error as they are made.
class PackReport : public PackSink {
 public:
  PackReport(Output& output, std::ostream& err, std::string sourceName)
      : output_(output), err_(err), sourceName_(std::move(sourceName)) {}
  // The checker sees the same bytes as the output, so pack can warn about hidden text without
  // reading the book back.
  void records(std::string_view bytes) override {
    output_.write(bytes);
    checker_.add(bytes);
  }
  // The listing keeps nothing in memory per change: each is described at once, and only its kind
  // goes into the tally for the summary.
  void change(const PackChange& change) override {
    err_ << "rndtool: " + sourceName_ + ": " + describeChange(change) + '\n';
    tally_.add(change.kind);
  }
  const ChangeTally& tally() const { return tally_; }
  BookCheck check() const { return checker_.result(); }

 private:
  Output& output_;
  std::ostream& err_;
  std::string sourceName_;
  ChangeTally tally_;
  BookChecker checker_{0};
};

// A text may make millions of changes: while they are listed, standard error is written in
// large pieces rather than a message at a time.
class ListingBuffered {
 public:
  // With unitbuf set, as it is on std::cerr by default, the stream flushes after each insertion.
  // The flags are saved in the initializer list, before the body clears that bit.
  explicit ListingBuffered(std::ostream& err) : err_(err), flags_(err.flags()) {
    err_.unsetf(std::ios::unitbuf);
  }
  // Runs also when packing throws, so the changes listed so far come out before the error message
  // that follows.
  ~ListingBuffered() {
    err_.flags(flags_);
    err_.flush();
  }
  ListingBuffered(const ListingBuffered&) = delete;
  ListingBuffered& operator=(const ListingBuffered&) = delete;

 private:
  std::ostream& err_;
  std::ios::fmtflags flags_;
};

std::string packSummary(const TextPacker::Counts& counts, const ChangeTally& tally) {
  std::string parts;
  // Blank records before the text are mentioned only when there are some: 212, 100 and 5 read "212
  // blank records before the text, 100 from the text, 5 blank records added".
  if (counts.blankBefore > 0) {
    parts += plural(counts.blankBefore, "blank record", "blank records") + " before the text, ";
  }
  parts += std::to_string(counts.fromText) + " from the text, " +
           plural(counts.blankAfter, "blank record", "blank records") + " added";
  return records(counts.total()) + " written (" + parts + "); " + summarizeChanges(tally);
}

// The directory part of `path`, with its separator: "" for a name alone.
std::string directoryOf(const std::string& path) {
#ifdef _WIN32
  // A drive colon ends the directory part as well: "C:book" gives "C:", so a name joined to it
  // stays on that drive.
  const std::size_t slash = path.find_last_of("/\\:");
#else
  const std::size_t slash = path.rfind('/');
#endif
  // Keeping the separator lets callers append a file name directly: "out/book" gives "out/".
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The contents file is refused as a whole, before anything is written, when the reader could
// not open every heading.
void checkHeadings(const std::vector<Heading>& headings, const std::string& sourceName) {
  if (headings.empty()) {
    throw FileError(sourceName +
                    ": no heading: with --contents, lines that begin \"# \" or \"## \" make "
                    "the contents");
  }
  if (headings.size() > static_cast<std::size_t>(contentsEntries)) {
    throw FileError(sourceName + ": " + std::to_string(headings.size()) +
                    " headings; a contents holds at most " + std::to_string(contentsEntries));
  }
  for (const Heading& heading : headings) {
    // The first heading out of range ends the check. The message spells its bounds out as digits,
    // which have to follow these two constants.
    if (heading.record < firstOpeningLine || heading.record > lastOpeningLine) {
      throw FileError(sourceName + ": line " + std::to_string(heading.line) +
                      ": the heading falls on record " + std::to_string(heading.record) +
                      ", where the page view cannot open a section (213 to 10282)");
    }
  }
}

void noteHeadings(const std::vector<Heading>& headings, const std::string& sourceName,
                  std::ostream& err) {
  // One heading can bring both notes. They are written after checkHeadings has passed, so a
  // refused text gets only its error.
  for (const Heading& heading : headings) {
    const std::string where = "rndtool: " + sourceName + ": line " + std::to_string(heading.line);
    if (heading.opening)
      err << where << ": the text before the first heading is an entry, named by this line\n";
    if (heading.cut)
      err << where << ": title cut to " << titleWidth << " characters\n";
  }
}

// Command line mistakes come first, then the outputs are opened, the text is streamed, the
// headings are checked, and only then are the files committed. Summary and warnings follow on
// standard error, as standard output may carry the book itself.
int pack(const CommandLine& line, std::istream& in, std::ostream& out, std::ostream& err) {
  requireFiles(line, 2, 2);
  const bool withContents = line.has("--contents");
  if (withContents && line.files[1] == "-")
    throw UsageError("pack --contents writes the book beside its contents file: OUT cannot be -");
  // The values go in by position, so their order must match the fields of PackOptions. With
  // --contents the fallbacks become the first and last page records, 213 and 10301, in place of 1
  // and 0.
  const PackOptions options{
      line.has("--cp437") ? TextEncoding::cp437 : TextEncoding::utf8,
      line.has("--cut") ? LongLines::cut : LongLines::wrap,
      parseRecordNumber(line, "--pad-to", 0, withContents ? lastPageRecord : 0),
      parseRecordNumber(line, "--at", 1, withContents ? firstPageRecord : 1)};
  const std::string& source = line.files[0];
  const std::string sourceName = source == "-" ? "standard input" : quotedName(source);
  const std::string contentsPath = directoryOf(line.files[1]) + std::string(contentsFileName);
  // The outputs first, so that a file that cannot be written is told before any change.
  Output output(line.files[1], replaceRule(line), out);
  std::optional<AtomicFileWriter> contentsOutput;
  if (withContents)
    contentsOutput.emplace(contentsPath, replaceRule(line));
  PackReport report(output, err, sourceName);
  TextPacker packer(options, report);
  HeadingSplitter headings(packer, options.firstRecord);
  try {
    // Lives only inside the try block: its destructor restores and flushes standard error before
    // the handler or the code below goes on.
    const ListingBuffered listing(err);
    readText(source, in, [&](std::string_view piece) {
      // The splitter was given the packer and feeds it, so each piece goes to just one of the two;
      // handing it to both would pack the text twice.
      withContents ? headings.add(piece) : packer.add(piece);
    });
    // Stands inside the try block so that a TextError raised at the very end of the text gets the
    // same message as one in the middle.
    withContents ? headings.finish() : packer.finish();
  } catch (const TextError& error) {
    throw FileError(
        sourceName + ": " + error.what() +
        (options.encoding == TextEncoding::utf8 ? " (give --cp437 for a code page 437 text)" : ""));
  }
  if (withContents) {
    // The records of the headings are known only after the whole text has been read. Both outputs
    // are still uncommitted here, so a heading that is refused leaves neither under its final
    // name.
    checkHeadings(headings.headings(), sourceName);
    noteHeadings(headings.headings(), sourceName, err);
    contentsOutput->write(contentsItemsFor(headings.headings()));
  }
  // The book goes into place first; if that throws, the contents file is not committed either.
  output.commit();
  if (contentsOutput) {
    contentsOutput->commit();
    err << "rndtool: " << headings.headings().size() << " contents entries written to "
        << quotedName(contentsPath) << '\n';
  }
  err << "rndtool: " << packSummary(packer.counts(), report.tally()) << '\n';
  // These warnings and the note below come after the commit and leave the status at done.
  for (const std::string& warning : hiddenTextWarnings(report.check()))
    err << "rndtool: warning: " << warning << '\n';
  if (packer.counts().total() < lastPageRecord) {
    err << "rndtool: note: the page view shows records up to " << lastPageRecord << "; --pad-to "
        << lastPageRecord << " fills the book to there\n";
  }
  return rndtoolDone;
}

// The contents file beside `book`, if any: whether the reader takes it and opens every entry
// within the book; order and cut titles are only warned of.
bool checkContentsBeside(const std::string& book, float recordCount, std::ostream& out) {
  std::optional<FoundContents> found;
  const std::string directory = directoryOf(book);
  try {
    // An empty directory part means that the book was named alone, so the current directory is
    // searched.
    found = readContentsBeside(directory.empty() ? "." : directory);
  } catch (const ContentsFileError& error) {
    out << "contents: " << error.what() << "; the reader refuses it\n";
    return false;
  }
  if (!found)
    return true;
  const ContentsTable& table = found->read.table;
  out << "contents: " << escapedName(found->name) << ", " << table.count() << " entries\n";
  bool within = true;
  for (int number = 1; number <= table.count(); ++number) {
    const std::int16_t start = table.entry(number).startLine;
    // A 16-bit record number converts to float exactly, so the comparison loses nothing. An entry
    // that opens on the very last record is still within the book.
    if (static_cast<float>(start) > recordCount) {
      out << "  entry " << number << " opens at record " << start << ", past the book's end\n";
      within = false;
    }
    // Entry 1 has no predecessor to compare with. Equal starts are warned of too: 300 after 300 is
    // not after it. Neither this warning nor the one on cut titles changes the result.
    if (number > 1 && start <= table.entry(number - 1).startLine) {
      out << "  warning: entry " << number << " opens at record " << start << ", not after entry "
          << number - 1 << "'s " << table.entry(number - 1).startLine << '\n';
    }
  }
  for (const int number : found->read.cutTitles)
    out << "  warning: entry " << number << "'s title is longer than 80 and is cut\n";
  return within;
}

int check(const CommandLine& line, std::ostream& out) {
  requireFiles(line, 1, 1);
  BookChecker checker;
  readInPieces(line.files[0], 1 << 16, [&](std::string_view piece) {
    checker.add(piece);
    return true;
  });
  const BookCheck result = checker.result();
  out << "book: " << escapedName(line.files[0]) << '\n' << describeCheck(result);
  // Called before the results are combined: inside the && it would be skipped for a book that
  // already fails, and its findings would not be printed.
  const bool contentsRead = checkContentsBeside(line.files[0], result.recordCount, out);
  return result.readsAsIntended() && contentsRead ? rndtoolDone : rndtoolFailed;
}

int contents(const CommandLine& line, std::ostream& out) {
  requireFiles(line, 0, 1);
  ContentsTable table;
  try {
    const auto found = readContentsBeside(line.files.empty() ? "." : line.files[0]);
    // The built-in items go through a parser into the same kind of table, so the listing below
    // need not know where the entries came from.
    table = found ? found->read.table : parseContentsItems(builtInContentsItems());
  } catch (const ContentsFileError& error) {
    throw FileError(std::string(error.what()) + "; the reader refuses it");
  } catch (const Failure& failure) {
    throw FileError("the built-in contents do not load: " + std::string(failure.message()));
  }
  for (int number = 1; number <= table.count(); ++number) {
    const ContentsEntry& entry = table.entry(number);
    // Even two numbers of eleven characters with the three blanks and the final NUL take 26 bytes,
    // so 32 hold the columns without a cut.
    char columns[32];
    std::snprintf(columns, sizeof columns, "%3d %5d  ", number, entry.startLine);
    out << columns << recordText(entry.title) << '\n';
  }
  return rndtoolDone;
}

// --help and --version anywhere before "--", as with most tools.
bool asks(const std::vector<std::string>& args, std::initializer_list<std::string_view> names) {
  // Without "--" the search runs to the end of the arguments. With it, "unpack -- --help" takes
  // --help as a file name.
  const auto end = std::find(args.begin(), args.end(), "--");
  return std::any_of(args.begin(), end, [&](const std::string& arg) {
    return std::find(names.begin(), names.end(), arg) != names.end();
  });
}

int runCommand(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
               std::ostream& err) {
  if (args.empty())
    throw UsageError("a command is missing: unpack, pack, check or contents");
  // Asked before parsing, so help is shown even beside an unknown option. The bare word "help"
  // counts only in first place, which leaves it usable as a file name later on.
  if (asks(args, {"--help", "-h"}) || args.front() == "help") {
    out << usage;
    return rndtoolDone;
  }
  if (asks(args, {"--version"})) {
    out << versionLine;
    return rndtoolDone;
  }
  const CommandLine line = parseCommandLine(args);
  if (line.command == "unpack")
    return unpack(line, out);
  if (line.command == "pack")
    return pack(line, in, out, err);
  if (line.command == "contents")
    return contents(line, out);
  // Only check is left here, because parseCommandLine has refused unknown commands.
  return check(line, out);
}

}  // namespace

// The one place where exceptions become messages and statuses; a kind other than the three caught
// here passes on to the caller.
int runRndtool(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
               std::ostream& err) {
  try {
    const int status = runCommand(args, in, out, err);
    // The help text and the reports of check and contents are written without a test of their own,
    // so this final flush finds their failures. It stands inside the try block: a report that
    // could not be delivered ends with rndtoolFailed, whatever the command returned.
    out.flush();
    requireWritten(out);
    return status;
  } catch (const UsageError& error) {
    err << "rndtool: " << error.what() << "\nTry 'rndtool --help'.\n";
    return rndtoolUsageError;
  } catch (const FileError& error) {
    err << "rndtool: " << error.what() << '\n';
    return rndtoolFailed;
  } catch (const std::bad_alloc&) {
    err << "rndtool: out of memory\n";
    return rndtoolFailed;
  }
}

}  // namespace zorabel
