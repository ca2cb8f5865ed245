// Windows paths of the programs mapped onto host folders.
//
// A process sees one machine: its root folder holds what "\X" (instrument) or
// "C:\X" (desktop) names. Lookups match existing components without regard to
// case, like the originals' file systems. Relative paths resolve against the
// current directory.
//
// The mapping, for a machine root R:
// - "\X\Y"   -> R/X/Y (a rooted path without drive is always below R);
// - "C:\X"   -> R/C/X, and so for every drive letter but Z (the folder of the
//   letter is matched without regard to case, and made as "C" when missing);
//   "C:X" is relative to the current directory when that is on drive C,
//   else to the drive's root;
// - "Z:\X"   -> /X, the host's own file system, so that host paths outside R
//   (the program folder of a desktop build, /dev/full) have a Windows name;
// - "X\Y", ".\X", "..\X" -> against the current directory.
// Both '\' and '/' separate; "." and ".." are resolved by text, never above
// the root of the path; "\\?\" in front is ignored.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "win/types.h"

namespace win {

// Which of the two systems this process plays. The instrument's system
// (Windows CE) lists no "." and ".." entries in folder searches and reports
// an empty search with ERROR_NO_MORE_FILES; the desktop's lists them for
// every folder but a root and reports ERROR_FILE_NOT_FOUND. The environment
// variable WIN_MACHINE ("instrument" or "desktop") sets it at start; the
// default is the desktop.
enum class MachineKind { Desktop, Instrument };
void SetMachineKind(MachineKind kind);
MachineKind CurrentMachineKind();

// Root folder of the machine this process plays; the environment variable
// WIN_ROOT sets it at start, else the current directory.
void SetMachineRoot(const std::filesystem::path& root);
std::filesystem::path MachineRoot();

// Folder of the running program (of the executable unless set).
void SetProgramFolder(const std::filesystem::path& folder);
std::filesystem::path ProgramFolder();

// Folder of the system's own libraries (PropSys.dll and the like, as .so):
// the environment variable WIN_SYSTEM_DIR, else the build's staged system
// folder, unless set.
void SetSystemFolder(const std::filesystem::path& folder);
std::filesystem::path SystemFolder();

// Host path for a Windows path; each component that exists under some case
// is taken as it exists, the rest as written.
std::filesystem::path ToHostPath(std::u16string_view windowsPath);
// Windows path of a host path: below the machine root "\X\Y" (instrument) or
// "C:\X" for R/C/X (desktop; else "\X\Y"), elsewhere "Z:\..." (see above).
std::u16string ToWindowsPath(const std::filesystem::path& hostPath);

// The current directory as a full Windows path. It starts as the Windows
// path of the host's current directory on the desktop and as "\" on the
// instrument (whose system has none); setting it does not change the host's.
std::u16string CurrentDirectory();
// Sets it to the full path of `path` (no test that it exists).
void SetCurrentDirectoryPath(std::u16string_view path);

// Full Windows path by text alone: absolute, '\' only, "." and ".." resolved,
// no separator at the end except after a root ("\", "C:\").
std::u16string FullWindowsPath(std::u16string_view path);

namespace detail {

// A Windows path resolved onto the host.
struct ResolvedPath {
  std::filesystem::path host;
  // ERROR_SUCCESS, ERROR_INVALID_NAME (a component holds a character of
  // <>:"|?* or a control character) or ERROR_PATH_NOT_FOUND (a folder on the
  // way to the last component is missing or is a file).
  DWORD error = 0;
  // The path names a root (machine, drive or host root): no last component.
  bool isRoot = false;
  // Depth below its root: 0 for a root, 1 for "\X" or "C:\X" …
  size_t depth = 0;
};

ResolvedPath Resolve(std::u16string_view windowsPath);

// True for the characters no file name may hold.
bool IsInvalidNameChar(char16_t c);

}  // namespace detail
}  // namespace win
