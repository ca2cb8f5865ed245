// A program folder of its own for each test: a machine root in a new
// temporary folder whose C:\Lumivex is the program folder, with the
// program's sub-folders, and text files read and written as host files.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "standin/path.h"
#include "vcl/UnicodeString.h"

class ProgramFolderTest : public ::testing::Test {
protected:
  void SetUp() override
  {
    std::random_device seed;
    root_ = std::filesystem::temp_directory_path() / ("lumivex-" + std::to_string(seed()));
    program_ = root_ / "C" / "Lumivex";
    for (const char* sub : {"etc_gui", "etc", "lib", "lib_gui", "share"})
      std::filesystem::create_directories(program_ / sub);
    previousRoot_ = win::MachineRoot();
    previousProgram_ = win::ProgramFolder();
    win::SetMachineRoot(root_);
    win::SetProgramFolder(program_);
  }
  void TearDown() override
  {
    win::SetMachineRoot(previousRoot_);
    win::SetProgramFolder(previousProgram_);
    std::error_code ignored;
    std::filesystem::permissions(program_ / "etc_gui", std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(root_, ignored);
  }

  // The program folder as the program names it.
  static vcl::UnicodeString Folder() { return u"C:\\Lumivex\\"; }
  std::filesystem::path Host(const std::string& relative) const { return program_ / relative; }
  void Write(const std::string& relative, const std::string& bytes) const
  {
    std::ofstream(Host(relative), std::ios::binary) << bytes;
  }
  std::string Read(const std::string& relative) const
  {
    std::ifstream in(Host(relative), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  bool Exists(const std::string& relative) const { return std::filesystem::exists(Host(relative)); }

  std::filesystem::path root_;
  std::filesystem::path program_;

private:
  std::filesystem::path previousRoot_;
  std::filesystem::path previousProgram_;
};

// Preferences in which the main window does not connect the instrument at
// its first activation (its window would wait for a click).
inline std::string WithoutConnectionAtStart(std::string preferences)
{
  if (preferences.find("CheckDevice=") != std::string::npos)
    return preferences;
  const size_t section = preferences.find("[preferences]");
  if (section == std::string::npos)
    return "[preferences]\nCheckDevice=0\n" + preferences;
  const size_t line = preferences.find('\n', section);
  preferences.insert(line == std::string::npos ? preferences.size() : line + 1, "CheckDevice=0\n");
  return preferences;
}
