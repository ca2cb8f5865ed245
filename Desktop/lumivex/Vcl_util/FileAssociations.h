// The desktop program's place in the shell: the .sor and .ref file
// associations (checked and registered) and a shortcut to a program.
#pragma once

#include <string>

#include "vcl/UnicodeString.h"
#include "win/types.h"

// True when the shell extension's icon handler owns the .sor icon.
bool IsIconHandlerRegistered();
// Both types open with this program (the running one, or the program at
// that path) and show its icons; false also when the registry cannot be
// read. Letter case does not matter, nor whether the program's path is
// quoted in the open command.
bool CheckFileAssociations();
bool CheckFileAssociations(const vcl::UnicodeString& programPath);
// Writes the associations; false (and a log line) at the first key that
// cannot be written, what was written before stays.
bool RegisterFileAssociations();
bool RegisterFileAssociations(const vcl::UnicodeString& programPath);
// A shell link file to the target; texts in the system code page. The
// error of the link object when it cannot be made (nothing is saved), else
// the result of saving.
HRESULT CreateShellLink(const std::string& target, const std::string& linkFile, const std::string& workingFolder,
                        const std::string& arguments, const std::string& description);
