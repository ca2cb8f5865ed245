/*
 * Reads and writes single characters of a key event's code; reading outside it gives 0.
 */
#include "analysis/EventCode.h"

#include <string>

char EventCodeChar(const TSorBlockKeyEvents1E& e, int32_t i)
{
  return i >= 0 && i < e.EC.Length() ? e.EC.c_str()[i] : 0;
}

void SetEventCodeChar(TSorBlockKeyEvents1E& e, int32_t i, char c)
{
  if (i < 0 || i > 5)
    return;
  std::string code = e.EC.c_str() != nullptr ? e.EC.c_str() : "";
  // Blanks fill the gap: 'E' at index 2 turns "1" into "1 E".
  if (code.size() <= static_cast<size_t>(i))
    code.resize(static_cast<size_t>(i) + 1, ' ');
  code[static_cast<size_t>(i)] = c;
  e.EC = code.c_str();
}
