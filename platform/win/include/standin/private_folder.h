// Folders for a user's local endpoints (sockets, locks): a folder no other
// user of the machine can enter a name into or take over.
#pragma once

#include <filesystem>
#include <string>

namespace win {

// The folder of this user's runtime files: $XDG_RUNTIME_DIR when set, else
// the temporary folder. What goes below it still passes through
// MakePrivateFolder, since the temporary folder is everyone's.
std::filesystem::path UserRuntimeFolder();

// Makes the folder this user's private one: a missing folder is created with
// mode 0700 (its parents as the system makes them); an existing one must be a
// real folder (no symbolic link) owned by this user and closed to the group
// and to others (mode 0700 or less). An existing folder's mode is never
// changed. False, with the reason in `why` when given, otherwise.
bool MakePrivateFolder(const std::filesystem::path& folder, std::string* why = nullptr);

}  // namespace win
