#include "TfrmWndList.h"

#include "LumivexGlobals.h"
#include "MinimizeName.h"
#include "TRef.h"
#include "TStringResource.h"
#include "TfrmChild.h"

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
  if (frame != nullptr)
    for (int i = 0; i < frame->MDIChildCount(); ++i) {
      auto* child = dynamic_cast<TfrmChild*>(frame->MDIChildren(i));
      TRef* current = child != nullptr ? child->CurrentRef() : nullptr;
      if (current != nullptr)
        lbxWindows->Items()->AddObject(current->FileName, child);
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
  return dynamic_cast<TForm*>(lbxWindows->Items()->Objects(index));
}

void TfrmWndList::lbxWindowsDrawItem(TWinControl*, int Index, TRect Rect, TOwnerDrawState)
{
  TCanvas* canvas = lbxWindows->Canvas();
  canvas->FillRect(Rect);
  canvas->TextOut(Rect.Left, Rect.Top, MinimizeName(lbxWindows->Items()->Strings(Index), canvas, Rect.Width()));
}

void TfrmWndList::lbxWindowsDblClick(TObject*) { SetModalResult(lbxWindows->ItemIndex() >= 0 ? mrOk : mrCancel); }

void TfrmWndList::lbxWindowsKeyDown(TObject* Sender, WORD& Key, TShiftState)
{
  if (Key == VK_RETURN)
    lbxWindowsDblClick(Sender);
  else if (Key == VK_ESCAPE)
    SetModalResult(mrCancel);
}
