// Property-system keys of the trace properties and the ITU names of fibre
// types.
#pragma once

#include <cstdint>
#include <string>

#include "common/sor/sorproperties.h"

namespace Quendor::Sor {

enum PropertyKind : int32_t { Number = 1, Text = 2, DateTime = 3, FiberType = 4, Code = 5 };

// {0F4D0058-C333-494D-BF61-001E6CF7177C}
constexpr const char* SorPropertyFormatId = "{0F4D0058-C333-494D-BF61-001E6CF7177C}";

struct PropertySchemaEntry {
  const char* canonicalName;
  int32_t kind;  // PropertyKind
  int32_t prop;  // SorProperty
};

int32_t getPropertyKind(uint32_t pid);
int32_t getPropertyByPid(uint32_t pid);
std::string getCanonicalName(uint32_t pid);
// "G652"; "G651" for a code without its own name.
std::string getFiberTypeItuName(uint16_t code);

}  // namespace Quendor::Sor
