// The registry API over the hive of this machine (registry_hive.h).
#include "win/registry.h"

#include <cstring>
#include <new>
#include <string_view>
#include <vector>

#include "registry_classes.h"
#include "registry_hive.h"
#include "security_internal.h"
#include "standin/text.h"
#include "win/handle.h"
#include "win/security.h"

namespace {

using win::registry::ClassesPath;
using win::registry::Hive;
using win::registry::Key;
using win::registry::Tree;
using win::registry::Value;

// An open key: the hive it lives in and the key's id there. A key opened
// through HKEY_CLASSES_ROOT also keeps its path in that view, by which its
// subkeys are found (registry_classes.h).
struct KeyObject : win::detail::KernelObject {
  // The handle stores the key's id, not a Key pointer. Each call finds the key again under the
  // hive's lock, so a key deleted in the meantime shows up as a failed lookup and not as a
  // dangling pointer. No granted rights are stored either, so a call that changes the hive checks
  // them afresh.
  KeyObject(std::shared_ptr<Hive> h, uint64_t i) : hive(std::move(h)), id(i) {}
  std::shared_ptr<Hive> hive;
  uint64_t id;
  bool classes = false;
  ClassesPath classesPath;
};

// What a HKEY names: a predefined root of the current hive or an open key.
struct Target {
  std::shared_ptr<Hive> hive;
  // -1 means no predefined root is named; In then goes by the id, or by the view's path for
  // HKEY_CLASSES_ROOT, which leaves this at -1 as well.
  int root = -1;
  uint64_t id = 0;
  bool classes = false;  // HKEY_CLASSES_ROOT (id 0) or a key opened through it
  ClassesPath classesPath;

  // Gives null when the key is gone, or when no tree holds the classes root yet. The pointer
  // belongs to the tree, so use it only inside the Read or Write callback that supplied the tree.
  Key* In(Tree& tree) const
  {
    // The classes root has no single id because it is a view over trees, so it is looked up by its
    // path each time. A key opened below it has an id and takes the next line.
    if (classes && id == 0)
      return win::registry::FindClassesKey(tree, classesPath);
    return root >= 0 ? &tree.Root(static_cast<size_t>(root)) : tree.Find(id);
  }
  // The cast holds only as long as the lookup above changes nothing in the tree.
  const Key* In(const Tree& tree) const { return In(const_cast<Tree&>(tree)); }

