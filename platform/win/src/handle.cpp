/*
 * Maps handle values to shared kernel objects in one process-wide table guarded by a mutex. Each
 * open handle holds a reference, so an object lives on while another handle or a caller of
 * LookupHandle still has it.
 */
#include "win/handle.h"

#include <mutex>
#include <unordered_map>

#include "win/error.h"
#include "win/thread.h"

namespace win::detail {
namespace {

struct HandleTable {
  std::mutex lock;
  std::unordered_map<uintptr_t, std::shared_ptr<KernelObject>> objects;
  // Handles are multiples of 4 like the originals', never 0 or -1.
  uintptr_t next = 0x100;
};

HandleTable& Table()
{
  static HandleTable* table = new HandleTable;  // outlives static destructors of clients
  return *table;
}

}  // namespace

// Values run 0x100, 0x104, 0x108; a freed one is not handed out again, because next only grows.
HANDLE AllocHandle(std::shared_ptr<KernelObject> object)
{
  auto& t = Table();
  std::lock_guard guard(t.lock);
  uintptr_t value = t.next;
  t.next += 4;
  t.objects.emplace(value, std::move(object));
  return reinterpret_cast<HANDLE>(value);
}

std::shared_ptr<KernelObject> LookupHandle(HANDLE handle)
{
  auto& t = Table();
  std::lock_guard guard(t.lock);
  auto it = t.objects.find(reinterpret_cast<uintptr_t>(handle));
  return it == t.objects.end() ? nullptr : it->second;
}

bool FreeHandle(HANDLE handle)
{
  // Declared before the guard, so it is destroyed after the unlock; a destructor that closes other
  // handles would otherwise lock the mutex twice.
  std::shared_ptr<KernelObject> doomed;  // destroyed outside the lock
  auto& t = Table();
  std::lock_guard guard(t.lock);
  auto it = t.objects.find(reinterpret_cast<uintptr_t>(handle));
  if (it == t.objects.end())
    return false;
  doomed = std::move(it->second);
  t.objects.erase(it);
  return true;
}

}  // namespace win::detail

extern "C" BOOL WINAPI CloseHandle(HANDLE hObject)
{
  if (!win::detail::FreeHandle(hObject)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return TRUE;
}

extern "C" BOOL WINAPI DuplicateHandle(HANDLE, HANDLE hSource, HANDLE, LPHANDLE lpTarget, DWORD, BOOL, DWORD)
{
  // GetCurrentThread's value is not looked up in the table; the calling thread's own object is
  // fetched for it instead.
  auto object = hSource == GetCurrentThread() ? win::detail::CurrentThreadObject() : win::detail::LookupHandle(hSource);
  if (!object || !lpTarget) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  *lpTarget = win::detail::AllocHandle(std::move(object));
  return TRUE;
}
