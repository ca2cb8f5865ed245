// A temporary instrument with the engine's program folder, fixture files and
// the fake libraries in place.
#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "win/TempMachine.h"

namespace otdrcore_test {

inline const char* const kProgramFolder = "\\Hard Disk\\Software\\reflect";
// The engine's folders as DllInit forms them from the program folder.
inline const char* const kEtc = "/Hard Disk/Software/reflect/etc/";
inline const char* const kLib = "/Hard Disk/Software/reflect/lib/";
inline const char* const kShare = "/Hard Disk/Software/reflect/share/";

inline std::string ReadHostFile(const std::filesystem::path& path)
{
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

inline std::string Fixture(const std::string& name)
{
  return ReadHostFile(std::filesystem::path(OTDRCORE_TEST_DATA) / name);
}

class EngineMachine : public win::testing::TempMachine {
public:
  EngineMachine() : TempMachine(win::MachineKind::Instrument, "otdrcore")
  {
    std::filesystem::create_directories(Program() / "etc");
    std::filesystem::create_directories(Program() / "lib");
    std::filesystem::create_directories(Program() / "share");
  }

  std::filesystem::path Program() const { return Root() / "Hard Disk" / "Software" / "reflect"; }
  std::filesystem::path Etc(const std::string& name) const { return Program() / "etc" / name; }

  // A fixture file into etc/ (under another name when given).
  void EtcFixture(const std::string& name, const std::string& as = "") const
  {
    Write(std::filesystem::path("Hard Disk/Software/reflect/etc") / (as.empty() ? name : as), Fixture(name));
  }
  void EtcText(const std::string& name, const std::string& text) const
  {
    Write(std::filesystem::path("Hard Disk/Software/reflect/etc") / name, text);
  }
  std::string EtcFile(const std::string& name) const { return ReadHostFile(Etc(name)); }
  // A built library into lib/ under the name the configuration uses.
  void Library(const std::filesystem::path& built, const std::string& name) const
  {
    std::filesystem::copy_file(built, Program() / "lib" / name, std::filesystem::copy_options::overwrite_existing);
  }
  std::string LogText() const { return ReadHostFile(Program() / "share" / "log.txt"); }
};

}  // namespace otdrcore_test
