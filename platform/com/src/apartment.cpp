// Apartments: CoInitializeEx and CoUninitialize count per thread.
#include <atomic>

#include "apartment.h"
#include "win/objbase.h"

namespace win::com::detail {
namespace {

std::atomic<int> g_apartments{0};
std::atomic<int> g_mtaThreads{0};

struct ThreadApartment {
  int count = 0;
  bool multithreaded = false;

  // A thread that ends inside its apartment leaves it; the libraries stay
  // (as at the end of a process, whose objects may still be in use).
  ~ThreadApartment()
  {
    if (count > 0)
      Leave(false);
  }
  void Leave(bool freeServers)
  {
    count = 0;
    if (multithreaded)
      --g_mtaThreads;
    if (--g_apartments == 0 && freeServers)
      FreeAllServers();
  }
};

thread_local ThreadApartment t_apartment;

}  // namespace

bool InApartment() { return t_apartment.count > 0 || g_mtaThreads > 0; }

}  // namespace win::com::detail

using win::com::detail::t_apartment;

extern "C" {

HRESULT WINAPI CoInitializeEx(LPVOID pvReserved, DWORD dwCoInit)
{
  if (pvReserved)
    return E_INVALIDARG;
  bool multithreaded = (dwCoInit & COINIT_APARTMENTTHREADED) == 0;
  auto& a = t_apartment;
  if (a.count > 0) {
    if (a.multithreaded != multithreaded)
      return RPC_E_CHANGED_MODE;
    ++a.count;
    return S_FALSE;
  }
  a.count = 1;
  a.multithreaded = multithreaded;
  ++win::com::detail::g_apartments;
  if (multithreaded)
    ++win::com::detail::g_mtaThreads;
  return S_OK;
}

HRESULT WINAPI CoInitialize(LPVOID pvReserved) { return CoInitializeEx(pvReserved, COINIT_APARTMENTTHREADED); }

void WINAPI CoUninitialize()
{
  auto& a = t_apartment;
  if (a.count == 0)
    return;
  if (--a.count == 0)
    a.Leave(true);
}

}  // extern "C"
