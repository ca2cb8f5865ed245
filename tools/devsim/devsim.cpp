// devsim: sets what the simulated instrument's devices see, for tests and
// for a person trying a program out. The machine is the one WIN_ROOT names
// (or --root DIR).
//
//   devsim [--root DIR] olt show
//   devsim [--root DIR] olt power NM=DBM...     light at the meter's input
//   devsim [--root DIR] olt dark                no light at all
//   devsim [--root DIR] olt noise COUNTS | seed N
//   devsim [--root DIR] olt missing on|off      the driver is (not) there
//   devsim [--root DIR] olt fail read|switch|enable|none
//   devsim [--root DIR] scope-button            presses the inspection scope's button
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "ScopeButton.h"
#include "olt/OltDriver.h"
#include "standin/path.h"
#include "toolcli/ToolCommandLine.h"

namespace {

// The operand bounds are one and no upper limit, so main may take the first operand unchecked once
// Done() is passed, and the code for each device counts the rest itself.
const toolcli::ToolInfo kTool{"devsim",
                              "[--root DIR] olt show | power NM=DBM... | dark | noise COUNTS | seed N\n"
                              "[--root DIR] olt missing on|off | fail read|switch|enable|none\n"
                              "[--root DIR] scope-button",
                              "Sets what the simulated instrument's devices see, on the machine WIN_ROOT names.",
                              {{"--root", "DIR", "the machine's root instead of WIN_ROOT"}},
                              "devsim --root /tmp/machine olt power 1310=-12.5 1550=-14",
                              1,
                              toolcli::kAnyCount,
                              "DEVICE",
                              "olt show             print the power meter's input\n"
                              "olt power NM=DBM...  light at the meter's input\n"
                              "olt dark             no light at all\n"
                              "olt noise COUNTS     the noise of the readings; olt seed N: its seed\n"
                              "olt missing on|off   the driver is (not) there\n"
                              "olt fail CALL        the call that fails: read, switch, enable or none\n"
                              "scope-button         presses the inspection scope's button",
                              true};

void Show(const OltInput& input)
{
  for (const auto& [nm, dbm] : input.powerDbm)
    std::printf("power %d nm: %.3f dBm\n", nm, dbm);
  if (input.powerDbm.empty())
    std::printf("no light at the input\n");
  std::printf("noise %.3f counts, seed %llu\n", input.noise, static_cast<unsigned long long>(input.seed));
  std::printf("driver %s\n", input.missing ? "missing" : "present");
  if (!input.fail.empty())
    std::printf("failing calls: %s\n", input.fail.c_str());
}

// Takes the text as a number if strtod uses up all of it: "-12.5" passes, while "12x" stops at the
// x and fails. Empty text needs its own test because strtod then leaves end at the terminator,
// which looks like success. value is written even on failure, 12 in the second case, so callers
// test the result first.
bool ParseNumber(const std::string& text, double& value)
{
  char* end = nullptr;
  value = std::strtod(text.c_str(), &end);
  return !text.empty() && end != nullptr && *end == '\0';
}

// Changes settings by reading the whole stored state, altering the copy and writing it back, so
// what is not named survives from earlier runs. A wrong argument returns before the write and
// leaves the stored state as it was.
int Olt(const std::vector<std::string>& args, toolcli::ToolCommandLine& line)
{
  if (args.empty())
    return line.Wrong("olt needs what to set (show, power, dark, noise, seed, missing, fail)");
  OltInput input = OltStateFile::Read();
  const std::string& what = args[0];
  if (what == "show") {
    Show(input);
    return 0;
  }
  if (what == "power") {
    if (args.size() < 2)
      return line.Wrong("olt power needs NM=DBM");
    // The pairs go into the copy alone, so a bad third pair discards the two before it.
    // Wavelengths not named keep their light; "olt dark" is the way to remove them. For 1310=-12.5
    // the split is at position 4, giving 1310 and -12.5.
    for (size_t i = 1; i < args.size(); ++i) {
      const size_t equals = args[i].find('=');
      double nm = 0, dbm = 0;
      if (equals == std::string::npos || !ParseNumber(args[i].substr(0, equals), nm) ||
          !ParseNumber(args[i].substr(equals + 1), dbm) || nm <= 0) {
        return line.Wrong("bad power '" + args[i] + "' (NM=DBM)");
      }
      // The wavelength key is a whole number: 1310.7 is cut to 1310, and a repeated wavelength
      // takes the last level given.
      input.powerDbm[static_cast<int>(nm)] = dbm;
    }
  } else if (what == "dark" && args.size() == 1) {
    input.powerDbm.clear();
  } else if ((what == "noise" || what == "seed") && args.size() == 2) {
    double value = 0;
    if (!ParseNumber(args[1], value) || value < 0) {
      return line.Wrong("bad " + what + " '" + args[1] + "'");
    }
    // Both values were parsed as a double, so the seed loses its fraction here: 7.9 is kept as 7.
    if (what == "noise")
      input.noise = value;
    else
      input.seed = static_cast<uint64_t>(value);
  } else if (what == "missing" && args.size() == 2 && (args[1] == "on" || args[1] == "off")) {
    input.missing = args[1] == "on";
  } else if (what == "fail" && args.size() == 2 &&
             (args[1] == "read" || args[1] == "switch" || args[1] == "enable" || args[1] == "none")) {
    input.fail = args[1] == "none" ? "" : args[1];
  } else {
    // A known setting with a wrong count or value ends here too, as no branch above takes it: "olt
    // dark now" gives "unknown olt setting 'dark' or a wrong value".
    return line.Wrong("unknown olt setting '" + what + "'" + (args.size() > 1 ? " or a wrong value" : ""));
  }
  if (!OltStateFile::Write(input))
    return line.Fail("cannot write " + OltStateFile::Path().string());
  return 0;
}

}  // namespace

int main(int argc, char** argv)
{
  toolcli::ToolCommandLine line(kTool, argc, argv);
  if (line.Done())
    return *line.Done();
  // The root is set before a device is touched, as the state file and the event belong to the
  // machine it names.
  if (line.Has("--root"))
    win::SetMachineRoot(line.Value("--root"));
  std::vector<std::string> args = line.Operands();
  const std::string device = args[0];
  args.erase(args.begin());
  if (device == "olt")
    return Olt(args, line);
  if (device == "scope-button" && args.empty()) {
    win::SetMachineKind(win::MachineKind::Instrument);
    return PressScopeButton();
  }
  return line.Wrong(device == "scope-button" ? "scope-button takes no arguments" : "unknown device '" + device + "'");
}
