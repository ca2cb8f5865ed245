/*
 * Keeps the document's observer list and hands out group numbers that stay unique across threads.
 * Each counter holds the last number given out, and the measured numbers jump over the range kept
 * for opened files.
 */
#include "CEMorvikReflectDoc.h"

#include <algorithm>
#include <atomic>

#include "FatalAssertion.h"

namespace {

constexpr const char* kAssertSource = "CEMorvikReflectDoc";
constexpr int32_t kFirstMeasuredGroup = 5001;
constexpr int32_t kFirstOpenedGroup = 10001;
// Opened files take 10001 up to here; measured groups continue above it.
constexpr int32_t kLastOpenedGroup = 1000000000;

std::atomic<int32_t> measuredGroups{kFirstMeasuredGroup - 1};
std::atomic<int32_t> openedGroups{kFirstOpenedGroup - 1};

}  // namespace

void CCEMorvikReflectDoc::AddObserver(CDocumentObserver* observer)
{
  FATAL_ASSERT_TEXT(observer, "observer && \"Observer shouldn't be null\"");
  observers_.push_back(observer);
}

void CCEMorvikReflectDoc::RemoveObserver(CDocumentObserver* observer)
{
  FATAL_ASSERT_TEXT(observer, "observer && \"Observer shouldn't be null\"");
  // Drops all registrations of the observer, even repeated ones.
  observers_.erase(std::remove(observers_.begin(), observers_.end(), observer), observers_.end());
}

void CCEMorvikReflectDoc::NotifyObservers(int32_t change)
{
  for (CDocumentObserver* it : observers_) {
    FATAL_ASSERT_TEXT(it, "*it");
    it->OnDocumentChanged(*this, change);
  }
}

// After 10000 the next candidate, 10001, falls in the opened range and becomes 1000000001. If
// another thread takes a number first, the exchange reloads current and the loop computes next
// again.
int32_t CCEMorvikReflectDoc::TakeMeasuredGroupNumber()
{
  int32_t current = measuredGroups.load();
  int32_t next = 0;
  do {
    next = current + 1;
    if (next >= kFirstOpenedGroup && next <= kLastOpenedGroup)
      next = kLastOpenedGroup + 1;
  } while (!measuredGroups.compare_exchange_weak(current, next));
  return next;
}

int32_t CCEMorvikReflectDoc::TakeOpenedGroupNumber()
{
  const int32_t next = ++openedGroups;
  FATAL_ASSERT(next <= kLastOpenedGroup);
  return next;
}
