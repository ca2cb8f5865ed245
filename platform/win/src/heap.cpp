// LocalAlloc/GlobalAlloc blocks: one table of live blocks behind both
// families (they are the same heap on the originals too).
#include "win/heap.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_map>

#include "win/error.h"

namespace {

// A fixed block's address is its handle. A moveable one is known by its token, so its memory can
// move or vanish while the handle stays the same.
struct Block {
  void* memory = nullptr;  // null for a moveable block of 0 bytes
  size_t size = 0;
  bool moveable = false;
  uint32_t locks = 0;
  void* token = nullptr;  // a moveable block's handle: a live 1-byte allocation
};

struct BlockTable {
  std::mutex lock;
  std::unordered_map<uintptr_t, Block> blocks;  // by handle
};

BlockTable& Table()
{
  static BlockTable* table = new BlockTable;  // blocks may be freed by static destructors
  return *table;
}

uintptr_t Key(HANDLE h) { return reinterpret_cast<uintptr_t>(h); }

HANDLE Alloc(UINT flags, SIZE_T bytes)
{
  Block block;
  block.size = bytes;
  block.moveable = (flags & LMEM_MOVEABLE) != 0;
  // A fixed block of 0 bytes still gets 1 byte, because its address must serve as a unique handle.
  if (bytes > 0 || !block.moveable) {
    block.memory = (flags & LMEM_ZEROINIT) ? std::calloc(bytes ? bytes : 1, 1) : std::malloc(bytes ? bytes : 1);
    if (!block.memory) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return nullptr;
    }
  }
  HANDLE handle = block.memory;
  if (block.moveable) {
    block.token = std::malloc(1);
    if (!block.token) {
      std::free(block.memory);
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return nullptr;
    }
    handle = block.token;
  }
  auto& t = Table();
  std::lock_guard guard(t.lock);
  t.blocks.emplace(Key(handle), block);
  return handle;
}

// Returns null on success and h itself on failure, so a null h also comes back as null, but with
// the last error set.
HANDLE Free(HANDLE h)
{
  Block block;
  {
    auto& t = Table();
    std::lock_guard guard(t.lock);
    auto it = t.blocks.find(Key(h));
    if (it == t.blocks.end()) {
      SetLastError(ERROR_INVALID_HANDLE);
      return h;
    }
    // The entry goes before the memory does. In the other order, another thread could get the same
    // address from malloc while the old key is still present, and its emplace would do nothing.
    block = it->second;
    t.blocks.erase(it);
  }
  std::free(block.memory);
  std::free(block.token);
  return nullptr;
}

// On failure returns null and leaves the block as it was. The lock is held throughout, so no other
// thread can find a moved block under its old key.
HANDLE ReAlloc(HANDLE h, SIZE_T bytes, UINT flags)
{
  if (flags & LMEM_MODIFY) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto& t = Table();
  std::lock_guard guard(t.lock);
  auto it = t.blocks.find(Key(h));
  if (it == t.blocks.end()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  Block& block = it->second;
  const size_t old = block.size;
  // Only the recorded size drops; the memory keeps its extent. A block of 100 bytes cut to 40 and
  // then grown to 60 goes through realloc with old = 40.
  if (bytes <= old && (bytes > 0 || !block.moveable)) {
    block.size = bytes;  // shrinks in place
    return h;
  }
  if (block.moveable && bytes == 0) {
    if (block.locks > 0) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return nullptr;
    }
    std::free(block.memory);  // discarded: no memory until it grows again
    block.memory = nullptr;
    block.size = 0;
    return h;
  }
  // From here on bytes exceeds old. A locked moveable block must stay put because callers hold its
  // address; a fixed one may move only when LMEM_MOVEABLE allows it.
  const bool mayMove = block.moveable ? block.locks == 0 : (flags & LMEM_MOVEABLE) != 0;
  if (!mayMove) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  // On failure realloc keeps the old memory, so the entry is still right.
  void* grown = std::realloc(block.memory, bytes);
  if (!grown) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  // Only the added part is cleared: growing from 40 to 60 zeroes bytes 40 to 59.
  if (flags & LMEM_ZEROINIT)
    std::memset(static_cast<char*>(grown) + old, 0, bytes - old);
  block.memory = grown;
  block.size = bytes;
  if (block.moveable)
    return h;
  // A fixed block's handle is its address: enter it under the new one.
  Block moved = block;
  // block refers into the entry erased here, hence the copy. Erasing comes first because realloc
  // may return the same address, and emplace does nothing for a key already present.
  t.blocks.erase(it);
  t.blocks.emplace(Key(grown), moved);
  return grown;
}

