/*
 * Keeps a per-thread list of clean-up functions and runs the calling thread's list on request,
 * without emptying it, so maps stay registered.
 */
#include "TempHandleMap.h"

#include "mfc/AfxTempMaps.h"

namespace mfc::detail {
namespace {

std::vector<std::function<void()>>& Cleaners()
{
  thread_local std::vector<std::function<void()>> cleaners;
  return cleaners;
}

}  // namespace

void RegisterTempMapCleaner(std::function<void()> cleaner) { Cleaners().push_back(std::move(cleaner)); }

}  // namespace mfc::detail

void AfxDeleteTempGdiMaps()
{
  for (auto& clean : mfc::detail::Cleaners())
    clean();
}