  // The view's path of a subkey of this key.
  ClassesPath Below(const std::vector<std::u16string_view>& parts) const
  {
    // For a target outside the classes view the stored path is empty and callers leave the result
    // unused.
    ClassesPath path = classesPath;
    path.insert(path.end(), parts.begin(), parts.end());
    return path;
  }
};

// Access: the rights a key's list and owner give the process's token, and
// no change below HKEY_LOCAL_MACHINE without administrator rights
// (win/security.h).
constexpr ACCESS_MASK kChangeAccess =
    KEY_SET_VALUE | KEY_CREATE_SUB_KEY | KEY_CREATE_LINK | DELETE | WRITE_DAC | WRITE_OWNER;
// Index of HKEY_LOCAL_MACHINE among the predefined roots: its handle value ends in 0x80000002, and
// Resolve takes 0x80000000 off.
constexpr size_t kMachineTree = 2;

// Climbs to the topmost parent and compares ids, so the machine root itself counts as being in its
// tree.
bool InMachineTree(const Key& key)
{
  const Key* k = &key;
  while (k->parent)
    k = k->parent;
  return k->id == win::registry::RootId(kMachineTree);
}

ACCESS_MASK Granted(const Key& key, const win::security::TokenView& token)
{
  // A key without a list grants everything. That differs from a key with an empty list, which
  // starts from 0 below and grants nothing through its entries.
  ACCESS_MASK granted = 0xFFFFFFFFu;
  if (key.hasDacl) {
    granted = 0;
    for (const auto& ace : key.dacl) {
      // S-1-1-0 is Everyone and S-1-5-32-544 the Administrators group. Masks are only ever added,
      // so the order of the entries has no effect.
      if (ace.sid == token.user || ace.sid == u"S-1-1-0" || (token.administrator && ace.sid == u"S-1-5-32-544"))
        granted |= ace.mask;
    }
    if (granted & GENERIC_ALL)
      granted |= KEY_ALL_ACCESS;
    // The owner can always read and rewrite the list, so a list that leaves the owner out can
    // still be repaired by them.
    if (key.owner == token.user)
      granted |= READ_CONTROL | WRITE_DAC;
    if (token.takeOwnershipEnabled)
      granted |= WRITE_OWNER;
  }
  // This has to come last, because it takes away rights the list has just given. An entry granting
  // KEY_ALL_ACCESS to Everyone on a machine key leaves a user without administrator rights with
  // its reading rights, but not KEY_SET_VALUE or DELETE.
  if (!token.administrator && InMachineTree(key))
    granted &= ~kChangeAccess;
  return granted;
}

LONG CheckAccess(const Key& key, REGSAM wanted)
{
  // These bits are not rights that a list entry would carry. Left in, they would make the
  // comparison below fail on a key whose list does not name them.
  wanted &= ~static_cast<REGSAM>(KEY_WOW64_64KEY | KEY_WOW64_32KEY | MAXIMUM_ALLOWED);
  if (wanted & GENERIC_ALL)
    wanted = (wanted & ~static_cast<REGSAM>(GENERIC_ALL)) | KEY_ALL_ACCESS;
  // Every wanted bit must be granted. If KEY_SET_VALUE and DELETE are wanted and only
  // KEY_SET_VALUE is granted, DELETE remains after the mask and the call is refused.
  const ACCESS_MASK granted = Granted(key, win::security::CurrentToken());
  return (wanted & ~granted) ? ERROR_ACCESS_DENIED : ERROR_SUCCESS;
}

// Deleting a branch needs the right on every key of it.
LONG CheckBranchDelete(const Key& key)
{
  // Depth first, stopping at the first refusal. Nothing is removed here, so a caller that finishes
  // this check before deleting never leaves a branch half deleted.
  if (LONG r = CheckAccess(key, DELETE))
    return r;
  for (const auto& sub : key.subkeys)
    if (LONG r = CheckBranchDelete(*sub))
      return r;
  return ERROR_SUCCESS;
}

// HKEY_CLASSES_ROOT's own key when no tree holds it yet: nothing in it.
const Key kEmptyClassesRoot{};

constexpr int kClassesRootIndex = 0;

// Predefined handles are sign-extended 32-bit values, as on 64-bit systems.
constexpr uintptr_t kFirstPredefined = static_cast<uintptr_t>(static_cast<intptr_t>(INT32_MIN));
// The range is wider than the roots that exist. A value inside it with no root behind it is
// refused by Resolve and never looked up as an open handle.
constexpr uintptr_t kLastPredefined = kFirstPredefined + 0xFFu;

// Turns a HKEY into a Target without taking the hive's lock, so success does not mean the key
// still exists; In finds that out later. For example, 0x80000002 sign-extended gives index 2 and
// root 2, while index 0 sets classes and leaves root at -1 and id at 0.
LONG Resolve(HKEY hKey, Target& target)
{
  auto value = reinterpret_cast<uintptr_t>(hKey);
  if (value >= kFirstPredefined && value <= kLastPredefined) {
    uintptr_t index = value - kFirstPredefined;
    if (index >= win::registry::kRootCount)
      return ERROR_INVALID_HANDLE;
    target.hive = win::registry::CurrentHive();
    if (!target.hive)
      return ERROR_BADDB;
    if (index == kClassesRootIndex)
      target.classes = true;
    else
      target.root = static_cast<int>(index);
    return ERROR_SUCCESS;
  }
  auto key = win::detail::LookupHandleAs<KeyObject>(reinterpret_cast<HANDLE>(hKey));
  if (!key)
    return ERROR_INVALID_HANDLE;
  target.hive = key->hive;
  target.id = key->id;
  target.classes = key->classes;
  target.classesPath = key->classesPath;
  return ERROR_SUCCESS;
}

// Splits a key path at its backslashes. Empty pieces (a trailing backslash,
// doubled ones) are skipped; a leading backslash is refused as on NT.
LONG SplitPath(LPCWSTR path, std::vector<std::u16string_view>& parts)
{
  parts.clear();
  if (!path)
    return ERROR_SUCCESS;
  // The parts are views into the caller's string and must not outlive it. A null or empty path
  // gives no parts, which the callers take as the key itself.
  std::u16string_view rest(path, win::WideLength(path));
  if (!rest.empty() && rest.front() == u'\\')
    return ERROR_BAD_PATHNAME;
  while (!rest.empty()) {
    // With "A\\B" written with one backslash, cut is 1, the part is "A" and the rest "B". Then cut
    // is npos, the part is all of "B" and the rest becomes empty, which ends the loop.
    size_t cut = rest.find(u'\\');
    std::u16string_view part = rest.substr(0, cut);
    if (!part.empty())
      parts.push_back(part);
    rest = cut == std::u16string_view::npos ? std::u16string_view() : rest.substr(cut + 1);
  }
  return ERROR_SUCCESS;
}

const Key* Walk(const Tree& tree, const Key* key, const std::vector<std::u16string_view>& parts)
{
  // The null test precedes each step, so one missing part makes the whole walk give null. With no
  // parts the starting key comes back unchanged.
  for (auto part : parts) {
    if (!key)
      return nullptr;
    key = tree.FindSubkey(*key, part);
  }
  return key;
}

Key* Walk(Tree& tree, Key* key, const std::vector<std::u16string_view>& parts)
{
  return const_cast<Key*>(Walk(static_cast<const Tree&>(tree), key, parts));
}

std::u16string_view NameOf(LPCWSTR name)
{
  // A null name becomes the empty name, so both address the key's default value.
  return name ? std::u16string_view(name, win::WideLength(name)) : std::u16string_view();
}

// No exception leaves the API.
template <class F>
LONG Guarded(F&& body)
{
  // The API has C linkage and its callers expect an error code. bad_alloc is caught first so that
  // running out of memory stays distinct from other failures.
  try {
    return body();
  } catch (const std::bad_alloc&) {
    return ERROR_OUTOFMEMORY;
  } catch (...) {
    return ERROR_GEN_FAILURE;
  }
}

// Runs after the hive's lock has been released. If the key is deleted in between, the handle is
// still made and its next use reports ERROR_KEY_DELETED.
LONG OpenHandle(const std::shared_ptr<Hive>& hive, uint64_t id, PHKEY result, const ClassesPath* classesPath = nullptr)
{
  auto key = std::make_shared<KeyObject>(hive, id);
  if (classesPath) {
    key->classes = true;
    key->classesPath = *classesPath;
  }
  *result = reinterpret_cast<HKEY>(win::detail::AllocHandle(std::move(key)));
  return ERROR_SUCCESS;
}

// The key a target names in a read; HKEY_CLASSES_ROOT always exists.
const Key* ReadKey(const Tree& tree, const Target& t)
{
  // Null from here therefore means a deleted key, never an empty classes root.
  const Key* key = t.In(tree);
  if (!key && t.classes && t.id == 0)
    return &kEmptyClassesRoot;
  return key;
}

// Copies a name with its NUL into a buffer of *count characters.
LONG CopyName(const std::u16string& name, LPWSTR buffer, LPDWORD count)
{
  // The count goes in with room for the NUL and comes out without it: "abc" needs 4 and leaves 3.
  // A caller that enumerates must reset it before each call, or the next name of three characters
  // no longer fits. On ERROR_MORE_DATA the count stays as it was.
  if (name.size() + 1 > *count)
    return ERROR_MORE_DATA;
  std::memcpy(buffer, name.data(), name.size() * sizeof(char16_t));
  buffer[name.size()] = u'\0';
  *count = static_cast<DWORD>(name.size());
  return ERROR_SUCCESS;
}

// The data part of RegQueryValueEx and RegEnumValue.
LONG CopyData(const Value& value, LPDWORD type, LPBYTE data, LPDWORD size)
{
  if (type)
    *type = value.type;
  // Without a size only the type is reported. With a size but no buffer the call succeeds and
  // gives the bytes needed, which is how callers ask for the length first.
  if (!size)
    return ERROR_SUCCESS;
  auto needed = static_cast<DWORD>(value.data.size());
  if (data) {
    // Nothing is copied when the buffer is too small, but the type and the needed size are already
    // set, so the caller can allocate and call again.
    if (*size < needed) {
      *size = needed;
      return ERROR_MORE_DATA;
    }
    if (needed)
      std::memcpy(data, value.data.data(), needed);
  }
  *size = needed;
  return ERROR_SUCCESS;
}

// Runs fn on the key behind an open handle under the hive's shared lock; a
// key that another process deleted gives ERROR_KEY_DELETED.
template <class Fn>
LONG ReadOpenKey(HKEY hKey, Fn fn)
{
  Target t;
  if (LONG r = Resolve(hKey, t))
    return r;
  // The lock covers both the lookup and fn, so fn must copy out what it needs and keep no pointer
  // to the key.
  return t.hive->Read([&](const Tree& tree) -> LONG {
    const Key* key = ReadKey(tree, t);
    if (!key)
      return ERROR_KEY_DELETED;
    return fn(tree, t, key);
  });
}

// Runs fn on the key behind an open handle under the hive's exclusive lock,
// writing the hive when fn succeeds.
template <class Fn>
LONG ChangeOpenKey(HKEY hKey, Fn fn)
{
  Target t;
  if (LONG r = Resolve(hKey, t))
    return r;
  return t.hive->Write([&](Tree& tree, bool& changed) -> LONG {
    Key* key = t.In(tree);
    if (!key)
      return ERROR_KEY_DELETED;
    // fn should finish its checks before it alters the key, since a failing fn leaves changed
    // false.
    LONG r = fn(*key);
    changed = r == ERROR_SUCCESS;
    return r;
  });
}

// The subkeys a key enumerates: its own, or the view's union.
std::vector<const Key*> SubkeysOf(const Tree& tree, const Target& t, const Key* key)
{
  // In the view the subkeys come from the path, and key is not used. The pointers given back are
  // good only while the caller holds the lock.
  if (t.classes)
    return win::registry::ClassesSubkeys(tree, t.classesPath);
  std::vector<const Key*> subkeys;
  for (const auto& sub : key->subkeys)
    subkeys.push_back(sub.get());
  return subkeys;
}

enum class DeleteMode {
  Leaf,    // RegDeleteKey: a key that has subkeys is refused
  Branch,  // the key with all below it
  Empty,   // everything below the key, the key itself stays
};

// Finds the key, checks all rights the mode needs and only then deletes, in one Write so that no
// other change slips between the check and the deletion. An empty path means the key behind the
// handle itself.
LONG DeleteKeyAt(HKEY hKey, LPCWSTR subKey, DeleteMode mode)
{
  Target t;
  std::vector<std::u16string_view> parts;
  if (LONG r = Resolve(hKey, t))
    return r;
  if (LONG r = SplitPath(subKey, parts))
    return r;
  return t.hive->Write([&](Tree& tree, bool& changed) -> LONG {
    Key* base = t.In(tree);
    // A classes root that no tree holds is not a deleted key, so it goes on and ends in
    // ERROR_FILE_NOT_FOUND below.
    if (!base && !(t.classes && t.id == 0))
      return ERROR_KEY_DELETED;
    Key* key = nullptr;
    if (t.classes) {
      ClassesPath path = t.Below(parts);
      if (path.empty() && mode != DeleteMode::Empty)
        return ERROR_ACCESS_DENIED;  // the view's root stays
      key = win::registry::FindClassesKey(tree, path);
    } else {
      key = Walk(tree, base, parts);
    }
    if (!key)
      return ERROR_FILE_NOT_FOUND;
    if (mode == DeleteMode::Leaf) {
      if (LONG r = CheckAccess(*key, DELETE))
        return r;
    } else {
      // Branch and Empty both remove everything below the key, so both need DELETE on each key
      // there before the first one goes.
      for (const auto& sub : key->subkeys)
        if (LONG r = CheckBranchDelete(*sub))
          return r;
      // Branch removes the key too and needs DELETE on it. Empty keeps the key and only changes
      // its content, so KEY_SET_VALUE is the right asked for.
      if (mode == DeleteMode::Branch) {
        if (LONG r = CheckAccess(*key, DELETE))
          return r;
      } else if (LONG r = CheckAccess(*key, KEY_SET_VALUE)) {
        return r;
      }
    }
    if (mode == DeleteMode::Empty) {
      tree.Clear(*key);
    } else {
      // Reached, for example, by an empty path on HKEY_LOCAL_MACHINE. The test also guards the
      // parent that is dereferenced below.
      if (!key->parent)
        return ERROR_ACCESS_DENIED;  // a root stays
      if (mode == DeleteMode::Leaf && !key->subkeys.empty())
        return ERROR_ACCESS_DENIED;
      tree.RemoveSubkey(*key->parent, *key);
    }
    changed = true;
    return ERROR_SUCCESS;
  });
}

}  // namespace

