// Values as the file manager shows them: texts, numbers, dates in local
// time.
#pragma once

#include <string>

#include "win/propidl.h"

std::string propVariantText(const PROPVARIANT& value);
std::string variantText(const VARIANT& value);
const char* varTypeName(VARTYPE vt);
