#include "mfc/AfxResource.h"

#include <atomic>

namespace {

// NULL stands for the main program in the resource functions.
std::atomic<HINSTANCE> g_instance{nullptr};
std::atomic<HINSTANCE> g_resource{nullptr};

}  // namespace

HINSTANCE AfxGetInstanceHandle() { return g_instance.load(); }

void AfxSetInstanceHandle(HINSTANCE instance) { g_instance.store(instance); }

HINSTANCE AfxGetResourceHandle()
{
  HINSTANCE r = g_resource.load();
  return r != nullptr ? r : g_instance.load();
}

void AfxSetResourceHandle(HINSTANCE resource) { g_resource.store(resource); }
