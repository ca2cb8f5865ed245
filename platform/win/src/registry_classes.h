// HKEY_CLASSES_ROOT as Windows shows it: a merged view of the per-user
// classes (HKCU\Software\Classes) over the machine's (HKLM\Software\Classes).
//
// A key of the view is named by its path below "Classes". Reading finds the
// per-user key first and the machine's key second; a new key is made below
// the machine's classes unless the per-user key exists; subkeys enumerate as
// the union of both, the per-user key winning a name held by both.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "registry_tree.h"

namespace win::registry {

using ClassesPath = std::vector<std::u16string>;

// The key the view shows at the path: per-user first; null when neither
// tree holds it. The empty path is the view's root.
const Key* FindClassesKey(const Tree& tree, const ClassesPath& path);
Key* FindClassesKey(Tree& tree, const ClassesPath& path);

// The key the view shows at the path, made level by level below
// HKLM\Software\Classes when neither tree holds it.
Key& CreateClassesKey(Tree& tree, const ClassesPath& path, std::u16string_view className, bool& created);

// Subkeys of the view's key at the path, in enumeration order.
std::vector<const Key*> ClassesSubkeys(const Tree& tree, const ClassesPath& path);

}  // namespace win::registry
