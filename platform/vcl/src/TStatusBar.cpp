/*
 * Wraps the Windows status bar control and mirrors a list of owned panels into its parts. Changes
 * to a panel's text, style, alignment or bevel resend that one part through UpdatePanel, while
 * changes to widths or to the list go through TStatusPanels::Changed and rebuild all parts. State
 * set before the window exists is only stored, and CreateWnd sends it later. Owner-drawn panels
 * come back as CN_DRAWITEM messages and are painted through canvas_.
 */
#include "vcl/TStatusBar.h"

#include <algorithm>

#include "vcl/Exception.h"
#include "vcl/Format.h"

#include "CommonControls.h"

namespace vcl {

// ------------------------------------------------------------- panels

int TStatusPanel::Index() const
{
  // A linear search by address, so the index stays right after deletions. A panel that is not in
  // the list gives -1, which UpdatePanel ignores.
  const auto& items = owner_->panels_.items_;
  for (size_t i = 0; i < items.size(); ++i)
    if (items[i].get() == this)
      return static_cast<int>(i);
  return -1;
}

void TStatusPanel::SetText(const UnicodeString& Value)
{
  if (Value == text_)
    return;
  text_ = Value;
  owner_->UpdatePanel(Index());
}

void TStatusPanel::SetWidth(int Value)
{
  if (Value == width_)
    return;
  width_ = Value;
  // A width shifts the edges of the panels after it, so the whole set of parts is rebuilt.
  owner_->panels_.Changed();
}

void TStatusPanel::SetStyle(TStatusPanelStyle Value)
{
  if (Value == style_)
    return;
  style_ = Value;
  owner_->UpdatePanel(Index());
}

void TStatusPanel::SetAlignment(TAlignment Value)
{
  if (Value == alignment_)
    return;
  alignment_ = Value;
  owner_->UpdatePanel(Index());
}

void TStatusPanel::SetBevel(TStatusPanelBevel Value)
{
  if (Value == bevel_)
    return;
  bevel_ = Value;
  owner_->UpdatePanel(Index());
}

void TStatusPanel::Assign(TPersistent* Source)
{
  if (auto* p = dynamic_cast<TStatusPanel*>(Source)) {
    text_ = p->text_;
    width_ = p->width_;
    style_ = p->style_;
    alignment_ = p->alignment_;
    bevel_ = p->bevel_;
    // The width may have changed too, so updating this one part would not be enough.
    owner_->panels_.Changed();
    return;
  }
  TPersistent::Assign(Source);
}

TStatusPanel* TStatusPanels::Items(int Index) const
{
  if (Index < 0 || Index >= Count())
    throw EListError(Format(u"List index out of bounds (%d)", Index));
  return items_[static_cast<size_t>(Index)].get();
}

TStatusPanel* TStatusPanels::Add()
{
  // The list owns the panel. Because it holds pointers, the returned address stays valid when the
  // vector grows, until the panel is deleted or the list is cleared.
  items_.push_back(std::make_unique<TStatusPanel>(owner_));
  Changed();
  return items_.back().get();
}

void TStatusPanels::Delete(int Index)
{
  // Called only for its range check: it throws EListError before erase could be given an invalid
  // iterator.
  Items(Index);
  items_.erase(items_.begin() + Index);
  Changed();
}

void TStatusPanels::Clear()
{
  items_.clear();
  Changed();
}

void TStatusPanels::EndUpdate()
{
  // Only the end of the outermost block triggers the rebuild, and a surplus EndUpdate is ignored
  // instead of making the counter negative.
  if (updating_ > 0 && --updating_ == 0)
    Changed();
}

void TStatusPanels::Changed()
{
  if (updating_ == 0)
    owner_->UpdatePanels();
}

// ---------------------------------------------------------------- bar

TStatusBar::TStatusBar(TComponent* AOwner) : TWinControl(AOwner), panels_(this)
{
  NeedCommonControls(ICC_BAR_CLASSES);
  SetControlStyle(TControlStyle{csCaptureMouse, csClickEvents, csDoubleClicks, csOpaque});
  SetDefaultColor(clBtnFace);
  SetBounds(0, 0, 0, 19);
  SetAlign(alBottom);
  canvas_.SetControl(this);
}

TStatusBar::~TStatusBar() = default;

void TStatusBar::CreateParams(TCreateParams& Params)
{
  TWinControl::CreateParams(Params);
  CreateSubClass(Params, STATUSCLASSNAMEW);
  // The library places the bar (Align), not the window system.
  Params.Style |= CCS_NOPARENTALIGN | CCS_NORESIZE;
  if (sizeGrip_)
    Params.Style |= SBARS_SIZEGRIP;
}

void TStatusBar::CreateWnd()
{
  TWinControl::CreateWnd();
  // A new window starts with default settings, so the mode, the parts and the simple text are sent
  // again each time it is created.
  SendMessageW(Handle(), SB_SIMPLE, simplePanel_ ? TRUE : FALSE, 0);
  UpdatePanels();
  UpdateSimpleText();
}

void TStatusBar::SetSimplePanel(bool Value)
{
  if (Value == simplePanel_)
    return;
  simplePanel_ = Value;
  if (HandleAllocated())
    SendMessageW(Handle(), SB_SIMPLE, Value ? TRUE : FALSE, 0);
}

void TStatusBar::SetSimpleText(const UnicodeString& Value)
{
  if (Value == simpleText_)
    return;
  simpleText_ = Value;
  UpdateSimpleText();
}

void TStatusBar::UpdateSimpleText()
{
  if (!HandleAllocated())
    return;
  std::u16string text = simpleText_.c_str();
  // SB_SIMPLEID addresses the text of simple mode, not one of the numbered parts.
  SendMessageW(Handle(), SB_SETTEXTW, SB_SIMPLEID, reinterpret_cast<LPARAM>(text.c_str()));
}

void TStatusBar::SetSizeGrip(bool Value)
{
  if (Value == sizeGrip_)
    return;
  sizeGrip_ = Value;
  // The grip is a window style that CreateParams sets, so an existing window has to be recreated.
  if (HandleAllocated())
    RecreateWnd();
}

void TStatusBar::UpdatePanels()
{
  if (!HandleAllocated())
    return;
  const int count = panels_.Count();
  if (count == 0) {
    // One part without text, as the window system starts.
    INT right = -1;
    SendMessageW(Handle(), SB_SETPARTS, 1, reinterpret_cast<LPARAM>(&right));
    SendMessageW(Handle(), SB_SETTEXTW, 0, reinterpret_cast<LPARAM>(u""));
    return;
  }
  // Right edges: the sums of the widths, the last panel to the end.
  std::vector<INT> edges(static_cast<size_t>(count));
  // Widths of 50, 80 and 100 give the edges 50, 130 and -1. The -1 stretches the last part to the
  // end of the bar, so the last panel's own width has no effect.
  int at = 0;
  for (int i = 0; i < count; ++i) {
    at += panels_.Items(i)->Width();
    edges[static_cast<size_t>(i)] = i == count - 1 ? -1 : at;
  }
  // The parts must exist before their texts are sent.
  SendMessageW(Handle(), SB_SETPARTS, static_cast<WPARAM>(count), reinterpret_cast<LPARAM>(edges.data()));
  for (int i = 0; i < count; ++i)
    UpdatePanel(i);
}

void TStatusBar::UpdatePanel(int Index)
{
  if (!HandleAllocated() || Index < 0 || Index >= panels_.Count())
    return;
  TStatusPanel* p = panels_.Items(Index);
  // Indexed by Bevel(), so the order none, lowered, raised must match TStatusPanelBevel. The flag
  // lies above the low byte, which carries the part index, and the two can be combined with OR.
  static const UINT kBevel[] = {SBT_NOBORDERS, 0, SBT_POPOUT};
  WPARAM type = static_cast<WPARAM>(Index) | kBevel[p->Bevel()];
  if (p->Style() == psOwnerDraw) {
    // For an owner-drawn part the control keeps this value as item data instead of text and asks
    // for the drawing through CN_DRAWITEM.
    SendMessageW(Handle(), SB_SETTEXTW, type | SBT_OWNERDRAW, reinterpret_cast<LPARAM>(p));
    return;
  }
  // Tabs before the text centre it (one) or put it to the right (two).
  static const char16_t* kAlign[] = {u"", u"\t\t", u"\t"};
  std::u16string text = std::u16string(kAlign[p->Alignment()]) + p->Text().c_str();
  SendMessageW(Handle(), SB_SETTEXTW, type, reinterpret_cast<LPARAM>(text.c_str()));
}

TRect TStatusBar::PanelRect(int Index)
{
  if (!HandleAllocated())
    return TRect();
  RECT r{};
  // An index the control does not know makes the message return 0, and the caller gets an empty
  // rectangle.
  if (!SendMessageW(Handle(), SB_GETRECT, static_cast<WPARAM>(Index), reinterpret_cast<LPARAM>(&r)))
    return TRect();
  return TRect(r);
}

void TStatusBar::DrawPanel(TStatusPanel* Panel, const TRect& Rect)
{
  if (OnDrawPanel) {
    OnDrawPanel(this, Panel, Rect);
  } else {
    // Without a handler the panel is just filled with the brush that WndProc has set to clBtnFace.
    canvas_.FillRect(Rect);
  }
}

void TStatusBar::WndProc(TMessage& Message)
{
  if (Message.Msg == CN_DRAWITEM) {
    auto* dis = reinterpret_cast<const DRAWITEMSTRUCT*>(Message.LParam);
    int index = static_cast<int>(dis->itemID);
    // The control has one part even when there are no panels, so the index is checked before a
    // panel is looked up.
    if (index >= 0 && index < panels_.Count()) {
      // The device context belongs to the control. Its state is saved here and restored on both
      // the normal and the exception path, so that the canvas's font and brush do not stay
      // selected.
      int saved = SaveDC(dis->hDC);
      canvas_.SetHandle(dis->hDC);
      canvas_.Font()->Assign(Font());
      canvas_.Brush()->SetColor(clBtnFace);
      canvas_.Brush()->SetStyle(bsSolid);
      try {
        DrawPanel(panels_.Items(index), TRect(dis->rcItem));
      } catch (...) {
        // The canvas must let go of the context before it is restored, since it is only lent for
        // this message.
        canvas_.SetHandle(nullptr);
        RestoreDC(dis->hDC, saved);
        throw;
      }
      canvas_.SetHandle(nullptr);
      RestoreDC(dis->hDC, saved);
    }
    Message.Result = TRUE;
    return;
  }
  TWinControl::WndProc(Message);
}

}  // namespace vcl
