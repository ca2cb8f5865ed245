// A property-description schema file: the key and type of each described
// property.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <utility>

#include "win/propidl.h"
#include "win/propkeydef.h"

namespace win::propsys {

struct PropertyDescription {
  std::string name;
  VARTYPE type = VT_EMPTY;  // VT_EMPTY for "Any"
};

struct PropertyKeyLess {
  bool operator()(const PROPERTYKEY& a, const PROPERTYKEY& b) const;
};

using PropertyDescriptions = std::map<PROPERTYKEY, PropertyDescription, PropertyKeyLess>;

// Reads the propertyDescription elements (name, formatID, propID and the
// typeInfo's type) of a UTF-8 or UTF-16 file. Throws std::runtime_error
// with the reason for a file that cannot be read or is no schema.
PropertyDescriptions ReadPropertySchema(const std::filesystem::path& file);

// "String" -> VT_LPWSTR …; false for a type name the system does not know.
bool TypeFromName(const std::string& name, VARTYPE& type);

}  // namespace win::propsys
