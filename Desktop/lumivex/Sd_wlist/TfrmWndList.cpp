/*
 * Lists a frame's trace windows and lets the user pick one by double click or Enter. The
 * constructor fills the list once, storing each window as its entry's object, so the choice does
 * not depend on where sorting puts the entry. The caller learns the outcome from the modal result
 * and then asks SelectedWindow.
 */
#include "TfrmWndList.h"

#include <map>
#include <string>

#include "MinimizeName.h"
#include "Opentraces/TRef.h"
#include "TfrmChild.h"
#include "Vcl_util/LumivexGlobals.h"
#include "Vcl_util/TStringResource.h"

TfrmWndList::TfrmWndList(TComponent* AOwner, TForm* frame) : TForm(AOwner)
{
  SetName(u"frmWndList");
  SetBorderStyle(bsSizeToolWin);
  SetPosition(poMainFormCenter);
  SetClientWidth(300);
  SetClientHeight(200);
  lbxWindows = new TListBox(this);
  lbxWindows->SetParent(this);
  lbxWindows->SetAlign(alClient);
  // Owner drawing lets each name be shortened to the list's width when painted, while the entry
  // keeps the full text.
  lbxWindows->SetStyle(lbOwnerDrawFixed);
  lbxWindows->SetItemHeight(18);
  lbxWindows->Font()->SetHeight(-13);
  lbxWindows->Font()->SetStyle(TFontStyles() << fsBold);
  lbxWindows->SetSorted(true);
  lbxWindows->OnDrawItem = [this](TWinControl* c, int i, TRect r, TOwnerDrawState s) {
    lbxWindowsDrawItem(c, i, r, s);
  };
  lbxWindows->OnDblClick = [this](TObject* s) { lbxWindowsDblClick(s); };
  lbxWindows->OnKeyDown = [this](TObject* s, WORD& key, TShiftState shift) { lbxWindowsKeyDown(s, key, shift); };
  LoadStrings();
  if (frame == nullptr)
    return;
  // Windows of the same file are told apart by a number, as window
  // captions are: the second "span.sor" is "span.sor:2".
  std::map<std::u16string, int> seen;
  // Numbers follow this order, from the last child to the first, not the sorted order of the list.
  for (int i = frame->MDIChildCount() - 1; i >= 0; --i) {
    auto* child = dynamic_cast<TfrmChild*>(frame->MDIChildren(i));
    TRef* current = child != nullptr ? child->CurrentRef() : nullptr;
    // Children that are not trace windows, or have no current trace, get no entry and use up no
    // number.
    if (current == nullptr)
      continue;
    // The lower-case key lets "Span.sor" and "span.sor" share one count.
    const int n = ++seen[LowerCase(current->FileName).u16()];
    lbxWindows->Items()->AddObject(n == 1 ? current->FileName : current->FileName + u":" + IntToStr(n), child);
  }
}

void TfrmWndList::LoadStrings()
{
  SetCaption(StringResource != nullptr ? StringResource->GetString(5804) : UnicodeString(u"Windows list"));
}

TForm* TfrmWndList::SelectedWindow()
{
  const int index = lbxWindows->ItemIndex();
  if (index < 0)
    return nullptr;
  // The entry only refers to the window and does not own it, so the window must still exist here.
  return dynamic_cast<TForm*>(lbxWindows->Items()->Objects(index));
}

void TfrmWndList::lbxWindowsDrawItem(TWinControl*, int Index, TRect Rect, TOwnerDrawState)
{
  TCanvas* canvas = lbxWindows->Canvas();
  canvas->FillRect(Rect);
  canvas->TextOut(Rect.Left, Rect.Top, MinimizeName(lbxWindows->Items()->Strings(Index), canvas, Rect.Width()));
}

// Without a selected entry the dialog closes as cancelled, so mrOk means SelectedWindow has an
// entry to read. Enter takes the same path.
void TfrmWndList::lbxWindowsDblClick(TObject*) { SetModalResult(lbxWindows->ItemIndex() >= 0 ? mrOk : mrCancel); }

void TfrmWndList::lbxWindowsKeyDown(TObject* Sender, WORD& Key, TShiftState)
{
  if (Key == VK_RETURN)
    lbxWindowsDblClick(Sender);
  else if (Key == VK_ESCAPE)
    SetModalResult(mrCancel);
}
