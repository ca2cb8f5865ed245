// The colours of the trace views: twelve named entries with their swatch,
// changed one by one through the colour dialog or reset to the defaults;
// OK writes them to the user's ini file.
#pragma once

#include <vcl.h>

#include "Opentraces/TViewColors.h"

class TfrmSetupColors : public TForm {
public:
  explicit TfrmSetupColors(TComponent* AOwner);

  TViewColors& Colors() { return colors_; }
  bool Changed() const { return changed_; }
  // The entry's colour through the colour dialog; nothing when cancelled.
  void Change();
  void Reset();
  void ShowColors();
  void LoadStrings();

  // Event handlers, public for the tests that act as the user.
  void FormShow(TObject* Sender);
  void lbxColorsDrawItem(TWinControl* Control, int Index, TRect Rect, TOwnerDrawState State);
  void lbxColorsKeyPress(TObject* Sender, WCHAR& Key);
  void btnResetClick(TObject* Sender);
  void Ok(TObject* Sender);

  TListBox* lbxColors;
  TButton* btnChange;
  TButton* btnReset;
  TButton* btnResetAll;
  TButton* btnOk;
  TButton* btnCancel;
  TPanel* lblElements;
  TColorDialog* dlgColor;

private:
  TViewColors colors_;
  bool changed_ = false;
};
