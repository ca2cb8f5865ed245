// The registered property schemas: their records in the machine's registry
// and the descriptions read from their files.
#pragma once

#include <optional>
#include <string>

#include "PropertySchemaFile.h"

namespace win::propsys {

// Full Windows path of a schema file, as it is recorded.
std::u16string SchemaRecordPath(const char16_t* path);

// Records the file (once: a file already recorded keeps its record). An
// HRESULT: the registry's or the file's failure, E_FAIL for a file that is
// no schema.
HRESULT RegisterSchema(const std::u16string& path);
// Removes the file's record; S_OK also when it had none.
HRESULT UnregisterSchema(const std::u16string& path);

// The type the registered schemas give the key; nothing when none describes
// it. Files are read again when they change.
std::optional<VARTYPE> RegisteredType(const PROPERTYKEY& key);

}  // namespace win::propsys
