// Where the file manager finds the handlers of a file type: the user's
// choice, the type's ProgID, the extension itself; the machine's property
// handlers; the folders' column handlers.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "win/guiddef.h"

struct FoundHandler {
  CLSID clsid;
  std::u16string key;  // where it was found, for the user
};

// The keys below HKCR that describe the extension, first one first.
std::vector<std::u16string> fileTypeKeys(const std::u16string& extension);
// HKCR\<key>\ShellEx\<handler> on the first key that has one.
std::optional<FoundHandler> findShellExHandler(const std::u16string& extension, const std::u16string& handler);
// HKLM\...\PropertySystem\PropertyHandlers\<extension>.
std::optional<FoundHandler> findPropertyHandler(const std::u16string& extension);
// HKCR\<key>\ShellEx\PropertySheetHandlers\<handler> of the first key that has one.
std::vector<FoundHandler> findPropertySheetHandlers(const std::u16string& extension);
// HKCR\Folder\Shellex\ColumnHandlers\{...}.
std::vector<FoundHandler> findColumnHandlers();
