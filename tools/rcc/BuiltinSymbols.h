// Names a resource script may use without including the system headers that
// define them on the original platform: window, dialog and control styles,
// menu flags, languages, version-resource constants and dialog result ids.
#pragma once

#include <cstdint>

namespace rcc {

struct BuiltinSymbol {
  const char* name;
  int64_t value;
};

// The table, ending with a row whose name is null.
const BuiltinSymbol* BuiltinSymbols();

// Headers of the original platform that scripts include for these names;
// when no such file is found on the include path the #include is skipped.
bool IsSystemHeader(const char* fileName);

}  // namespace rcc
