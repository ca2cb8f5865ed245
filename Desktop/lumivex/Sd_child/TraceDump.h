// A trace model dumped block by block as text into a file.
#pragma once

#include "vcl/UnicodeString.h"

class TSorData;

// True when the whole dump was written; an earlier file stays as it was
// otherwise.
bool WriteTraceDump(TSorData* data, const vcl::UnicodeString& fileName);
