// The event icon strip along the bottom of the trace plot: one icon per
// event of the active trace, chosen by its kind, with an XOR frame around
// the active one. Taps select an event; every change is told to the owner.
#pragma once

#include <afxwin.h>

#include <cstdint>
#include <memory>
#include <vector>

struct EventMarkItem {
  int32_t kind = 0;
  int32_t eventIndex = 0;
  int32_t position = 0;  // 0.00001 km
  double loss = 0.0;
  double reflectance = 0.0;
  int32_t linkedItem = -1;
};

// The icon kind of an event (0 reflective, 1 gain, 2 loss, 5-7 fibre ends).
int32_t EventMarkKind(const char* code, double loss);

class CCEMorvikReflectConfig;

class CEventMarks {
public:
  static constexpr UINT kActiveEventMessage = WM_USER + 10;

  // The settings choose the icons of the inverted background.
  CEventMarks(CWnd* owner, const CCEMorvikReflectConfig& config);
  CEventMarks(const CEventMarks&) = delete;
  CEventMarks& operator=(const CEventMarks&) = delete;
  ~CEventMarks();

  void AddItem(std::unique_ptr<EventMarkItem> item);
  void Clear();
  EventMarkItem* GetItem(int i) const;
  int GetCount() const { return static_cast<int>(items.size()); }
  int PositionToClientX(int32_t position) const;
  void DrawMark(int i, bool withFrame);
  void DrawAll(CDC* paintDc);
  // -1 clears the highlight, -2 forgets it without touching the screen.
  void SetActiveEvent(int i);
  bool HitTest(int x, int y);

  bool notifyOwner = true;
  bool shown = false;
  int32_t activeIndex = -1;
  int32_t iconSize = 16;
  int32_t rangeBegin = 0;
  int32_t rangeEnd = 0;
  int32_t markAlign = 0;

private:
  CRect OwnerClient() const;
  void Notify(int i, bool changed);

  std::vector<std::unique_ptr<EventMarkItem>> items;
  CWnd* owner;
  const CCEMorvikReflectConfig& config;
  CDC* dc = nullptr;
};
