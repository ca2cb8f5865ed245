// The machine's spool folder, where the stand-ins of output devices leave
// what a program printed or played, for tests and people to look at:
// <machine root>/share, or the host folder WIN_SPOOL names.
#pragma once

#include <filesystem>
#include <string_view>

namespace win {

std::filesystem::path SpoolFolder();

// A new entry "<n><suffix>" in the folder (made when missing), n one more
// than the highest number of the entries there (from 1), claimed atomically
// (a name taken meanwhile moves on to the next number). A folder when
// `folderEntry` is true, else an empty file. Empty on failure.
std::filesystem::path ClaimSpoolEntry(const std::filesystem::path& folder, std::string_view suffix, bool folderEntry);

}  // namespace win