extern "C" {

LSTATUS WINAPI RegOpenKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD, REGSAM samDesired, PHKEY phkResult)
{
  return Guarded([&]() -> LONG {
    if (!phkResult)
      return ERROR_INVALID_PARAMETER;
    *phkResult = nullptr;
    Target t;
    std::vector<std::u16string_view> parts;
    if (LONG r = Resolve(hKey, t))
      return r;
    if (LONG r = SplitPath(lpSubKey, parts))
      return r;
    uint64_t id = 0;
    // The full path from the view's root is kept with the new handle, so that opening a subkey
    // through it searches the view again and not just the tree this key came from.
    ClassesPath path = t.Below(parts);
    LONG r = t.hive->Read([&](const Tree& tree) -> LONG {
      const Key* base = ReadKey(tree, t);
      if (!base)
        return ERROR_KEY_DELETED;
      const Key* key = t.classes ? win::registry::FindClassesKey(tree, path) : Walk(tree, base, parts);
      if (!key)
        return ERROR_FILE_NOT_FOUND;
      if (key != &kEmptyClassesRoot)
        if (LONG denied = CheckAccess(*key, samDesired))
          return denied;
      id = key->id;
      return ERROR_SUCCESS;
    });
    if (r != ERROR_SUCCESS)
      return r;
    return OpenHandle(t.hive, id, phkResult, t.classes ? &path : nullptr);
  });
}

