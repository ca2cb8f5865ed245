// Quick paste: the other trace windows of the same kind and their further
// traces, ticked where the receiving window already holds a copy. Ticking
// copies the trace there and pastes it into the receiving window at once,
// unticking deletes the copy again.
#pragma once

#include <vcl.h>

class TfrmChild;
class TfrmRefListContainer;

// Trace entries are indented by this under their window's entry.
extern const char16_t QuickPasteIndent[];
UnicodeString StripIndent(const UnicodeString& text);

class TfrmWndPast : public TForm {
public:
  // The receiving window is the owner; the frame holds the other windows.
  TfrmWndPast(TfrmChild* AOwner, TForm* frame);

  void SetRefListContainer(TfrmRefListContainer* container) { container_ = container; }
  void LoadStrings();

  // Event handlers, public for the tests that act as the user.
  void lbxWindowsClickCheck(TObject* Sender);
  void lbxWindowsDrawItem(TWinControl* Control, int Index, TRect Rect, TOwnerDrawState State);
  void lbxWindowsKeyPress(TObject* Sender, WCHAR& Key);
  // What a tick or an untick of the entry does.
  void ItemChecked(int index);
  void ItemUnchecked(int index);

  TCheckListBox* lbxWindows;

private:
  void FillList(TForm* frame);
  bool PasteInto(TfrmChild* window, int copyTag);

  TfrmChild* receiver_;
  TfrmRefListContainer* container_ = nullptr;
};
