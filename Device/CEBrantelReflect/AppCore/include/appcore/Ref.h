// One open trace: its data, drawing colour, visibility, group and file.
#pragma once

#include <windows.h>
#include "win/gdi.h"

#include <cstdint>
#include <memory>

#include "appcore/EventsViewFactory.h"
#include "mfc/CString.h"
#include "sor/TSorData.h"

class CApplicationContext;

class CRef {
public:
  // The context gives the settings and pass/fail sets of its events views.
  explicit CRef(const CApplicationContext& context);
  CRef(const CApplicationContext& context, const CString& fileName);
  CRef(const CRef&) = delete;
  CRef& operator=(const CRef&) = delete;
  ~CRef();

  // Reads a trace file; traces whose maker block asks for it are analysed.
  bool LoadFromDisk(const CString& fileName);
  bool SaveToDisk(const CString& fileName);

  int GetWavelength() const;
  // The file name without its folder and last extension; empty for a
  // trace that has no file.
  CString GetName() const;
  bool IsVisible() const { return visible; }
  // The failed or the complete view, by "HidePassedEvents".
  CEventsView& GetEventsView();
  const CEventsView& GetEventsView() const;

  std::unique_ptr<CEventsViewFactory> eventsViewFactory;
  COLORREF colour = 0;
  std::unique_ptr<TSorData> Data;
  bool visible = false;
  int32_t groupId = -1;
  CString fileName;
  double levelOffset = 0.0;  // 0.001 dB

private:
  void Init(const CApplicationContext& context);
};