LSTATUS WINAPI RegCreateKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD, LPWSTR lpClass, DWORD, REGSAM samDesired,
                               LPSECURITY_ATTRIBUTES, PHKEY phkResult, LPDWORD lpdwDisposition)
{
  return Guarded([&]() -> LONG {
    if (!phkResult)
      return ERROR_INVALID_PARAMETER;
    *phkResult = nullptr;
    Target t;
    std::vector<std::u16string_view> parts;
    if (LONG r = Resolve(hKey, t))
      return r;
    if (LONG r = SplitPath(lpSubKey, parts))
      return r;
    uint64_t id = 0;
    bool createdAny = false;
    ClassesPath path = t.Below(parts);
    LONG r = t.hive->Write([&](Tree& tree, bool& changed) -> LONG {
      Key* key = t.In(tree);
      if (!key && !(t.classes && t.id == 0))
        return ERROR_KEY_DELETED;
      if (t.classes) {
        // An existing class needs only the rights asked for. A missing one is created only for an
        // administrator, and this is tested before CreateClassesKey touches the tree.
        if (Key* existing = win::registry::FindClassesKey(tree, path)) {
          if (LONG denied = CheckAccess(*existing, samDesired))
            return denied;
        } else if (!win::security::CurrentToken().administrator) {
          return ERROR_ACCESS_DENIED;  // new classes are the machine's
        }
        key = &win::registry::CreateClassesKey(tree, path, NameOf(lpClass), createdAny);
      } else {
        // Only a missing part needs KEY_CREATE_SUB_KEY, and on its direct parent; existing keys
        // are passed through unchecked. For A, B and C with only A present, A is checked for B and
        // then B for C.
        for (auto part : parts) {
          if (!tree.FindSubkey(*key, part))
            if (LONG denied = CheckAccess(*key, KEY_CREATE_SUB_KEY))
              return denied;
          bool created = false;
          key = &tree.AddSubkey(*key, part, NameOf(lpClass), created);
          // Below a newly created key nothing can exist yet, so once one part is created all later
          // ones are too. The flag therefore also tells whether the last key is new.
          createdAny = createdAny || created;
        }
        // samDesired is checked only against a key that was already there; a new one is handed to
        // its creator without it.
        if (!createdAny)
          if (LONG denied = CheckAccess(*key, samDesired))
            return denied;
      }
      // Merely opening an existing key leaves the hive unwritten.
      changed = createdAny;
      id = key->id;
      return ERROR_SUCCESS;
    });
    if (r != ERROR_SUCCESS)
      return r;
    if (lpdwDisposition)
      *lpdwDisposition = createdAny ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    return OpenHandle(t.hive, id, phkResult, t.classes ? &path : nullptr);
  });
}

