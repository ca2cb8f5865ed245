// Dropping files onto the screen, as the shell does when a person drags
// files from elsewhere onto a program's window (the presenter does it for
// drops from the host's desktop, winrun for scripted drops).
#pragma once

#include <string>
#include <vector>

#include "win/user.h"

namespace win::user {

// Posts WM_DROPFILES with the files (Windows paths) to the window under the
// screen point, or to the nearest parent of it that accepts files. FALSE
// when none does (or there are no files); nothing is posted then.
bool DropFiles(POINT screen, const std::vector<std::u16string>& files);

}  // namespace win::user
