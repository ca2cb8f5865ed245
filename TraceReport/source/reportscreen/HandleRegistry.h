// The handles the library has handed out and not yet freed, so that a
// stale, foreign or mixed-up pointer is refused instead of followed. Guarded:
// the desktop program uses previews on two threads.
#pragma once

#include <mutex>
#include <unordered_set>

namespace reportscreen {

class HandleRegistry {
public:
  void Add(const void* handle);
  // Whether it was live; it is not any more.
  bool Remove(const void* handle);
  bool Contains(const void* handle) const;

private:
  mutable std::mutex _mutex;
  std::unordered_set<const void*> _live;
};

// One registry per kind of handle, alive until the process ends.
HandleRegistry& PreviewHandles();
HandleRegistry& ListHandles();

}  // namespace reportscreen
