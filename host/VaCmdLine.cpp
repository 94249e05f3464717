/*
 * Turns the argument words into one filled S_VaCmdLine or one line of error text, without printing
 * or exiting itself. A first pass over the arguments stores the flags and gathers the remaining
 * words; only then is the first word read as the command and the number of words checked against
 * it. Flags may therefore stand before, between or after the words, up to a "--". Whether the
 * project or source exists is not looked at here. The help text is kept beside the parser and has
 * to be changed along with it.
 */
#include "host/VaCmdLine.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace {

// The --answer error message and the help text spell out the same seven names, so a change here
// belongs in both of them as well.
const char* const kButtons[] = {"ok", "cancel", "abort", "retry", "ignore", "yes", "no"};

// Letter case does not matter, so "YES" passes; the caller stores the name as it was typed, not in
// the spelling of the table.
bool IsButtonName(const std::string& name) {
  for (const char* button : kButtons) {
    if (strcasecmp(button, name.c_str()) == 0) return true;
  }
  return false;
}

// A limit: a decimal number of at least 1. Limit 0 would never be reached
// by the build's counter, so it is refused rather than taken as "none".
bool ParseLimit(const std::string& flag, const std::string& text, int& out, std::string& error) {
  // strtol sets errno on overflow but does not clear it on success, so a value left by an earlier
  // call would make a good number look bad.
  errno = 0;
  char* end = nullptr;
  const long value = std::strtol(text.c_str(), &end, 10);
  // The test of *end refuses trailing characters, as in "10x". An empty text would pass that test,
  // since strtol stops at once on the closing zero, and is refused separately. The upper bound
  // also ensures that the value fits the int it is cast to.
  if (text.empty() || *end != '\0' || errno != 0 || value < 1 || value > 1000000) {
    error = flag + " needs a whole number from 1 to 1000000, not '" + text + "'";
    return false;
  }
  out = static_cast<int>(value);
  return true;
}

// Command words must match exactly, in lower case. Help and version are missing because they exist
// only as flags, and an unknown word leaves the command as it was.
bool ParseCommand(const std::string& word, E_VaCommand& command) {
  if (word == "build") command = E_VaCommand::kBuild;
  else if (word == "rebuild") command = E_VaCommand::kRebuild;
  else if (word == "clean") command = E_VaCommand::kClean;
  else if (word == "compile") command = E_VaCommand::kCompile;
  else if (word == "options") command = E_VaCommand::kOptions;
  else if (word == "mask-option") command = E_VaCommand::kMaskOption;
  else return false;
  return true;
}

// A flag with a value, given as "--flag VALUE" or "--flag=VALUE".
bool TakeValue(const std::vector<std::string>& args, size_t& i, const std::string& flag,
               std::string& value, std::string& error) {
  const std::string& arg = args[i];
  // Only the first "=" after the flag separates, so "--set=2:1011=abc" gives "2:1011=abc". With
  // nothing after the "=", the value is an empty text and still counts as given.
  if (arg.size() > flag.size() && arg.compare(0, flag.size() + 1, flag + "=") == 0) {
    value = arg.substr(flag.size() + 1);
    return true;
  }
  if (i + 1 >= args.size()) {
    error = flag + " needs a value";
    return false;
  }
  // Moving the caller's index on keeps the value from being read again as an argument. The next
  // word is taken whatever it looks like: in "--max-errors --quiet" the value is "--quiet", which
  // ParseLimit then refuses.
  value = args[++i];
  return true;
}

// Requiring the whole word or a following "=" keeps a longer flag from matching a shorter one:
// "--settings" is not "--set". An argument shorter than the flag simply compares unequal.
bool IsFlag(const std::string& arg, const std::string& flag) {
  return arg == flag || arg.compare(0, flag.size() + 1, flag + "=") == 0;
}

}  // namespace

