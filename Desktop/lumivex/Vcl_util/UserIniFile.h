// Loading and storing the desktop's own ini files (etc_gui/ref_user.ini)
// so that a file that cannot be read is never replaced by a blank one and a
// failed write leaves the old file whole.
#pragma once

#include "vcl/UnicodeString.h"

class TIni;

enum class TUserIniState {
  Loaded,      // read into the ini object
  Missing,     // no such file: a store creates it
  Unreadable,  // there, but not readable: left alone
};

TUserIniState LoadUserIni(TIni& ini, const vcl::UnicodeString& path);

// Writes through a temporary file beside the target, then puts it in place:
// 0 written, 4 write permission refused, 1 any other failure.
int SaveUserIni(TIni& ini, const vcl::UnicodeString& path);
