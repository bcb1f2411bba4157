#include "tools/Rndtool.h"

#include <algorithm>
#include <charconv>
#include <istream>
#include <iterator>
#include <map>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string_view>

#include "book/BookFile.h"
#include "book/BookText.h"
#include "tools/BookIo.h"

namespace zorabel {

namespace {

constexpr std::string_view kUsage = R"(Usage: rndtool COMMAND [OPTION]... FILE...
Book files for the ZORABEL reader: fixed records of 80 code page 437 bytes, no line ends.

  rndtool unpack [--records A-B] [--numbers] [--force] BOOK [OUT]
      Write the records as UTF-8 text, one line a record, trailing blanks dropped, to OUT
      or to standard output. NUL bytes and the fill of a short last record read as blanks.
        --records A-B  only records A to B (also A alone, or A- for A to the end)
        --numbers      put each record's number before its line

  rndtool pack [--cp437] [--cut] [--pad-to N] [--force] TEXT OUT
      Make a book from a text (- reads standard input): one record per line, filled with
      blanks to 80 bytes. Tabs become blanks to the next multiple of 8, a line longer than
      80 is wrapped at a blank, a character that code page 437 lacks becomes ?, and control
      characters never reach the book. Every change is told on standard error.
        --cp437        the text is in code page 437, not UTF-8
        --cut          cut long lines at 80 instead of wrapping them
        --pad-to N     add blank records up to record N (10301 covers the page view)

  rndtool check BOOK
      Tell whether BOOK reads as intended: its size, recordCount, a short last record,
      whether records 213 to 10301 (those the page view shows) are all there, and every
      byte that would act on the screen or is NUL, by record and column.

  rndtool --help | --version

