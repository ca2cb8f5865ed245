// Kernel objects behind HANDLE values, shared by every family of the stand-in
// (files, events, threads, processes, drivers). A handle keeps its object
// alive; the object goes when the last handle and internal reference go.
#pragma once

#include <memory>

#include "win/types.h"

namespace win::detail {

class KernelObject {
public:
  virtual ~KernelObject() = default;
};

// Enters an object into the handle table and returns its new handle.
HANDLE AllocHandle(std::shared_ptr<KernelObject> object);
// The object of a handle, or null when the handle is not open.
std::shared_ptr<KernelObject> LookupHandle(HANDLE handle);
// Removes a handle; false when it was not open.
bool FreeHandle(HANDLE handle);

// An object that WaitForSingleObject/WaitForMultipleObjects can wait on
// (events, mutexes, semaphores, threads, processes, change notifications).
class Waitable : public KernelObject {
public:
  // Non-blocking test. True when signalled; objects that a wait consumes
  // (auto-reset events, mutexes, semaphores) take the signal for the caller.
  // A mutex whose owner ended without releasing it sets abandoned.
  virtual bool TryWait(bool& abandoned) = 0;
};

// An object that ReadFile/WriteFile reach (disk files, stream drivers).
class IoObject : public KernelObject {
public:
  virtual BOOL Read(void* buffer, DWORD toRead, DWORD* read) = 0;
  virtual BOOL Write(const void* buffer, DWORD toWrite, DWORD* written) = 0;
};

// Wakes every wait in progress in this process so that it tests its objects
// again; an object calls it whenever it becomes signalled.
void NotifyWaiters();

template <class T>
std::shared_ptr<T> LookupHandleAs(HANDLE handle)
{
  return std::dynamic_pointer_cast<T>(LookupHandle(handle));
}

}  // namespace win::detail

#define DUPLICATE_CLOSE_SOURCE 0x00000001
#define DUPLICATE_SAME_ACCESS 0x00000002

extern "C" {
BOOL WINAPI CloseHandle(HANDLE hObject);
BOOL WINAPI DuplicateHandle(HANDLE hSourceProcess, HANDLE hSource, HANDLE hTargetProcess, LPHANDLE lpTarget,
                            DWORD dwDesiredAccess, BOOL bInheritHandle, DWORD dwOptions);
}
