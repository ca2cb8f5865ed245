/*
 * Holds the keys of one hive as trees of owned nodes and finds them two ways: by id through a hash
 * index of bare pointers, and by name through binary search in a parent's sorted subkeys. Keys sit
 * behind unique_ptr, so their addresses survive inserts and erases in the vectors around them.
 * Adding, removing and clearing keep index and tree in step; a root installed with SetRoot needs
 * sorted subkeys and a Reindex before lookups.
 */
#include "registry_tree.h"

#include <algorithm>
#include <chrono>

#include "standin/filetime.h"
#include "win/codepage.h"

namespace win::registry {

// The first differing unit decides; when one name is a prefix of the other, the shorter sorts
// first, so "Soft" comes before "SOFTWARE".
int CompareNames(std::u16string_view a, std::u16string_view b)
{
  size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    char16_t ca = win::ToUpper(a[i]);
    char16_t cb = win::ToUpper(b[i]);
    if (ca != cb)
      return ca < cb ? -1 : 1;
  }
  if (a.size() == b.size())
    return 0;
  return a.size() < b.size() ? -1 : 1;
}

namespace {

std::unique_ptr<Key> NewRoot()
{
  auto root = std::make_unique<Key>();
  root->lastWrite = FileTimeNow();
  return root;
}

}  // namespace

bool SameName(std::u16string_view a, std::u16string_view b) { return win::EqualNoCase(a, b); }

Value* FindValue(Key& key, std::u16string_view name)
{
  for (auto& v : key.values)
    if (SameName(v.name, name))
      return &v;
  return nullptr;
}

const Value* FindValue(const Key& key, std::u16string_view name) { return FindValue(const_cast<Key&>(key), name); }

bool SortSubkeys(Key& key)
{
  std::stable_sort(key.subkeys.begin(), key.subkeys.end(),
                   [](const auto& a, const auto& b) { return CompareNames(a->name, b->name) < 0; });
  // Sorting has brought equal names together, so comparing neighbours is enough to find a
  // duplicate.
  for (size_t i = 1; i < key.subkeys.size(); ++i)
    if (CompareNames(key.subkeys[i - 1]->name, key.subkeys[i]->name) == 0)
      return false;
  return true;
}

uint64_t FileTimeNow()
{
  auto since1970 =
      std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch());
  return win::kUnixEpochAsFileTime + static_cast<uint64_t>(since1970.count() / 100);
}

Tree::Tree()
{
  for (size_t i = 0; i < kRootCount; ++i) {
    roots_[i] = NewRoot();
    roots_[i]->id = RootId(i);
  }
  // A hive made anew (its file removed) must not hand out the ids of the
  // keys that handles may still name: start from the clock.
  nextId_ = std::max<uint64_t>(kRootCount + 1, FileTimeNow());
  Reindex();
}

void Tree::SetRoot(size_t index, std::unique_ptr<Key> root)
{
  root->parent = nullptr;
  // byId_ still points at the keys of the root destroyed here, so Reindex has to run before the
  // next Find.
  roots_[index] = std::move(root);
}

// Walks with its own stack, so deep branches cost no call depth, and sets the parent pointers on
// the way. On a shared id it stops at once and leaves the index partial.
bool Tree::Reindex()
{
  byId_.clear();
  std::vector<Key*> pending;
  for (auto& root : roots_)
    pending.push_back(root.get());
  while (!pending.empty()) {
    Key* key = pending.back();
    pending.pop_back();
    if (!byId_.emplace(key->id, key).second)
      return false;
    for (auto& sub : key->subkeys) {
      sub->parent = key;
      pending.push_back(sub.get());
    }
  }
  return true;
}

Key* Tree::Find(uint64_t id) const
{
  auto it = byId_.find(id);
  return it == byId_.end() ? nullptr : it->second;
}

Key* Tree::FindSubkey(const Key& key, std::u16string_view name) const
{
  auto it = std::lower_bound(key.subkeys.begin(), key.subkeys.end(), name,
                             [](const auto& k, std::u16string_view n) { return CompareNames(k->name, n) < 0; });
  if (it != key.subkeys.end() && CompareNames((*it)->name, name) == 0)
    return it->get();
  return nullptr;
}

Key& Tree::AddSubkey(Key& key, std::u16string_view name, std::u16string_view className, bool& created)
{
  // The position found is either the existing key or the place where a new one keeps the order.
  auto it = std::lower_bound(key.subkeys.begin(), key.subkeys.end(), name,
                             [](const auto& k, std::u16string_view n) { return CompareNames(k->name, n) < 0; });
  if (it != key.subkeys.end() && CompareNames((*it)->name, name) == 0) {
    created = false;
    return **it;
  }
  auto sub = std::make_unique<Key>();
  sub->id = nextId_++;
  sub->name = std::u16string(name);
  sub->className = std::u16string(className);
  sub->lastWrite = FileTimeNow();
  sub->parent = &key;
  Key& added = **key.subkeys.insert(it, std::move(sub));
  byId_.emplace(added.id, &added);
  key.lastWrite = added.lastWrite;
  created = true;
  return added;
}

void Tree::Unindex(const Key& key)
{
  byId_.erase(key.id);
  for (auto& sub : key.subkeys)
    Unindex(*sub);
}

void Tree::RemoveSubkey(Key& parent, const Key& child)
{
  auto it =
      std::find_if(parent.subkeys.begin(), parent.subkeys.end(), [&](const auto& k) { return k.get() == &child; });
  if (it == parent.subkeys.end())
    return;
  // The index entries go first: erase frees the whole branch, and Unindex reads the ids from it.
  Unindex(**it);
  parent.subkeys.erase(it);
  parent.lastWrite = FileTimeNow();
}

// The key itself stays, with its id, class, owner and list; just the branches below it leave the
// index.
void Tree::Clear(Key& key)
{
  for (auto& sub : key.subkeys)
    Unindex(*sub);
  key.subkeys.clear();
  key.values.clear();
  key.lastWrite = FileTimeNow();
}

}  // namespace win::registry
