/*
 * Keeps the addresses of live handles in a set behind a mutex, one registry for previews and
 * another for lists.
 */
#include "reportscreen/HandleRegistry.h"

namespace reportscreen {

void HandleRegistry::Add(const void* handle)
{
  std::lock_guard lock(_mutex);
  _live.insert(handle);
}

bool HandleRegistry::Remove(const void* handle)
{
  std::lock_guard lock(_mutex);
  // erase returns the number removed, so of two racing calls on one handle only one gets true.
  return _live.erase(handle) > 0;
}

bool HandleRegistry::Contains(const void* handle) const
{
  std::lock_guard lock(_mutex);
  return _live.count(handle) > 0;
}

// Never destroyed: callers may free handles from their own static destructors.
HandleRegistry& PreviewHandles()
{
  static HandleRegistry* registry = new HandleRegistry;
  return *registry;
}

HandleRegistry& ListHandles()
{
  static HandleRegistry* registry = new HandleRegistry;
  return *registry;
}

}  // namespace reportscreen
