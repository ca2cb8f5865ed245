// winrun: runs a staged program on a machine of its own and acts out a
// script of steps against it (see platform/user/README.md).
//
//   winrun [options] --script FILE PROGRAM [ARGUMENT...]
#include <stdlib.h>

#include <algorithm>
#include <cerrno>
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
#include "toolcli/ToolCommandLine.h"
#include "win/process.h"

namespace fs = std::filesystem;

namespace {

const toolcli::ToolInfo kTool{
    "winrun",
    "[OPTION]... --script FILE PROGRAM [ARGUMENT...]",
    "Runs a staged program on a machine of its own and acts out a script of steps against it.",
    {{"--script", "FILE", "the script of steps (required)"},
     {"--root", "DIR", "the machine's root (default: a new temporary folder, removed after)"},
     {"--keep-root", nullptr, "leave the temporary root"},
     {"--machine", "KIND", "desktop (default) or instrument"},
     {"--registry", "FILE", "the hive file (default: the machine's own below its root)"},
     {"--screen", "WxH[xD]", "screen size and depth (default: the machine's screen)"},
     {"--out", "DIR", "folder of the shots and of failure.png (default: .)"},
     {"--show", nullptr, "show the program in the presenter window (needs a display)"},
     {"--virtual-clock", nullptr, "run the program on a virtual clock; waits count its time"},
     {"--timeout", "T", "time-out of waits without their own (default 10s)"}},
    "winrun --script platform/mfc/sample/notes.winrun build/stage/tools/mfc_sample",
    1,
    toolcli::kAnyCount,
    "PROGRAM",
    "The options end at PROGRAM; the words behind it are the program's arguments.\n"
    "The environment's WINRUN_TIME_SCALE (1 to 20) multiplies every time-out.\n"
    "Exit status: 0 every step passed and the program ended, 1 a step failed, the program\n"
    "crashed or the script cannot be read, 2 a wrong command line.",
    true};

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
  char* end = nullptr;
  const long long scale = std::strtoll(text, &end, 10);
  return *end == '\0' && scale >= 1 && scale <= 20 ? scale : 1;
}

// The options of a run; false (with the reason) for a wrong command line.
bool ReadOptions(const toolcli::ToolCommandLine& line, Options& o, std::string& error)
{
  o.show = line.Has("--show");
  o.virtualClock = line.Has("--virtual-clock");
  o.keepRoot = line.Has("--keep-root");
  o.script = line.Value("--script");
  o.root = line.Value("--root");
  o.machine = line.Value("--machine", o.machine);
  o.registry = line.Value("--registry");
  o.screen = line.Value("--screen");
  o.out = line.Value("--out", ".");
  if (line.Has("--timeout") && (o.timeoutMs = winrun::ParseDuration(line.Value("--timeout"))) < 0) {
    error = "bad time-out " + line.Value("--timeout");
    return false;
  }
  if (o.script.empty()) {
    error = "no script given (--script FILE)";
    return false;
  }
  if (o.machine != "desktop" && o.machine != "instrument") {
    error = "--machine is desktop or instrument";
    return false;
  }
  o.program = line.Operands()[0];
  o.arguments.assign(line.Operands().begin() + 1, line.Operands().end());
  return true;
}

bool HaveDisplay() { return std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY"); }

// The command line as a person's start of the program writes it.
std::string CommandLine(const Options& o)
{
  std::u16string line = u"\"" + win::ToWindowsPath(o.program) + u"\"";
  for (const auto& a : o.arguments)
    line += u" " + win::QuoteArgument(win::Utf8ToUtf16(a));
  return win::Utf16ToUtf8(line);
}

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

int main(int argc, char** argv)
{
  toolcli::ToolCommandLine line(kTool, argc, argv);
  if (line.Done())
    return *line.Done();
  Options o;
  std::string error;
  if (!ReadOptions(line, o, error))
    return line.Wrong(error);
  if (o.show && !HaveDisplay())
    return line.Wrong("--show needs a display (DISPLAY or WAYLAND_DISPLAY)");
  std::ifstream scriptFile(o.script);
  if (!scriptFile)
    return line.Fail("cannot read " + o.script.string() + ": " + std::strerror(errno));
  std::string text((std::istreambuf_iterator<char>(scriptFile)), std::istreambuf_iterator<char>());
  auto steps = winrun::ParseScript(text, error);
  if (!steps)
    return line.Fail(o.script.string() + ": " + error);

  std::error_code ec;
  bool temporaryRoot = o.root.empty();
  if (temporaryRoot) {
    std::string pattern = (fs::temp_directory_path() / "winrun_XXXXXX").string();
    if (!mkdtemp(pattern.data()))
      return line.Fail("cannot make a machine root in " + fs::temp_directory_path().string() + ": " +
                       std::strerror(errno));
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
  fs::path shellLog = o.out / (o.script.stem().string() + ".opened.log");
  fs::remove(shellLog, ec);
  fs::remove(o.out / "failure.png", ec);

  int status = 0;
  {
    winrun::Program program(o.program.string(), o.arguments, Environment(o, shellLog));
    if (!program.Started()) {
      std::fprintf(stderr, "winrun: cannot start %s: %s\n", o.program.c_str(), program.StartError().c_str());
      status = 1;
    } else if (!program.Connect(std::max(o.timeoutMs, 10000LL), error)) {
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
  if (temporaryRoot && !o.keepRoot)
    fs::remove_all(o.root, ec);
  return status;
}