LSTATUS WINAPI RegCloseKey(HKEY hKey)
{
  auto value = reinterpret_cast<uintptr_t>(hKey);
  // Predefined roots are not allocated handles, so closing one does nothing and it stays usable.
  if (value >= kFirstPredefined && value <= kLastPredefined)
    return ERROR_SUCCESS;
  // The type is checked before the handle is freed, so a valid handle to some other kind of object
  // is refused and stays open.
  if (!win::detail::LookupHandleAs<KeyObject>(reinterpret_cast<HANDLE>(hKey)) ||
      !win::detail::FreeHandle(reinterpret_cast<HANDLE>(hKey)))
    return ERROR_INVALID_HANDLE;
  return ERROR_SUCCESS;
}

LSTATUS WINAPI RegFlushKey(HKEY hKey)
{
  // Changes are in the hive file when their call returns; this takes the
  // file to the disk.
  return Guarded([&]() -> LONG {
    Target t;
    if (LONG r = Resolve(hKey, t))
      return r;
    return t.hive->Flush();
  });
}

LSTATUS WINAPI RegQueryValueExW(HKEY hKey, LPCWSTR lpValueName, LPDWORD, LPDWORD lpType, LPBYTE lpData,
                                LPDWORD lpcbData)
{
  return Guarded([&]() -> LONG {
    if (lpData && !lpcbData)
      return ERROR_INVALID_PARAMETER;
    return ReadOpenKey(hKey, [&](const Tree&, const Target&, const Key* key) -> LONG {
      const Value* value = win::registry::FindValue(*key, NameOf(lpValueName));
      if (!value)
        return ERROR_FILE_NOT_FOUND;
      return CopyData(*value, lpType, lpData, lpcbData);
    });
  });
}

