// Windows paths of the programs mapped onto host folders.
//
// A process sees one machine: its root folder holds what "\X" (instrument) or
// "C:\X" (desktop) names. Lookups match existing components without regard to
// case, like the originals' file systems. Relative paths resolve against the
// current directory.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace win {

// Root folder of the machine this process plays; the environment variable
// WIN_ROOT sets it at start, else the current directory.
void SetMachineRoot(const std::filesystem::path& root);
std::filesystem::path MachineRoot();

// Folder of the running program (of the executable unless set).
void SetProgramFolder(const std::filesystem::path& folder);
std::filesystem::path ProgramFolder();

// Host path for a Windows path; each component that exists under some case
// is taken as it exists, the rest as written.
std::filesystem::path ToHostPath(std::u16string_view windowsPath);
// Windows path of a host path below the machine root (or the host path with
// backslashes when it lies outside).
std::u16string ToWindowsPath(const std::filesystem::path& hostPath);

}  // namespace win
