// The report settings of the user's preferences file (etc_gui/ref_user.ini),
// both keyed by the language file preference ("default" when it is empty):
// the caption library's name and the font file of the PDF reports.
#pragma once

#include "vcl/UnicodeString.h"

// programFolder with its final '\'. The name as stored; empty when absent.
vcl::UnicodeString ReadReportResourceDll(const vcl::UnicodeString& programFolder,
                                         const vcl::UnicodeString& languageFile);
// The program folder followed by the stored path when that file exists,
// else empty.
vcl::UnicodeString ReadReportFontsFile(const vcl::UnicodeString& programFolder, const vcl::UnicodeString& languageFile);