LSTATUS WINAPI RegSetValueExW(HKEY hKey, LPCWSTR lpValueName, DWORD, DWORD dwType, const BYTE* lpData, DWORD cbData)
{
  return Guarded([&]() -> LONG {
    // Null data with a length of 0 is accepted and stores an empty value.
    if (!lpData && cbData)
      return ERROR_NOACCESS;
    Target t;
    if (LONG r = Resolve(hKey, t))
      return r;
    std::u16string_view name = NameOf(lpValueName);
    return t.hive->Write([&](Tree& tree, bool& changed) -> LONG {
      Key* key = t.In(tree);
      // The first value set on a classes root that no tree holds creates that root; an empty path
      // names the root itself.
      if (!key && t.classes && t.id == 0) {
        bool created = false;
        key = &win::registry::CreateClassesKey(tree, {}, {}, created);
      }
      if (!key)
        return ERROR_KEY_DELETED;
      if (LONG denied = CheckAccess(*key, KEY_SET_VALUE))
        return denied;
      Value* value = win::registry::FindValue(*key, name);
      if (!value) {
        // Type and data are filled in below, on the same path as for an existing value. The
        // pointer is taken after push_back, which may move the values.
        key->values.push_back(Value{std::u16string(name), 0, {}});
        value = &key->values.back();
      }
      value->type = dwType;
      // Replaces the old data entirely, so a shorter value leaves no tail of the longer one.
      value->data.assign(lpData, lpData + cbData);
      key->lastWrite = win::registry::FileTimeNow();
      changed = true;
      return ERROR_SUCCESS;
    });
  });
}

LSTATUS WINAPI RegDeleteValueW(HKEY hKey, LPCWSTR lpValueName)
{
  return Guarded([&]() -> LONG {
    Target t;
    if (LONG r = Resolve(hKey, t))
      return r;
    std::u16string_view name = NameOf(lpValueName);
    return t.hive->Write([&](Tree& tree, bool& changed) -> LONG {
      Key* key = t.In(tree);
      if (!key)
        return ERROR_KEY_DELETED;
      if (LONG denied = CheckAccess(*key, KEY_SET_VALUE))
        return denied;
      for (auto it = key->values.begin(); it != key->values.end(); ++it) {
        if (win::registry::SameName(it->name, name)) {
          // Erasing invalidates the iterator, hence the immediate return. Later values move down
          // one index, which a caller deleting while it enumerates with RegEnumValueW has to allow
          // for.
          key->values.erase(it);
          key->lastWrite = win::registry::FileTimeNow();
          changed = true;
          return ERROR_SUCCESS;
        }
      }
      return ERROR_FILE_NOT_FOUND;
    });
  });
}

LSTATUS WINAPI RegDeleteKeyW(HKEY hKey, LPCWSTR lpSubKey)
{
  return Guarded([&]() -> LONG {
    // DeleteKeyAt would take null as the key itself, so it is refused here. An empty string is let
    // through and does delete the key behind the handle.
    if (!lpSubKey)
      return ERROR_INVALID_PARAMETER;
    return DeleteKeyAt(hKey, lpSubKey, DeleteMode::Leaf);
  });
}

LSTATUS WINAPI RegDeleteTreeW(HKEY hKey, LPCWSTR lpSubKey)
{
  // Null and the empty string differ here: null empties the key and keeps it, while "" removes the
  // key along with its branch.
  return Guarded([&]() { return DeleteKeyAt(hKey, lpSubKey, lpSubKey ? DeleteMode::Branch : DeleteMode::Empty); });
}

LSTATUS WINAPI SHDeleteKeyW(HKEY hKey, LPCWSTR pszSubKey)
{
  // Unlike RegDeleteTreeW, a null subkey also deletes the key itself.
  return Guarded([&]() { return DeleteKeyAt(hKey, pszSubKey ? pszSubKey : u"", DeleteMode::Branch); });
}