bool ParseVaCmdLine(const std::vector<std::string>& args, S_VaCmdLine& out, std::string& error) {
  // Starting from the defaults means nothing from an earlier parse survives. After a failure the
  // result may be partly filled, so only the error text is of use then.
  out = S_VaCmdLine();
  std::vector<std::string> words;
  bool optionsEnded = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    std::string value;
    // After "--" every word is a command, project or file, so that a file
    // whose name starts with '-' can be named.
    if (optionsEnded) {
      words.push_back(arg);
    } else if (arg == "--") {
      optionsEnded = true;
    } else if (arg == "--help" || arg == "-h") {
      // Help and version end the parse at once: no command is needed and later arguments are not
      // checked. An error before them still wins, so "--bogus --help" is a usage error.
      out.command = E_VaCommand::kHelp;
      return true;
    } else if (arg == "--version") {
      out.command = E_VaCommand::kVersion;
      return true;
    } else if (arg == "--save") {
      out.save = true;
    } else if (arg == "--quiet" || arg == "-q") {
      out.quiet = true;
    } else if (IsFlag(arg, "--answer")) {
      if (!TakeValue(args, i, "--answer", value, error)) return false;
      if (!IsButtonName(value)) {
        error = "--answer takes one of ok, cancel, abort, retry, ignore, yes, no; not '" +
                value + "'";
        return false;
      }
      // A repeated --answer or limit replaces the earlier one, whereas each --set is added to a
      // list in the order given.
      out.answer = value;
    } else if (IsFlag(arg, "--set")) {
      if (!TakeValue(args, i, "--set", value, error)) return false;
      out.settings.push_back(value);
    } else if (IsFlag(arg, "--max-errors")) {
      if (!TakeValue(args, i, "--max-errors", value, error) ||
          !ParseLimit("--max-errors", value, out.maxErrors, error)) {
        return false;
      }
    } else if (IsFlag(arg, "--max-warnings")) {
      if (!TakeValue(args, i, "--max-warnings", value, error) ||
          !ParseLimit("--max-warnings", value, out.maxWarnings, error)) {
        return false;
      }
    } else if (arg.size() > 1 && arg[0] == '-') {
      // A lone "-" does not come here, because the size test lets it through as an ordinary word.
      error = "unknown option '" + arg + "'";
      return false;
    } else {
      words.push_back(arg);
    }
  }
  if (words.empty()) {
    error = "no command given";
    return false;
  }
  // The command is the first of the gathered words, not the first argument: in "-q build a" it is
  // "build".
  if (!ParseCommand(words[0], out.command)) {
    error = "unknown command '" + words[0] + "'";
    return false;
  }
  // This has to wait until the command is known, since --set may come before the command word.
  if (!out.settings.empty() && out.command != E_VaCommand::kOptions) {
    error = "--set belongs to the options command";
    return false;
  }
  // The only command with an optional word is handled apart from the fixed counts below. The
  // hexadecimal text is passed on as typed, and an empty maskHex tells the caller that none was
  // given.
  if (out.command == E_VaCommand::kMaskOption) {
    if (words.size() != 2 && words.size() != 3) {
      error = "mask-option needs PROJECT and at most one HEX";
      return false;
    }
    out.project = words[1];
    if (words.size() == 3) out.maskHex = words[2];
    return true;
  }
  // The counts include the command word itself: "compile p f" makes 3 and "build p" makes 2. Extra
  // words are refused, not ignored.
  const size_t wanted = out.command == E_VaCommand::kCompile ? 3 : 2;
  if (words.size() != wanted) {
    error = out.command == E_VaCommand::kCompile ? "compile needs PROJECT and FILE"
                                                 : words[0] + " needs exactly one PROJECT";
    return false;
  }
  out.project = words[1];
  if (out.command == E_VaCommand::kCompile) out.source = words[2];
  return true;
}