  --force  replace OUT when it exists; without it an existing file is never overwritten.
  Files are written to a temporary file beside OUT and renamed into place when complete.

Exit status: 0 done, or the book reads as intended; 1 a file could not be read or written,
or the book does not read as intended; 2 the command line is wrong.
)";

constexpr std::string_view kVersion = "rndtool 1.0\n";

class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct OptionRule {
  std::string_view name;
  bool takesValue;
};

const std::map<std::string_view, std::vector<OptionRule>>& commandOptions() {
  static const std::map<std::string_view, std::vector<OptionRule>> options = {
      {"unpack", {{"--records", true}, {"--numbers", false}, {"--force", false}}},
      {"pack", {{"--cp437", false}, {"--cut", false}, {"--pad-to", true}, {"--force", false}}},
      {"check", {}},
  };
  return options;
}

struct CommandLine {
  std::string command;
  std::vector<std::string> files;
  std::map<std::string, std::string> options;  // name -> value ("" for a flag)
  bool has(const std::string& name) const { return options.contains(name); }
};

bool isOption(const std::string& arg) {
  return arg.size() > 1 && arg[0] == '-';
}

CommandLine parseCommandLine(const std::vector<std::string>& args) {
  CommandLine line;
  line.command = args.front();
  const auto rules = commandOptions().find(line.command);
  if (rules == commandOptions().end())
    throw UsageError("unknown command '" + line.command + "'");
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
    const std::string name = arg.substr(0, equals);
    const auto rule = std::find_if(rules->second.begin(), rules->second.end(),
                                   [&](const OptionRule& r) { return r.name == name; });
    if (rule == rules->second.end()) {
      throw UsageError("'" + name + "' is no option of " + line.command);
    }
    if (!rule->takesValue) {
      if (equals != std::string::npos)
        throw UsageError(name + " takes no value");
      line.options[name] = "";
    } else if (equals != std::string::npos) {
      line.options[name] = arg.substr(equals + 1);
    } else if (i + 1 < args.size()) {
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
  if (line.files.size() > most) {
    throw UsageError(line.command + ": one file too many: '" + line.files[most] + "'");
  }
}

std::optional<std::int64_t> parseCount(std::string_view text) {
  std::int64_t value = 0;
  if (text.empty() || text.size() > 12)
    return std::nullopt;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc{} || end != text.data() + text.size() || value < 0)
    return std::nullopt;
  return value;
}

RecordRange parseRange(const std::string& text) {
  const std::size_t dash = text.find('-');
  const auto first = parseCount(text.substr(0, dash));
  std::optional<std::int64_t> last = first;
  if (dash != std::string::npos) {
    last = dash + 1 == text.size() ? std::optional<std::int64_t>(RecordRange{}.last)
                                   : parseCount(text.substr(dash + 1));
  }
  if (!first || !last || *first < 1 || *last < *first) {
    throw UsageError("--records needs A-B, A or A-, with 1 <= A <= B, not '" + text + "'");
  }
  return {*first, *last};
}

std::int64_t parsePadTo(const std::string& text) {
  const auto value = parseCount(text);
  if (!value || *value > lastReachableRecord) {
    throw UsageError("--pad-to needs a record number from 0 to " +
                     std::to_string(lastReachableRecord) + ", not '" + text + "'");
  }
  return *value;
}

void refuseToReplace(const CommandLine& line, const std::string& path) {
  if (path != "-" && !line.has("--force") && pathExists(path)) {
    throw FileError("'" + path + "' exists; give --force to replace it");
  }
}

Replace replaceRule(const CommandLine& line) {
  return line.has("--force") ? Replace::allowed : Replace::never;
}

// Bytes go to standard output for "-", otherwise through a temporary file into place.
class Output {
 public:
  Output(const std::string& path, Replace replace, std::ostream& out) : out_(out) {
    if (path != "-")
      file_.emplace(path, replace);
  }
  void write(std::string_view bytes) {
    if (file_) {
      file_->write(bytes);
    } else {
      out_.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
  }
  void commit() {
    if (file_) {
      file_->commit();
      return;
    }
    out_.flush();
    if (!out_)
      throw FileError("cannot write standard output");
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
  const std::string target = line.files.size() == 2 ? line.files[1] : "-";
  refuseToReplace(line, target);
  Output output(target, replaceRule(line), out);
  std::int64_t number = 0;
  std::string text;
  readInPieces(line.files[0], recordSize * 4096, [&](std::string_view piece) {
    for (std::size_t offset = 0; offset < piece.size(); offset += recordSize) {
      if (++number > range.last)
        break;
      if (number >= range.first)
        text += unpackLine(number, piece.substr(offset, recordSize), numbers);
    }
    output.write(text);
    text.clear();
    return number < range.last;
  });
  output.commit();
  return rndtoolDone;
}

std::string readText(const std::string& path, std::istream& in) {
  if (path != "-")
    return readWholeFile(path);
  std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (in.bad())
    throw FileError("cannot read standard input");
  return text;
}

int pack(const CommandLine& line, std::istream& in, std::ostream& out, std::ostream& err) {
  requireFiles(line, 2, 2);
  const PackOptions options{line.has("--cp437") ? TextEncoding::cp437 : TextEncoding::utf8,
                            line.has("--cut") ? LongLines::cut : LongLines::wrap,
                            line.has("--pad-to") ? parsePadTo(line.options.at("--pad-to")) : 0};
  const std::string& source = line.files[0];
  const std::string& target = line.files[1];
  refuseToReplace(line, target);
  const std::string sourceName = source == "-" ? "standard input" : "'" + source + "'";
  PackResult packed;
  try {
    packed = packText(readText(source, in), options);
  } catch (const TextError& error) {
    throw FileError(
        sourceName + ": " + error.what() +
        (options.encoding == TextEncoding::utf8 ? " (give --cp437 for a code page 437 text)" : ""));
  }
  for (const PackChange& change : packed.changes) {
    err << "rndtool: " << sourceName << ": " << describeChange(change) << '\n';
  }
  Output output(target, replaceRule(line), out);
  output.write(packed.records);
  output.commit();
  const auto records = static_cast<std::int64_t>(packed.records.size() / recordSize);
  err << "rndtool: " << records << " records written (" << packed.textRecords << " from the text, "
      << records - packed.textRecords << " blank records added); "
      << summarizeChanges(packed.changes) << '\n';
  if (records < lastPageRecord) {
    err << "rndtool: note: the page view shows records up to " << lastPageRecord << "; --pad-to "
        << lastPageRecord << " fills the book to there\n";
  }
  return rndtoolDone;
}

int check(const CommandLine& line, std::ostream& out) {
  requireFiles(line, 1, 1);
  BookChecker checker;
  readInPieces(line.files[0], 1 << 16, [&](std::string_view piece) {
    checker.add(piece);
    return true;
  });
  const BookCheck result = checker.result();
  out << "book: " << line.files[0] << '\n' << describeCheck(result);
  out.flush();
  return result.readsAsIntended() ? rndtoolDone : rndtoolFailed;
}

bool asksForHelp(const std::vector<std::string>& args) {
  return std::any_of(args.begin(), args.end(),
                     [](const std::string& a) { return a == "--help" || a == "-h"; }) ||
         args.front() == "help";
}

}  // namespace

int runRndtool(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
               std::ostream& err) {
  try {
    if (args.empty())
      throw UsageError("a command is missing: unpack, pack or check");
    if (asksForHelp(args)) {
      out << kUsage;
      return rndtoolDone;
    }
    if (args.front() == "--version") {
      out << kVersion;
      return rndtoolDone;
    }
    const CommandLine line = parseCommandLine(args);
    if (line.command == "unpack")
      return unpack(line, out);
    if (line.command == "pack")
      return pack(line, in, out, err);
    return check(line, out);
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
