// A file name shortened to a width on a canvas the way the class library
// does it: leading folders give way to "..." one by one, then the drive,
// until the text fits or only the name is left.
#pragma once

#include <vcl.h>

UnicodeString MinimizeName(const UnicodeString& fileName, TCanvas* canvas, int maxWidth);
