// What the process family shares with the shell's ShellExecute.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "win/types.h"

namespace win::detail {

// The environment entry that hands a child the command line its parent
// wrote (GetCommandLineW gives it back when it fits the child's arguments).
inline constexpr const char* kCommandLineVariable = "WIN_COMMAND_LINE";

// The host program of a Windows program name ("x.exe" runs "x"), looked up
// as CreateProcess does; null with the error otherwise.
std::optional<std::filesystem::path> FindHostProgram(std::u16string_view name, DWORD& error);
// Starts a program with its arguments in a host folder (empty: this
// process's current directory) and gives its process handle.
DWORD StartHostProgram(const std::filesystem::path& program, const std::vector<std::u16string>& arguments,
                       const std::filesystem::path& folder, HANDLE* processHandle, std::u16string_view commandLine);
// The host folder of a child's lpCurrentDirectory (empty: as this process's).
DWORD HostFolderOf(LPCWSTR windowsFolder, std::filesystem::path& folder);

}  // namespace win::detail
