// The C run-time's wide-name file functions, through the path mapping
// (standin/path.h). Streams are ordinary FILE* streams; failures set errno as the
// run-time does (ENOENT for a missing file or folder, EINVAL for a name that
// no file can have). Mode letters the host does not know ('t', 'c', 'n', 'S',
// 'R', 'T', 'D', "ccs=…") are dropped; text mode is binary here.
#pragma once

#include <cstdio>

#include "win/types.h"

extern "C" {
FILE* __cdecl _wfopen(const WCHAR* filename, const WCHAR* mode);
int __cdecl _wremove(const WCHAR* path);
int __cdecl _wrename(const WCHAR* oldName, const WCHAR* newName);
int __cdecl _wmkdir(const WCHAR* path);
}
