// A temporary folder per test, removed at the end, with the Windows names
// under which the code under test opens its files.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <standin/path.h>

#include "utility/TString.h"

class TempFolder {
public:
  TempFolder()
  {
    std::string pattern = (std::filesystem::temp_directory_path() / "devutil-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr)
      std::abort();
    path_ = pattern;
  }
  ~TempFolder()
  {
    std::error_code error;
    std::filesystem::remove_all(path_, error);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  std::filesystem::path Host(const std::string& name) const { return path_ / name; }
  std::u16string Wide(const std::string& name) const { return win::ToWindowsPath(Host(name)); }
  // Narrow (code page 1251) Windows name, as the narrow classes take it.
  std::string Narrow(const std::string& name) const
  {
    const TString narrow = ToNarrowString(TwString(Wide(name).c_str()));
    return narrow.c_str();
  }

  void Write(const std::string& name, const std::string& bytes) const
  {
    std::ofstream out(Host(name), std::ios::binary);
    out << bytes;
  }
  std::string Read(const std::string& name) const
  {
    std::ifstream in(Host(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  bool Exists(const std::string& name) const { return std::filesystem::exists(Host(name)); }

private:
  std::filesystem::path path_;
};
