// The open traces of the document: at most 12, at most 4 of them visible,
// one active, their colours from a queue, and the plot's full-zoom range.
#pragma once

#include <windows.h>
#include "win/gdi.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "appcore/Ref.h"

struct RefListExtent {
  int32_t xBegin = 0;  // 0.00001 km
  int32_t xEnd = 1;
  int32_t yBottom = 0;  // 0.001 dB
  int32_t yTop = 1;
};

class CRefList {
public:
  static constexpr int kMaxRefs = 12;
  static constexpr int kMaxVisibleRefs = 4;

  CRefList();
  CRefList(const CRefList&) = delete;
  CRefList& operator=(const CRefList&) = delete;

  // False (the caller keeps ref) when the list is full.
  bool AddRef(std::unique_ptr<CRef>& ref);
  bool AddAndShowRef(std::unique_ptr<CRef>& ref);
  bool AppendRef(std::unique_ptr<CRef>& ref);
  void ShowRef(int index);
  void HideRef(int index);
  void SetRefVisible(int index, bool show);
  void SetActiveRef(int index);
  void DeleteRef(int index);
  void DeleteLastRef();
  // The trace's colour and the next free one change places, so that the
  // trace added next draws in this trace's colour.
  void SwapColourWithQueueFront(int index);
  void UpdateExtent();

  int GetRefCount() const { return static_cast<int>(refs_.size()); }
  // The count for a thread other than the UI thread, which changes the list.
  const std::atomic<int32_t>& GetSharedRefCount() const { return sharedCount_; }
  CRef& GetRef(int index) const;
  CRef& GetActiveRef() const { return GetRef(activeIndex_); }
  int GetActiveIndex() const { return activeIndex_; }
  int GetFirstVisibleRef() const;
  bool HasVisibleRefs() const { return GetFirstVisibleRef() != -1; }
  bool CanAddRef() const { return GetRefCount() < kMaxRefs; }
  bool CanShowMoreRefs() const;
  std::vector<CRef*> GetRefsOfGroup(int32_t groupId) const;
  const RefListExtent& GetExtent() const { return extent_; }

private:
  COLORREF PopFront();

  std::vector<std::unique_ptr<CRef>> refs_;
  RefListExtent extent_;
  int activeIndex_ = 0;
  std::deque<COLORREF> colourQueue_;
  std::atomic<int32_t> sharedCount_{0};
};
