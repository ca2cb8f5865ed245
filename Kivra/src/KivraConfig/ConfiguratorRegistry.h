// The registry operations only the configurator needs: typed text reads,
// subkey listing, and key ownership and access for resetting the user's
// own choice of program. Every failure is a RegistryException.
#pragma once

#include <string>
#include <vector>

#include <windows.h>

#include "common/win/RegistryException.h"
#include "win/security.h"

namespace KivraConfig {

// REG_SZ or REG_EXPAND_SZ up to the first NUL (not expanded); another type
// throws "wrong value type".
std::u16string readText(HKEY root, const std::u16string& key, const std::u16string& name);
// The same; any RegistryException gives the empty text.
std::u16string readTextOrEmpty(HKEY root, const std::u16string& key, const std::u16string& name);
// Subkey names in the registry's enumeration order.
std::vector<std::u16string> listSubkeys(HKEY root, const std::u16string& key);

void setKeySecurity(HKEY root, const std::u16string& key, REGSAM access, SECURITY_INFORMATION information,
                    PSECURITY_DESCRIPTOR descriptor);
// Makes the process's user the key's owner (take-ownership and restore
// privileges enabled for the time of it).
void takeOwnership(HKEY root, const std::u16string& key);
// Takes ownership and replaces the key's list by one entry allowing the
// mask to the user; recursive: every subkey first, children before parents.
void grantAccess(HKEY root, const std::u16string& key, ACCESS_MASK mask, bool recursive);

}  // namespace KivraConfig
