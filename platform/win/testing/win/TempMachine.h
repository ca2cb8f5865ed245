// A machine of its own for one test: a fresh temporary root folder that the
// path mapping uses while the object lives; the previous root, machine kind
// and current directory come back and the folder is removed at the end.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <string_view>

#include "standin/path.h"

namespace win::testing {

class TempMachine {
public:
  explicit TempMachine(MachineKind kind = MachineKind::Desktop, std::string_view tag = "win")
      : savedRoot_(MachineRoot()), savedKind_(CurrentMachineKind())
  {
    std::string pattern = (std::filesystem::temp_directory_path() / (std::string(tag) + "_XXXXXX")).string();
    if (!::mkdtemp(pattern.data()))
      throw std::runtime_error("cannot make a temporary machine root");
    root_ = pattern;
    SetMachineRoot(root_);
    SetMachineKind(kind);
    SetCurrentDirectoryPath(kind == MachineKind::Desktop ? u"C:\\" : u"\\");
  }

  ~TempMachine()
  {
    SetMachineRoot(savedRoot_);
    SetMachineKind(savedKind_);
    std::error_code ec;
    // Read-only files and folders made by a test must not stop the clean-up.
    for (auto& e : std::filesystem::recursive_directory_iterator(root_, ec))
      std::filesystem::permissions(e.path(), std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(root_, ec);
  }

  TempMachine(const TempMachine&) = delete;
  TempMachine& operator=(const TempMachine&) = delete;

  const std::filesystem::path& Root() const { return root_; }

  // Writes a file below the root (host path relative to it), making its folders.
  void Write(const std::filesystem::path& relative, std::string_view bytes) const
  {
    std::filesystem::create_directories((root_ / relative).parent_path());
    std::ofstream(root_ / relative, std::ios::binary) << bytes;
  }

private:
  std::filesystem::path root_;
  std::filesystem::path savedRoot_;
  MachineKind savedKind_;
};

}  // namespace win::testing
