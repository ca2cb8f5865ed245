// thermocalc on synthetic sets made by sorgen.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "sor/TSorData.h"
#include "sor/TSorFile.h"

namespace {

// Scratch directory for one test. The destructor also runs when a failed ASSERT returns early, so
// the sets and traces written there go in either case.
struct Folder {
  Folder()
  {
    // mkdtemp overwrites the six X in place, so the pattern must be a writable string, not a
    // literal.
    std::string pattern = (std::filesystem::temp_directory_path() / "thermocalc_XXXXXX").string();
    path = ::mkdtemp(pattern.data());
  }
  ~Folder()
  {
    // The error_code overload reports a failed removal instead of throwing; an exception leaving a
    // destructor would end the test program.
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
  std::filesystem::path path;
};

// Exit code and standard output of a command.
int RunCommand(const std::string& command, std::string& out)
{
  out.clear();
  FILE* p = ::popen(command.c_str(), "r");
  // -1 lies outside the exit codes 0 to 255, so a pipe that fails or a command ended by a signal
  // matches no expected code.
  if (p == nullptr)
    return -1;
  char buffer[512];
  // A line longer than 511 characters arrives in pieces, which the appending joins again.
  while (std::fgets(buffer, sizeof buffer, p) != nullptr)
    out += buffer;
  const int status = ::pclose(p);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string Data(const char* name) { return std::string(THERMO_TEST_DATA) + "/" + name; }

// point -> truth temperature of the set's profile file.
std::map<int32_t, double> Truth(const std::filesystem::path& profile)
{
  std::map<int32_t, double> out;
  std::ifstream in(profile);
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#')
      continue;
    std::istringstream s(line);
    int32_t point;
    double km, t;
    // km is read only to get past the second column to the temperature.
    s >> point >> km >> t;
    out[point] = t;
  }
  return out;
}

// The temperature of thermocalc's "maximum T C at …" line; NaN without one.
double Maximum(const std::string& out)
{
  const size_t at = out.find("maximum ");
  // 8 is the length of "maximum ", so strtod starts at the number and stops before " C". NaN makes
  // EXPECT_NEAR fail, so a missing line can't pass.
  return at == std::string::npos ? std::nan("") : std::strtod(out.c_str() + at + 8, nullptr);
}

}  // namespace

TEST(Thermocalc, TurnsSingleModeSetIntoItsProfile)
{
  Folder dir;
  const std::string base = (dir.path / "set").string();
  std::string out;
  ASSERT_EQ(0, RunCommand(std::string(SORGEN_PATH) + " --date 1700000000 --antistokes " + Data("hot-section.profile") +
                              " " + Data("single-mode.link") + " " + base,
                          out));
  // thermocalc cuts the name at its last "_", so set_1625.sor becomes set_thermo.sor, the file
  // read below.
  ASSERT_EQ(0, RunCommand(std::string(THERMOCALC_PATH) + " " + base + "_1625.sor " + base + "_1550.sor", out)) << out;
  EXPECT_NEAR(60.0, Maximum(out), 0.5) << out;
  TSorData t;
  TSorFile stream("rb", (base + "_thermo.sor").c_str());
  t.Read(stream);
  EXPECT_STREQ("TC", t.ZRVParameters->TYP.c_str());
  const auto truth = Truth(base + ".profile");
  // truth.at throws for a point the profile lacks, which fails the test instead of comparing with
  // 0.
  for (int32_t i : {1500, 2500, 4250, 6000, 7800, 8600})
    EXPECT_NEAR(truth.at(i), -t.DataPoints->GetLevel(i), 0.5) << i;  // stored as -T
}

TEST(Thermocalc, TurnsMultimodePairIntoItsProfile)
{
  Folder dir;
  const std::string base = (dir.path / "mm").string();
  std::string out;
  ASSERT_EQ(0, RunCommand(std::string(SORGEN_PATH) + " --date 1700000000 --multimode " + Data("multimode.profile") +
                              " " + Data("multimode.link") + " " + base,
                          out));
  // With no second operand the conversion runs without the optional template.
  ASSERT_EQ(0, RunCommand(std::string(THERMOCALC_PATH) + " " + base + "_mm.sor", out)) << out;
  EXPECT_NEAR(45.0, Maximum(out), 0.5) << out;
  TSorData t;
  TSorFile stream("rb", (base + "_thermo.sor").c_str());
  t.Read(stream);
  const auto truth = Truth(base + ".profile");
  for (int32_t i : {1000, 2000, 3200, 3800})
    EXPECT_NEAR(truth.at(i), -t.DataPoints->GetLevel(i), 0.5) << i;  // stored as -T
}

TEST(Thermocalc, RefusesWhatItCannotConvert)
{
  Folder dir;
  const std::string base = (dir.path / "set").string();
  std::string out;
  ASSERT_EQ(0, RunCommand(std::string(SORGEN_PATH) + " --date 1700000000 --antistokes " + Data("hot-section.profile") +
                              " " + Data("single-mode.link") + " " + base,
                          out));
  struct Case {
    std::string args;
    int code;
  };
  // Wrong usage gives 2; files that can't be read or converted give 1.
  const Case cases[] = {
      {"", 2},
      {base + "_1625.sor", 2},                        // single mode without its reference
      {base + "_1550.sor " + base + "_1550.sor", 1},  // no embedded anti-Stokes trace
      {(dir.path / "missing.sor").string() + " " + base + "_1550.sor", 1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.code, RunCommand(std::string(THERMOCALC_PATH) + " " + c.args + " 2>/dev/null", out)) << c.args;
  // Both set_1625.sor and set_1550.sor would lead to this output name, so its absence shows that
  // the refused runs on them wrote nothing.
  EXPECT_FALSE(std::filesystem::exists(dir.path / "set_thermo.sor"));
}
