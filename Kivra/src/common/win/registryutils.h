// Registry helpers: keys and values below a predefined root, every failure a
// RegistryException. No key stays open between calls.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <windows.h>

#include "common/win/RegistryException.h"

namespace Quendor::Windows {

enum StringValueKind : int32_t { Detect = 0, Plain = 1, Expandable = 2 };

std::u16string rootKeyName(HKEY root);
std::u16string fullKeyName(HKEY root, const std::u16string& key);

bool keyExists(HKEY root, const std::u16string& key);
void createKey(HKEY root, const std::u16string& key);
void createKey(HKEY root, const std::u16string& parentKey, const std::u16string& key);
void createBranch(HKEY root, std::u16string branch);
void deleteKey(HKEY root, const std::u16string& key, bool recursive);

bool valueExists(HKEY root, const std::u16string& key, const std::u16string& name, DWORD* type = nullptr);
// type: in, the required type or 0 for any; out, the stored type.
std::vector<uint8_t> getValue(HKEY root, const std::u16string& key, const std::u16string& name, DWORD& type);
std::vector<uint8_t> getBinaryValue(HKEY root, const std::u16string& key, const std::u16string& name);
void setValue(HKEY root, const std::u16string& key, const std::u16string& name, DWORD type, const void* data,
              DWORD size);
void setStringValue(HKEY root, const std::u16string& key, const std::u16string& name, const std::u16string& text,
                    int32_t kind = Detect);
void ensureStringValue(HKEY root, const std::u16string& key, const std::u16string& name, const std::u16string& text);
void deleteValue(HKEY root, const std::u16string& key, const std::u16string& name);
void copyValue(HKEY root, const std::u16string& key, const std::u16string& fromName, const std::u16string& toName);

}  // namespace Quendor::Windows
