// The keys and values of one hive in memory.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace win::registry {

// The trees of a hive, in the order of the predefined keys
// HKEY_CLASSES_ROOT .. HKEY_USERS.
constexpr size_t kRootCount = 4;
// Roots have fixed ids, so that every process names them alike.
constexpr uint64_t RootId(size_t index) { return index + 1; }

struct Value {
  std::u16string name;
  uint32_t type = 0;
  std::vector<uint8_t> data;
};

// One access-allowed entry of a key's list.
struct Ace {
  std::u16string sid;
  uint32_t mask = 0;
};

struct Key {
  uint64_t id = 0;  // never reused within a hive, so stale handles are told apart
  std::u16string name;
  std::u16string className;
  uint64_t lastWrite = 0;                     // FILETIME units
  std::vector<Value> values;                  // in the order first set
  std::vector<std::unique_ptr<Key>> subkeys;  // sorted by folded name
  Key* parent = nullptr;
  std::u16string owner;  // identifier text; empty: the system's default owner
  bool hasDacl = false;  // without a list everything is allowed
  std::vector<Ace> dacl;
};

class Tree {
public:
  Tree();
  Tree(const Tree&) = delete;
  Tree& operator=(const Tree&) = delete;

  Key& Root(size_t index) { return *roots_[index]; }
  const Key& Root(size_t index) const { return *roots_[index]; }
  // Installs a root read from a file (ids are taken as stored).
  void SetRoot(size_t index, std::unique_ptr<Key> root);
  uint64_t NextId() const { return nextId_; }
  void SetNextId(uint64_t id) { nextId_ = id; }
  // Rebuilds the id index; false when two keys share an id.
  bool Reindex();

  Key* Find(uint64_t id) const;
  Key* FindSubkey(const Key& key, std::u16string_view name) const;
  // The subkey, created (with a new id and the given class) when missing.
  Key& AddSubkey(Key& key, std::u16string_view name, std::u16string_view className, bool& created);
  // Removes a subkey and its whole branch.
  void RemoveSubkey(Key& parent, const Key& child);
  // Removes the values and the subkeys of a key.
  void Clear(Key& key);

private:
  void Unindex(const Key& key);

  std::array<std::unique_ptr<Key>, kRootCount> roots_;
  uint64_t nextId_ = 1;
  std::unordered_map<uint64_t, Key*> byId_;
};

// Case-insensitive name comparison of the registry.
bool SameName(std::u16string_view a, std::u16string_view b);
// Order of subkeys: by upper-cased UTF-16 units, as the originals enumerate.
int CompareNames(std::u16string_view a, std::u16string_view b);
Value* FindValue(Key& key, std::u16string_view name);
const Value* FindValue(const Key& key, std::u16string_view name);
// Sorts subkeys by folded name; false when two names are the same.
bool SortSubkeys(Key& key);

// Now, in FILETIME units (100 ns since 1601).
uint64_t FileTimeNow();

}  // namespace win::registry
