// Where the file dialogs start: the folder last used while it is still
// there and is one of the user's, else the user's documents folder. The
// host's own file system (drive Z:, where the program itself lies) is no
// folder of the user's: its paths are never offered.
#pragma once

#include "vcl/UnicodeString.h"

bool IsHostFileSystemPath(const vcl::UnicodeString& path);
// A path as the user is shown it: one of the host's own file system in the
// host's form, never as a drive Z: path; any other as it is.
vcl::UnicodeString ShownPath(const vcl::UnicodeString& path);
vcl::UnicodeString DocumentsFolder();
vcl::UnicodeString DialogStartFolder(const vcl::UnicodeString& remembered);