LSTATUS WINAPI RegEnumKeyExW(HKEY hKey, DWORD dwIndex, LPWSTR lpName, LPDWORD lpcchName, LPDWORD, LPWSTR lpClass,
                             LPDWORD lpcchClass, PFILETIME lpftLastWriteTime)
{
  return Guarded([&]() -> LONG {
    if (!lpName || !lpcchName || (lpClass && !lpcchClass))
      return ERROR_INVALID_PARAMETER;
    return ReadOpenKey(hKey, [&](const Tree& tree, const Target& t, const Key* key) -> LONG {
      // The list is built anew on each call and no lock is held between calls. If subkeys come or
      // go during an enumeration, an index can name a different key than before.
      std::vector<const Key*> subkeys = SubkeysOf(tree, t, key);
      if (dwIndex >= subkeys.size())
        return ERROR_NO_MORE_ITEMS;
      const Key& sub = *subkeys[dwIndex];
      if (LONG r = CopyName(sub.name, lpName, lpcchName))
        return r;
      if (lpClass) {
        // If the class does not fit, the name has already been copied and its count lowered, so a
        // retry must reset both counts.
        if (LONG r = CopyName(sub.className, lpClass, lpcchClass))
          return r;
      }
      if (lpftLastWriteTime) {
        // The 64-bit time is split into halves: 0x01DA000012345678 gives low 0x12345678 and high
        // 0x01DA0000.
        lpftLastWriteTime->dwLowDateTime = static_cast<DWORD>(sub.lastWrite);
        lpftLastWriteTime->dwHighDateTime = static_cast<DWORD>(sub.lastWrite >> 32);
      }
      return ERROR_SUCCESS;
    });
  });
}

LSTATUS WINAPI RegEnumValueW(HKEY hKey, DWORD dwIndex, LPWSTR lpValueName, LPDWORD lpcchValueName, LPDWORD,
                             LPDWORD lpType, LPBYTE lpData, LPDWORD lpcbData)
{
  return Guarded([&]() -> LONG {
    if (!lpValueName || !lpcchValueName || (lpData && !lpcbData))
      return ERROR_INVALID_PARAMETER;
    return ReadOpenKey(hKey, [&](const Tree&, const Target&, const Key* key) -> LONG {
      if (dwIndex >= key->values.size())
        return ERROR_NO_MORE_ITEMS;
      const Value& value = key->values[dwIndex];
      // The name goes first; if it does not fit, neither type nor data is touched.
      if (LONG r = CopyName(value.name, lpValueName, lpcchValueName))
        return r;
      return CopyData(value, lpType, lpData, lpcbData);
    });
  });
}

LSTATUS WINAPI RegQueryInfoKeyW(HKEY hKey, LPWSTR lpClass, LPDWORD lpcchClass, LPDWORD, LPDWORD lpcSubKeys,
                                LPDWORD lpcbMaxSubKeyLen, LPDWORD lpcbMaxClassLen, LPDWORD lpcValues,
                                LPDWORD lpcbMaxValueNameLen, LPDWORD lpcbMaxValueLen, LPDWORD lpcbSecurityDescriptor,
                                PFILETIME lpftLastWriteTime)
{
  return Guarded([&]() -> LONG {
    if (lpClass && !lpcchClass)
      return ERROR_INVALID_PARAMETER;
    return ReadOpenKey(hKey, [&](const Tree& tree, const Target& t, const Key* key) -> LONG {
      // Names are measured in characters without the NUL and data in bytes. A longest name of 8
      // therefore needs a buffer of 9 for RegEnumKeyExW.
      size_t maxSub = 0, maxClass = 0, maxName = 0, maxData = 0;
      std::vector<const Key*> subkeys = SubkeysOf(tree, t, key);
      for (const Key* sub : subkeys) {
        maxSub = std::max(maxSub, sub->name.size());
        maxClass = std::max(maxClass, sub->className.size());
      }
      for (const auto& v : key->values) {
        maxName = std::max(maxName, v.name.size());
        maxData = std::max(maxData, v.data.size());
      }
      if (lpcSubKeys)
        *lpcSubKeys = static_cast<DWORD>(subkeys.size());
      if (lpcbMaxSubKeyLen)
        *lpcbMaxSubKeyLen = static_cast<DWORD>(maxSub);
      if (lpcbMaxClassLen)
        *lpcbMaxClassLen = static_cast<DWORD>(maxClass);
      if (lpcValues)
        *lpcValues = static_cast<DWORD>(key->values.size());
      if (lpcbMaxValueNameLen)
        *lpcbMaxValueNameLen = static_cast<DWORD>(maxName);
      if (lpcbMaxValueLen)
        *lpcbMaxValueLen = static_cast<DWORD>(maxData);
      if (lpcbSecurityDescriptor)
        *lpcbSecurityDescriptor = 0;
      if (lpftLastWriteTime) {
        lpftLastWriteTime->dwLowDateTime = static_cast<DWORD>(key->lastWrite);
        lpftLastWriteTime->dwHighDateTime = static_cast<DWORD>(key->lastWrite >> 32);
      }
      // The class is copied last, so ERROR_MORE_DATA still leaves all the figures above filled in.
      if (lpClass)
        return CopyName(key->className, lpClass, lpcchClass);
      if (lpcchClass)
        *lpcchClass = static_cast<DWORD>(key->className.size());
      return ERROR_SUCCESS;
    });
  });
}

