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

template <class T>
std::shared_ptr<T> LookupHandleAs(HANDLE handle)
{
  return std::dynamic_pointer_cast<T>(LookupHandle(handle));
}

}  // namespace win::detail

extern "C" {
BOOL WINAPI CloseHandle(HANDLE hObject);
BOOL WINAPI DuplicateHandle(HANDLE hSourceProcess, HANDLE hSource, HANDLE hTargetProcess,
                            LPHANDLE lpTarget, DWORD dwDesiredAccess, BOOL bInheritHandle,
                            DWORD dwOptions);
}
