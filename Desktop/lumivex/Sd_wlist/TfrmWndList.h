// The window list: the trace windows by the file name of their current
// trace, sorted; the chosen one is brought to the front by the caller.
#pragma once

#include <vcl.h>

class TfrmWndList : public TForm {
public:
  // One entry per trace window of the frame.
  TfrmWndList(TComponent* AOwner, TForm* frame);

  void LoadStrings();
  // The window of the selected entry, null without a selection.
  TForm* SelectedWindow();

  // Event handlers, public for the tests that act as the user.
  void lbxWindowsDrawItem(TWinControl* Control, int Index, TRect Rect, TOwnerDrawState State);
  void lbxWindowsDblClick(TObject* Sender);
  void lbxWindowsKeyDown(TObject* Sender, WORD& Key, TShiftState Shift);

  TListBox* lbxWindows;
};
