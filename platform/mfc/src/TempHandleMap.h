// Maps from a handle to its wrapper object. The permanent map (one per
// process, locked) holds the objects that own their handle (Attach); the
// temporary map (one per thread) holds wrappers that FromHandle made on
// demand, freed by AfxDeleteTempGdiMaps or when the thread ends.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>

namespace mfc::detail {

// Registers a clean-up function of this thread's temporary maps.
void RegisterTempMapCleaner(std::function<void()> cleaner);

template <typename Object, typename Handle>
class PermanentHandleMap {
public:
  static PermanentHandleMap& Instance()
  {
    static PermanentHandleMap* map = new PermanentHandleMap;  // outlives static objects
    return *map;
  }
  void Add(Handle h, Object* object)
  {
    if (h == nullptr)
      return;
    std::lock_guard g(lock_);
    map_[h] = object;
  }
  void Remove(Handle h, Object* object)
  {
    std::lock_guard g(lock_);
    auto it = map_.find(h);
    if (it != map_.end() && it->second == object)
      map_.erase(it);
  }
  Object* Lookup(Handle h)
  {
    std::lock_guard g(lock_);
    auto it = map_.find(h);
    return it == map_.end() ? nullptr : it->second;
  }

private:
  std::mutex lock_;
  std::map<Handle, Object*> map_;
};

// Wrapper is default-constructible; setHandle(wrapper, h) gives it the
// handle and setHandle(wrapper, nullptr) takes it back before deletion.
template <typename Wrapper, typename Handle>
class TempHandleMap {
public:
  using SetHandle = void (*)(Wrapper*, Handle);

  static TempHandleMap& Current()
  {
    thread_local TempHandleMap map;
    return map;
  }

  Wrapper* Get(Handle h, SetHandle setHandle)
  {
    if (h == nullptr)
      return nullptr;
    auto it = temporary_.find(h);
    if (it != temporary_.end())
      return it->second.get();
    if (!registered_) {
      registered_ = true;
      RegisterTempMapCleaner([this] { DeleteTemporaries(); });
    }
    setHandle_ = setHandle;
    auto p = std::make_unique<Wrapper>();
    setHandle(p.get(), h);
    Wrapper* raw = p.get();
    temporary_[h] = std::move(p);
    return raw;
  }

  void DeleteTemporaries()
  {
    for (auto& entry : temporary_)
      setHandle_(entry.second.get(), nullptr);
    temporary_.clear();
  }

  ~TempHandleMap() { DeleteTemporaries(); }

private:
  std::map<Handle, std::unique_ptr<Wrapper>> temporary_;
  SetHandle setHandle_ = nullptr;
  bool registered_ = false;
};

}  // namespace mfc::detail
