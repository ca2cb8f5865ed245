// The exported entry points: plain names, C linkage, cdecl.
#include "win/types.h"

#include "SorConvert.h"

extern "C" {

// The lengths go through unchanged, because ConvertSorToCsv checks them and turns exceptions into
// -1 before they could cross the C boundary.
__declspec(dllexport) int __cdecl _ConvertSorPointsToCsv(const char* sor, int sorLength, char* out, int outSize)
{
  return ConvertSorToCsv(SorCsvContent::Points, sor, sorLength, out, outSize);
}

__declspec(dllexport) int __cdecl _ConvertSorEventsToCsv(const char* sor, int sorLength, char* out, int outSize)
{
  return ConvertSorToCsv(SorCsvContent::Events, sor, sorLength, out, outSize);
}

// Full is the one selector for which Convert adds both tables.
__declspec(dllexport) int __cdecl _ConvertSorDataToCsvFull(const char* sor, int sorLength, char* out, int outSize)
{
  return ConvertSorToCsv(SorCsvContent::Full, sor, sorLength, out, outSize);
}
}
