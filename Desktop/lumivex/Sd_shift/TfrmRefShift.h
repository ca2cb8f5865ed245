// Moves the active window's traces up and down against each other: the
// current one alone, or all others lined up with it at marker 1.
#pragma once

#include <vcl.h>

#include "Sd_reflistcontainer/TfrmRefListContainer.h"

class TRef;
class TRefBox;
class TRefList;

class TfrmRefShift : public TForm, public TRefListObserver {
public:
  explicit TfrmRefShift(TComponent* AOwner);

  void RefListChanged(TRefList* list) override;
  void RefBoxChanged(TRefBox* box) override;
  void LoadCaptions();
  // up: the up arrow (subtracts), else the down arrow.
  void UpDownShift(bool up);
  void UpDownMouseUp();
  void ShiftRestore(TObject* Sender);
  void btnAlignClick(TObject* Sender);
  int Step() const { return FStep; }

  TGroupBox* grShift;
  TLabel* lblShiftUp;
  TLabel* lblShiftDown;
  TUpDown* UpDown;
  TSpeedButton* btnAlign;
  TBitBtn* btnShiftRestore;
  TBitBtn* btnOk;

private:
  void FormActivate(TObject* Sender);
  void Repaint() override;
  double LevelAt(const TRef* trace, long position) const;

  TRef* FRef = nullptr;
  TRefBox* FRefBox = nullptr;
  TRefList* FRefList = nullptr;
  int FStep = 0;
  unsigned FClicks = 0;
};
