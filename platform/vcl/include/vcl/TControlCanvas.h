// The canvas of a control: it asks for a DC of the control's window (of
// the parent's, clipped and moved to the control, for a graphic control)
// when first drawn on outside painting. Such DCs are given back when the
// library's window procedure returns (FreeDeviceContexts) or with
// FreeHandle; during painting the control hands in the paint DC.
#pragma once

#include "vcl/TCanvas.h"

namespace vcl {

class TControl;

class TControlCanvas : public TCanvas {
public:
  TControlCanvas() = default;
  ~TControlCanvas() override;

  TControl* Control() const { return control_; }
  void SetControl(TControl* Control);
  // Gives back a DC this canvas asked for (nothing for a handed-in DC).
  void FreeHandle();
  // Gives back every DC the control canvases asked for.
  static void FreeDeviceContexts();
  // Runs `paint` on the paint DC with the control's font and brush; the DC
  // is handed back (also when painting throws).
  template <class Paint>
  void PaintOn(HDC DC, TFont* Font, TBrush* Brush, Paint&& paint)
  {
    FreeHandle();
    SetHandle(DC);
    this->Font()->Assign(Font);
    this->Brush()->Assign(Brush);
    try {
      paint();
    } catch (...) {
      SetHandle(nullptr);
      throw;
    }
    SetHandle(nullptr);
  }

protected:
  void CreateHandle() override;

private:
  TControl* control_ = nullptr;
  HWND dcWindow_ = nullptr;
  HDC ownDc_ = nullptr;
};

}  // namespace vcl