SIZE_T Size(HANDLE h)
{
  auto& t = Table();
  std::lock_guard guard(t.lock);
  auto it = t.blocks.find(Key(h));
  if (it == t.blocks.end()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  return it->second.size;
}

LPVOID Lock(HANDLE h)
{
  auto& t = Table();
  std::lock_guard guard(t.lock);
  auto it = t.blocks.find(Key(h));
  if (it == t.blocks.end()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  Block& block = it->second;
  // Fixed blocks are not counted, as their address holds without a lock; a discarded block gives
  // null and needs no unlock.
  if (block.moveable && block.memory)
    ++block.locks;
  return block.memory;
}

// TRUE means still locked. After two locks, the first unlock returns TRUE, the second FALSE with
// NO_ERROR, and a third FALSE with ERROR_NOT_LOCKED.
BOOL Unlock(HANDLE h)
{
  auto& t = Table();
  std::lock_guard guard(t.lock);
  auto it = t.blocks.find(Key(h));
  if (it == t.blocks.end()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  Block& block = it->second;
  if (!block.moveable) {
    SetLastError(NO_ERROR);
    return FALSE;
  }
  if (block.locks == 0) {
    SetLastError(ERROR_NOT_LOCKED);
    return FALSE;
  }
  if (--block.locks > 0)
    return TRUE;
  SetLastError(NO_ERROR);
  return FALSE;
}

}  // namespace

// The LMEM_ and GMEM_ flags that both families honour have the same values.
static_assert(LMEM_MOVEABLE == GMEM_MOVEABLE && LMEM_ZEROINIT == GMEM_ZEROINIT && LMEM_MODIFY == GMEM_MODIFY);

extern "C" HLOCAL WINAPI LocalAlloc(UINT uFlags, SIZE_T uBytes) { return Alloc(uFlags, uBytes); }
extern "C" HLOCAL WINAPI LocalReAlloc(HLOCAL hMem, SIZE_T uBytes, UINT uFlags) { return ReAlloc(hMem, uBytes, uFlags); }
extern "C" HLOCAL WINAPI LocalFree(HLOCAL hMem) { return Free(hMem); }
extern "C" SIZE_T WINAPI LocalSize(HLOCAL hMem) { return Size(hMem); }
extern "C" LPVOID WINAPI LocalLock(HLOCAL hMem) { return Lock(hMem); }
extern "C" BOOL WINAPI LocalUnlock(HLOCAL hMem) { return Unlock(hMem); }

extern "C" HGLOBAL WINAPI GlobalAlloc(UINT uFlags, SIZE_T dwBytes) { return Alloc(uFlags, dwBytes); }
extern "C" HGLOBAL WINAPI GlobalReAlloc(HGLOBAL hMem, SIZE_T dwBytes, UINT uFlags)
{
  return ReAlloc(hMem, dwBytes, uFlags);
}
extern "C" HGLOBAL WINAPI GlobalFree(HGLOBAL hMem) { return Free(hMem); }
extern "C" SIZE_T WINAPI GlobalSize(HGLOBAL hMem) { return Size(hMem); }
extern "C" LPVOID WINAPI GlobalLock(HGLOBAL hMem) { return Lock(hMem); }
extern "C" BOOL WINAPI GlobalUnlock(HGLOBAL hMem) { return Unlock(hMem); }
