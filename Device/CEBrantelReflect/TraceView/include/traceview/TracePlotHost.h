// What the trace plot asks of the window that hosts it (the trace view
// window): its soft keys and hints, its panels, and the windows it owns that
// the plot only reaches through it (the move-event dialog, the active-marker
// pop-up and the stylus menu). The trace view window implements it; tests
// give the plot a small host of their own.
#pragma once

#include <afxwin.h>

class CTracePlotHost {
public:
  CTracePlotHost() = default;
  CTracePlotHost(const CTracePlotHost&) = delete;
  CTracePlotHost& operator=(const CTracePlotHost&) = delete;
  virtual ~CTracePlotHost() = default;

  // The host's own window: the plot's parent.
  virtual CWnd* GetHostWindow() = 0;

  // Panels.
  virtual bool IsEventsTableShown() = 0;
  virtual void ShowEventsTable(bool show) = 0;

  // Soft keys and the battery bar's hints, set whenever the plot changes its
  // markers mode or regime.
  virtual void SetRegimeKeyState(bool pressed) = 0;
  virtual void SetTableKeysState(bool pressed) = 0;
  virtual void ClearTableKeysState() = 0;
  virtual void SetNextTraceKeyState(bool pressed) = 0;
  virtual void ShowScrollHint() = 0;
  virtual void ShowZoomHint() = 0;
  virtual void ShowZoomKeysHint() = 0;

  // The move-event dialog.
  virtual bool IsMoveEventDialogShown() = 0;
  virtual void FocusMoveEventDialog() = 0;
  // The distances (km) of a, A, c, B and b go into the dialog's records; it
  // shows the active marker's (RefreshDistance, UpdateData (FALSE)).
  virtual void MoveEventDialogRefreshDistance(const double distances[5]) = 0;
  // The active marker (0..4, 5 for A and B together) for its caption.
  virtual void MoveEventDialogShowActiveMarker(int marker) = 0;

  // The active-marker pop-up: the text of its control 1271.
  virtual void SetMarkersActivityText(const CString& text) = 0;

  // The stylus menu (touch-screen instruments only).
  virtual void ShowStylusMenu(bool show) = 0;
  virtual CSize GetStylusMenuSize() = 0;
};
