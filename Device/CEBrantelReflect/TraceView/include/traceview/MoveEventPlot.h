// What the move-event dialog asks of the trace plot whose markers it moves:
// the arrow keys, the marker chosen in the dialog, leaving event editing and
// the events panel. The trace view answers it over its plot.
#pragma once

#include <cstdint>

class CWnd;

class CMoveEventPlot {
public:
  CMoveEventPlot() = default;
  CMoveEventPlot(const CMoveEventPlot&) = delete;
  CMoveEventPlot& operator=(const CMoveEventPlot&) = delete;
  virtual ~CMoveEventPlot() = default;

  virtual int OnArrowLeft() = 0;
  virtual int OnArrowUp() = 0;
  virtual int OnArrowRight() = 0;
  virtual int OnArrowDown() = 0;
  // 0 while the arrows move markers.
  virtual int GetArrowRegime() const = 0;
  // Stores the dialog's marker (0..4, 5 all) and makes it the active one;
  // the plot then calls ShowActiveMarker.
  virtual void SelectMoveDialogMarker(int marker) = 0;
  // Back from event editing to the normal marker mode (regime 11).
  virtual void UpdateMarkersInfoBar(int regime) = 0;
  virtual bool HasActiveMarker() const = 0;
  virtual void MoveActiveMarkerTo(int32_t position) = 0;
  // 1e-5 km.
  virtual int32_t GetMarkerPosition(int marker) const = 0;
  virtual void RefreshEventsPanel() = 0;
  virtual CWnd* GetPlotWindow() = 0;
};
