/*
 * Resolves a path below Software\Classes in the per-user and machine trees and shows both as one
 * view. Lookups descend level by level from a root, and a missing level turns into null, which the
 * later steps pass on. Creation first asks the merged view and builds below the machine root only
 * when nothing is found there.
 */
#include "registry_classes.h"

namespace win::registry {
namespace {

// Indexes of the per-user and machine trees (registry_tree.h order).
constexpr size_t kCurrentUser = 1;
constexpr size_t kLocalMachine = 2;

const Key* Below(const Tree& tree, const Key* key, const ClassesPath& path)
{
  for (const auto& part : path) {
    // Tested before each step, so a null starting key is allowed; an empty path returns the
    // starting key itself, null or not.
    if (!key)
      return nullptr;
    key = tree.FindSubkey(*key, part);
  }
  return key;
}

const Key* ClassesRoot(const Tree& tree, size_t root)
{
  return Below(tree, &tree.Root(root), {u"Software", u"Classes"});
}

}  // namespace

const Key* FindClassesKey(const Tree& tree, const ClassesPath& path)
{
  if (const Key* user = Below(tree, ClassesRoot(tree, kCurrentUser), path))
    return user;
  return Below(tree, ClassesRoot(tree, kLocalMachine), path);
}

Key* FindClassesKey(Tree& tree, const ClassesPath& path)
{
  return const_cast<Key*>(FindClassesKey(static_cast<const Tree&>(tree), path));
}

Key& CreateClassesKey(Tree& tree, const ClassesPath& path, std::u16string_view className, bool& created)
{
  created = false;
  if (Key* existing = FindClassesKey(tree, path))
    return *existing;
  Key* key = &tree.Root(kLocalMachine);
  ClassesPath full{u"Software", u"Classes"};
  full.insert(full.end(), path.begin(), path.end());
  // For the path {".txt"}, full has three levels: 0 and 1 get an empty class name, and level 2
  // gets className.
  for (size_t i = 0; i < full.size(); ++i) {
    bool made = false;
    // Only the levels of the caller's path carry its class name.
    key = &tree.AddSubkey(*key, full[i], i >= 2 ? className : std::u16string_view(), made);
    created = created || made;
  }
  return *key;
}

std::vector<const Key*> ClassesSubkeys(const Tree& tree, const ClassesPath& path)
{
  const Key* user = Below(tree, ClassesRoot(tree, kCurrentUser), path);
  const Key* machine = Below(tree, ClassesRoot(tree, kLocalMachine), path);
  std::vector<const Key*> merged;
  size_t u = 0, m = 0;
  size_t userCount = user ? user->subkeys.size() : 0;
  size_t machineCount = machine ? machine->subkeys.size() : 0;
  // Both lists are sorted by CompareNames: one merge pass.
  while (u < userCount || m < machineCount) {
    if (m == machineCount) {
      merged.push_back(user->subkeys[u++].get());
    } else if (u == userCount) {
      merged.push_back(machine->subkeys[m++].get());
    } else {
      // With user {a, c} and machine {a, b}, the tie on a takes the user's key and skips the
      // machine's, then b and c follow.
      int order = CompareNames(user->subkeys[u]->name, machine->subkeys[m]->name);
      if (order <= 0)
        merged.push_back(user->subkeys[u++].get());
      else
        merged.push_back(machine->subkeys[m++].get());
      if (order == 0)
        ++m;
    }
  }
  return merged;
}

}  // namespace win::registry
