// winrun: runs a staged program on a machine of its own and acts out a
// script of steps against it (see platform/user/README.md).
//
//   winrun [options] --script FILE PROGRAM [ARGUMENT...]
#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Program.h"
#include "Runner.h"
#include "Script.h"
#include "standin/path.h"
#include "standin/text.h"
#include "win/process.h"

namespace fs = std::filesystem;

namespace {

// The defaults named here are also held in Options (10s is timeoutMs = 10000), so a change to one
// needs the same change in the other.
constexpr const char* kUsage =
    "usage: winrun [options] --script FILE PROGRAM [ARGUMENT...]\n"
    "  --root DIR         the machine's root (default: a new temporary folder, removed after)\n"
    "  --keep-root        leave the temporary root\n"
    "  --machine KIND     desktop (default) or instrument\n"
    "  --registry FILE    the hive file (default: the machine's own below its root)\n"
    "  --screen WxH[xD]   screen size and depth (default: the machine's screen)\n"
    "  --out DIR          folder of the shots and of failure.png (default: .)\n"
    "  --show             show the program in the presenter window (needs a display)\n"
    "  --virtual-clock    run the program on a virtual clock; waits count its time\n"
    "  --timeout T        time-out of waits without their own (default 10s)\n"
    "  -h, --help         this text\n"
    "The environment's WINRUN_TIME_SCALE (1 to 20) multiplies every time-out.\n"
    "Example: winrun --machine instrument --out shots --script measure.winrun BrantelReflect\n";

// Filled by ParseOptions; main then makes root, program and out absolute before anything uses
// them. An empty root, registry or screen means the option was not given, so --root "" also gets a
// temporary folder.
struct Options {
  fs::path script;
  fs::path program;
  std::vector<std::string> arguments;
  fs::path root;
  bool keepRoot = false;
  std::string machine = "desktop";
  std::string registry;
  std::string screen;
  fs::path out = ".";
  bool show = false;
  bool virtualClock = false;
  long long timeoutMs = 10000;
};

// WINRUN_TIME_SCALE (a whole number, 1 to 20) stretches every wait for
// builds whose programs run slower, such as the sanitized ones.
long long TimeScale()
{
  const char* text = std::getenv("WINRUN_TIME_SCALE");
  if (text == nullptr || *text == '\0')
    return 1;
  // strtoll leaves end at the first character it could not use, so requiring the terminator there
  // refuses trailing text: "3" gives 3, while "2.5", "4x", "0" and "21" all fall back to 1.
  char* end = nullptr;
  const long long scale = std::strtoll(text, &end, 10);
  return *end == '\0' && scale >= 1 && scale <= 20 ? scale : 1;
}

// Both main's search for help and ParseOptions rely on this list. A new option with a value has to
// be added here as well as to the assignments in ParseOptions, or its value would be read as the
// next option or as the program.
bool TakesValue(const std::string& a)
{
  return a == "--script" || a == "--root" || a == "--machine" || a == "--registry" || a == "--screen" || a == "--out" ||
         a == "--timeout";
}

// On false, error holds the message and o may be partly filled, so the caller must not go on with
// it.
bool ParseOptions(int argc, char** argv, Options& o, std::string& error)
{
  int i = 1;
  // Moves the shared index i onto the value, and the loop's own ++i then steps past it. The next
  // argument is taken whatever it looks like: "--out --show" names a folder "--show".
  auto value = [&](const char* name) -> const char* {
    if (i + 1 >= argc) {
      error = std::string(name) + " needs a value";
      return nullptr;
    }
    return argv[++i];
  };
  for (; i < argc; ++i) {
    std::string a = argv[i];
    const char* v = nullptr;
    // Ends the options explicitly, which lets a program whose name begins with "--" be given after
    // it.
    if (a == "--") {
      ++i;
      break;
    }
    if (a.rfind("--", 0) != 0)
      break;
    if (a == "--show") {
      o.show = true;
    } else if (a == "--virtual-clock") {
      o.virtualClock = true;
    } else if (a == "--keep-root") {
      o.keepRoot = true;
    } else if (TakesValue(a)) {
      if (!(v = value(a.c_str())))
        return false;
      // At most one of these tests matches; when an option is repeated, the last value wins.
      if (a == "--script")
        o.script = v;
      if (a == "--root")
        o.root = v;
      if (a == "--machine")
        o.machine = v;
      if (a == "--registry")
        o.registry = v;
      if (a == "--screen")
        o.screen = v;
      if (a == "--out")
        o.out = v;
      // The result is stored and tested in one go: "2.5s" leaves 2500, and a negative result is
      // the parser's sign for a bad text. Zero is accepted.
      if (a == "--timeout" && (o.timeoutMs = winrun::ParseDuration(v)) < 0) {
        error = "bad time-out " + std::string(v);
        return false;
      }
    } else {
      error = "unknown option " + a;
      return false;
    }
  }
  if (i >= argc || o.script.empty()) {
    error = "a script and a program are needed";
    return false;
  }
  if (o.machine != "desktop" && o.machine != "instrument") {
    error = "--machine is desktop or instrument";
    return false;
  }
  // The options stopped at index i, so this is the program; everything after it is passed on
  // unexamined, even words that look like options of winrun.
  o.program = argv[i++];
  for (; i < argc; ++i)
    o.arguments.push_back(argv[i]);
  return true;
}

// Only the presence of a variable counts: one that is set but empty passes too.
bool HaveDisplay() { return std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY"); }

// The command line as a person's start of the program writes it.
std::string CommandLine(const Options& o)
{
  // The program is always quoted, with blanks or without, while the arguments leave their quoting
  // to QuoteArgument. The text is built in UTF-16 and turned back into UTF-8 for the environment.
  std::u16string line = u"\"" + win::ToWindowsPath(o.program) + u"\"";
  for (const auto& a : o.arguments)
    line += u" " + win::QuoteArgument(win::Utf8ToUtf16(a));
  return win::Utf16ToUtf8(line);
}

// Expects root and program to be absolute already. Entries are either NAME=value or a bare NAME,
// the latter where the option in question was not given.
std::vector<std::string> Environment(const Options& o, const fs::path& shellLog)
{
  std::vector<std::string> env{
      "WIN_ROOT=" + o.root.string(),
      "WIN_MACHINE=" + o.machine,
      "WIN_COMMAND_LINE=" + CommandLine(o),
      "WIN_SHELL_LOG=" + shellLog.string(),
  };
  env.push_back(o.registry.empty() ? std::string("WIN_REGISTRY") : "WIN_REGISTRY=" + o.registry);
  if (!o.screen.empty())
    env.push_back("WIN_SCREEN=" + o.screen);
  env.push_back(o.virtualClock ? std::string("WIN_CLOCK=virtual") : std::string("WIN_CLOCK"));
  if (o.show) {
    env.push_back("PROJECT_PRESENTER=1");
  } else {
    // Headless whatever the display: no presenter, no desktop opener.
    env.push_back("PROJECT_PRESENTER");
    env.push_back("WIN_SHELL_OPENER=none");
  }
  return env;
}

}  // namespace

// Exit status: 0 when the script ran through, 1 when connecting or a step failed, 2 when the run
// could not be set up or the program not started.
int main(int argc, char** argv)
{
  // Asked for help before the program's own arguments: the usage, and done.
  for (int i = 1; i < argc && std::string(argv[i]).rfind("-", 0) == 0 && std::string(argv[i]) != "--"; ++i) {
    const std::string a = argv[i];
    if (a == "-h" || a == "--help") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    // Steps over the option's value, so that "--out -h" does not count as a request for help.
    if (TakesValue(a))
      ++i;
  }
  Options o;
  std::string error;
  if (!ParseOptions(argc, argv, o, error)) {
    std::fprintf(stderr, "winrun: %s\nTry 'winrun --help'.\n", error.c_str());
    return 2;
  }
  if (o.show && !HaveDisplay()) {
    std::fprintf(stderr, "winrun: --show needs a display (DISPLAY or WAYLAND_DISPLAY)\n");
    return 2;
  }
  std::ifstream scriptFile(o.script);
  if (!scriptFile) {
    std::fprintf(stderr, "winrun: cannot read %s\n", o.script.c_str());
    return 2;
  }
  // The extra parentheses around the first argument keep this from being parsed as a function
  // declaration.
  std::string text((std::istreambuf_iterator<char>(scriptFile)), std::istreambuf_iterator<char>());
  // Parsed before the machine root is made, so a syntax error leaves no temporary folder behind.
  auto steps = winrun::ParseScript(text, error);
  if (!steps) {
    std::fprintf(stderr, "winrun: %s: %s\n", o.script.c_str(), error.c_str());
    return 2;
  }

  std::error_code ec;
  // Must be noted before o.root is filled in below; afterwards a temporary root could not be told
  // from one given with --root, which is never removed.
  bool temporaryRoot = o.root.empty();
  if (temporaryRoot) {
    // mkdtemp replaces the X's in place, so it needs a writable string, and pattern holds the real
    // folder name afterwards.
    std::string pattern = (fs::temp_directory_path() / "winrun_XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
      std::fprintf(stderr, "winrun: cannot make a machine root\n");
      return 2;
    }
    o.root = pattern;
  }
  o.root = fs::absolute(o.root, ec);
  // The desktop's system drive is there from the start.
  if (o.machine == "desktop")
    fs::create_directories(o.root / "C", ec);
  o.program = fs::absolute(o.program, ec);
  fs::create_directories(o.out, ec);
  o.out = fs::absolute(o.out, ec);
  win::SetMachineRoot(o.root);
  win::SetMachineKind(o.machine == "instrument" ? win::MachineKind::Instrument : win::MachineKind::Desktop);
  // The log is named after the script: measure.winrun gives measure.opened.log. It is removed
  // along with failure.png so that results of an earlier run are not taken for this one's.
  fs::path shellLog = o.out / (o.script.stem().string() + ".opened.log");
  fs::remove(shellLog, ec);
  fs::remove(o.out / "failure.png", ec);

  int status = 0;
  {
    // The enclosing block ends the life of program before the temporary root it works in is
    // removed.
    winrun::Program program(o.program.string(), o.arguments, Environment(o, shellLog));
    if (!program.Started()) {
      std::fprintf(stderr, "winrun: cannot start %s: %s\n", o.program.c_str(), program.StartError().c_str());
      status = 2;
    } else if (!program.Connect(std::max(o.timeoutMs, 10000LL), error)) {
      // The wait for the connection is at least ten seconds: --timeout 2s still allows 10000 ms
      // here, while 30s allows 30000.
      std::fprintf(stderr, "winrun: %s: %s\n", o.program.c_str(), error.c_str());
      status = 1;
    } else {
      winrun::RunOptions run{o.out, shellLog, o.timeoutMs, o.virtualClock, TimeScale()};
      winrun::Runner runner(program, run);
      if (!runner.Run(*steps)) {
        std::fprintf(stderr, "winrun: %s: %s\n", o.script.c_str(), runner.Error().c_str());
        status = 1;
      }
    }
  }
  // Reached after a failed start or run as well, so the temporary root goes in those cases too
  // unless --keep-root was given.
  if (temporaryRoot && !o.keepRoot)
    fs::remove_all(o.root, ec);
  return status;
}
