// The path join used for every configuration path of the engine and the
// narrow-text file operations behind the working copies.
#pragma once

#include <string>

#include "utility/TString.h"

TString JoinPath(const char* a, const char* b);
// Code page CP_OEMCP; 1 on success, 0 on failure.
int ToWideString(const char* narrow, std::u16string& wide);
int DeleteFileNarrow(const char* path);
int CopyFileNarrow(const char* source, const char* target);