LSTATUS WINAPI RegSetKeySecurity(HKEY hKey, SECURITY_INFORMATION SecurityInformation,
                                 PSECURITY_DESCRIPTOR pSecurityDescriptor)
{
  // The descriptor is read completely before the hive is locked, so a malformed one is refused
  // without the key being touched.
  return Guarded([&]() -> LONG {
    const auto* sd = static_cast<const SECURITY_DESCRIPTOR*>(pSecurityDescriptor);
    if (!sd || sd->Revision != SECURITY_DESCRIPTOR_REVISION)
      return ERROR_INVALID_PARAMETER;
    std::u16string owner;
    if (SecurityInformation & OWNER_SECURITY_INFORMATION) {
      auto text = win::security::SidText(sd->Owner);
      if (!text)
        return ERROR_INVALID_OWNER;
      owner = *text;
    }
    bool hasDacl = false;
    std::vector<win::registry::Ace> dacl;
    if (SecurityInformation & DACL_SECURITY_INFORMATION) {
      // A list marked present but null counts as no list, which Granted treats as full access. A
      // list with no entries keeps hasDacl true and grants nothing by itself.
      hasDacl = (sd->Control & SE_DACL_PRESENT) && sd->Dacl;
      if (hasDacl) {
        const auto* base = reinterpret_cast<const BYTE*>(sd->Dacl);
        size_t offset = sizeof(ACL);
        for (WORD i = 0; i < sd->Dacl->AceCount; ++i) {
          const auto* ace = reinterpret_cast<const ACCESS_ALLOWED_ACE*>(base + offset);
          // The header must lie inside the list before its size is read, so the order of these
          // tests matters. The minimum size also keeps the loop moving. With an AclSize of 28, an
          // entry of 20 bytes at offset 8 passes, as 8 + 20 is 28.
          if (offset + sizeof(ACE_HEADER) > sd->Dacl->AclSize || ace->Header.AceSize < sizeof(ACCESS_ALLOWED_ACE) ||
              offset + ace->Header.AceSize > sd->Dacl->AclSize)
            return ERROR_INVALID_ACL;
          // Granted only adds masks up, so just the allowing entries are stored; other types are
          // stepped over by their size.
          if (ace->Header.AceType == ACCESS_ALLOWED_ACE_TYPE) {
            auto sid = win::security::SidText(&ace->SidStart);
            if (!sid)
              return ERROR_INVALID_ACL;
            dacl.push_back({*sid, ace->Mask});
          }
          offset += ace->Header.AceSize;
        }
      }
    }
    const win::security::TokenView token = win::security::CurrentToken();
    // Users may make only themselves the owner; naming someone else takes the restore privilege,
    // enabled in the token.
    if ((SecurityInformation & OWNER_SECURITY_INFORMATION) && owner != token.user && !token.restoreEnabled)
      return ERROR_INVALID_OWNER;
    return ChangeOpenKey(hKey, [&](Key& key) -> LONG {
      // Both rights are checked before either part is written, so a refused list does not leave a
      // new owner behind. It also means the list is judged under the old owner.
      if (SecurityInformation & OWNER_SECURITY_INFORMATION) {
        if (LONG denied = CheckAccess(key, WRITE_OWNER))
          return denied;
      }
      if (SecurityInformation & DACL_SECURITY_INFORMATION) {
        if (LONG denied = CheckAccess(key, WRITE_DAC))
          return denied;
      }
      if (SecurityInformation & OWNER_SECURITY_INFORMATION)
        key.owner = owner;
      if (SecurityInformation & DACL_SECURITY_INFORMATION) {
        // Only this key changes; its subkeys keep their own lists.
        key.hasDacl = hasDacl;
        key.dacl = std::move(dacl);
      }
      return ERROR_SUCCESS;
    });
  });
}

}  // extern "C"

namespace win {

LSTATUS GetKeySecurityInfo(HKEY key, KeySecurity& security)
{
  return Guarded([&]() -> LONG {
    // Everything is copied under the lock, so the result stays valid after the key changes or
    // goes.
    return ReadOpenKey(key, [&](const Tree&, const Target&, const Key* k) -> LONG {
      security.owner = k->owner;
      security.hasDacl = k->hasDacl;
      // Drops entries left from an earlier use of the same object. An empty result has to be read
      // together with hasDacl, which tells an empty list from none.
      security.dacl.clear();
      for (const auto& ace : k->dacl)
        security.dacl.emplace_back(ace.sid, ace.mask);
      return ERROR_SUCCESS;
    });
  });
}

}  // namespace win