// The adjacent literals join into one constant string that lives as long as the program, so the
// caller must not free it. Each piece needs its own "\n", or two lines of the help would run
// together.
const char* VaCmdUsageText() {
  return "usage: VaCmd [options] [--] build PROJECT\n"
         "       VaCmd [options] [--] rebuild PROJECT\n"
         "       VaCmd [options] [--] clean PROJECT\n"
         "       VaCmd [options] [--] compile PROJECT FILE\n"
         "       VaCmd [options] [--set TAB:ID=VALUE]... [--] options PROJECT\n"
         "       VaCmd [options] [--] mask-option PROJECT [HEX]\n"
         "       VaCmd --help | --version\n"
         "\n"
         "Loads the build library B720x.so from VaCmd's own folder, opens the\n"
         "project file PROJECT and runs one command on it:\n"
         "  build     build what is out of date\n"
         "  rebuild   build everything\n"
         "  clean     remove the project's generated files\n"
         "  compile   assemble one source FILE of the project\n"
         "  options   print the option pages' controls; with --set, change them\n"
         "            as a user would, apply the pages and save the project\n"
         "  mask-option  show the chip's mask option; with HEX, set it to those\n"
         "            bytes (hexadecimal) and save the project\n"
         "\n"
         "Output lines of the build are printed one a line, as\n"
         "  file(line): text   a line that names a file and a line in it\n"
         "  file: text         a line that names a whole file\n"
         "  text               a line that names no file\n"
         "where the text of an error starts with 'Error: ' and that of a warning\n"
         "with 'Warning: '. Errors and warnings go to standard error, the other\n"
         "lines to standard output. VaCmd's own errors are 'Error: text' lines on\n"
         "standard error; a bad command line gives 'VaCmd: text' and a hint.\n"
         "A message box goes to standard error as '[caption] text' and a line\n"
         "'  buttons: BUTTON, ...; answered: BUTTON'.\n"
         "Ctrl-C asks the running build to stop.\n"
         "\n"
         "One command writes into a project at a time: build, rebuild, clean,\n"
         "compile and every command that saves hold a lock on the project (the\n"
         "file PROJECT.lock beside it) while they run; another such command on\n"
         "the same project waits for it and says so. A command that only reads\n"
         "takes no lock. A save leaves a file it does not change as it is, and\n"
         "does not replace a file of the user's that is read-only: it fails.\n"
         "\n"
         "Questions: VaCmd cannot ask, so without --answer it gives each question\n"
         "below the answer that keeps the user's files, and any other box its\n"
         "default button:\n"
         "  \"File '...' exists. Replace it with template file?\"  No: the\n"
         "      project's own file (an instrument table, a locate file) stays\n"
         "      as it is, and is still added to its folder.\n"
         "  \"File '...' exists. Replace it with original file?\"  No: unlocking\n"
         "      a project keeps the project's files as they are now.\n"
         "  \"... Adjust source file time for normal operation?\"  No: a source\n"
         "      dated in the future keeps its time (it is assembled again at\n"
         "      each build until then).\n"
         "  \"... Continue Building...\" (system include files conflict)  No:\n"
         "      the build stops rather than build with the project's copies.\n"
         "  \"The internal ROM code has been changed. ...\"  Yes: the program is\n"
         "      made from the sources as they are; the .Fix copy it replaces is\n"
         "      the build's own.\n"
         "\n"
         "Options:\n"
         "  --answer BUTTON     answer every message box that offers BUTTON (ok,\n"
         "                      cancel, abort, retry, ignore, yes, no) with it;\n"
         "                      other boxes get VaCmd's own answer (below)\n"
         "  --max-errors N      stop after N errors (at least 1; default: the\n"
         "                      project's MaxErrors, else 100)\n"
         "  --max-warnings N    stop after N warnings (at least 1; default: the\n"
         "                      project's MaxWarnings, else 100)\n"
         "  --save              save the project's build settings afterwards\n"
         "  --set TAB:ID=VALUE  options: give control ID of page TAB the value (an\n"
         "                      edit's text, 0 or 1 for a check box, a position\n"
         "                      for a track bar or up-down control); repeatable\n"
         "  -q, --quiet         print no information lines\n"
         "  -h, --help          show this text\n"
         "  --version           show VaCmd's version\n"
         "  --                  end of the options: the words after it are the\n"
         "                      command, PROJECT and FILE, even if they start\n"
         "                      with '-'\n"
         "\n"
         "Exit status: 0 when the command succeeded and printed no error line,\n"
         "1 when it failed or printed one (a project file that VaCmd cannot use\n"
         "too), 2 when the command line cannot be used.\n";
}
