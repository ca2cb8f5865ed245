/*
 * Places marks by a linear map between trace positions and the client pixels of the box, paints
 * their icons and keeps at most one of them active inside an exclusive-or frame. Drawing the same
 * frame twice removes it, so a frame has to be taken off with the geometry and colours it was put
 * on with, before ActiveMark changes. Box, ImageList and the visible range must be set before
 * marks can be placed.
 */
#include "TRefEventBar.h"

#include "Mrkrsbox/TMarkersBox.h"

TRefEventBar::~TRefEventBar() { EventList.clear(); }

void TRefEventBar::Assign(TPersistent* Source)
{
  auto* other = dynamic_cast<TRefEventBar*>(Source);
  if (!other) {
    TPersistent::Assign(Source);
    return;
  }
  // Only the look and the handler are taken over; the marks, the box, the visible range and the
  // selection stay this bar's own.
  ActiveMarkColor = other->ActiveMarkColor;
  Height = other->Height;
  ImageList = other->ImageList;
  MarkColor = other->MarkColor;
  MarkAlign = other->MarkAlign;
  Visible = other->Visible;
  OnEventMarkSelected = other->OnEventMarkSelected;
}

TRefEventMark* TRefEventBar::GetMark(int i) const
{
  if (i < 0 || i >= GetMarksCount())
    return nullptr;
  return EventList[static_cast<size_t>(i)].get();
}

void TRefEventBar::ClearEventList()
{
  // The frame goes first, while the mark that gives its rectangle still exists.
  if (ActiveMark >= 0)
    XorSelectionForMark(ActiveMark);
  ActiveMark = -1;
  EventList.clear();
}

int TRefEventBar::ClientWidth() const { return Box ? Box->ClientWidth() : 0; }

int TRefEventBar::ClientHeight() const { return Box ? Box->ClientHeight() : 0; }

int TRefEventBar::PosToPix(int position) const
{
  if (VisiblePosMin == VisiblePosMax)
    return 1;
  // With a width of 500 and a range of 100 to 1100, position 500 gives 500 x 400 / 1000 = 200.
  return static_cast<int>(static_cast<double>(ClientWidth()) * (position - VisiblePosMin) /
                              (static_cast<double>(VisiblePosMax) - VisiblePosMin) +
                          0.5);
}

int TRefEventBar::PixToPos(int x) const
{
  const int w = ClientWidth();
  if (w == 0)
    return 1;
  return static_cast<int>(static_cast<double>(x) * (static_cast<double>(VisiblePosMax) - VisiblePosMin) / w +
                          VisiblePosMin + 0.5);
}

TRect TRefEventBar::GetEventMarkRect(int index) const
{
  const TRefEventMark* mark = GetMark(index);
  if (!ImageList || !mark)
    return TRect(0, 0, 0, 0);
  const int iw = ImageList->Width();
  int x = PosToPix(mark->Position);
  if (MarkAlign == emaRight)
    x -= iw;
  else if (MarkAlign == emaCenter)
    x -= iw / 2;
  // Lift moves the top edge up from the bottom of the box, but no further than Height: an image 12
  // high with a lift of 10 in a bar of 16 starts 16 pixels up, not 22.
  const int h = std::min(ImageList->Height() + mark->Lift, Height);
  const int top = ClientHeight() - h;
  return TRect(x, top, x + iw, top + iw);
}

void TRefEventBar::EventMarkPaint(int index)
{
  const TRefEventMark* mark = GetMark(index);
  if (!ImageList || !Visible || !mark || !Box)
    return;
  if (mark->Position < VisiblePosMin || mark->Position > VisiblePosMax)
    return;
  if (mark->ImageIndex < 0 || mark->ImageIndex >= ImageList->Count())
    return;
  TCanvas* c = Box->Canvas();
  const TBrushStyle style = c->Brush()->Style();
  const TColor color = c->Brush()->Color();
  c->Brush()->SetStyle(bsClear);
  const TRect r = GetEventMarkRect(index);
  ImageList->Draw(c, r.Left, r.Top, mark->ImageIndex, true);
  c->Brush()->SetStyle(style);
  c->Brush()->SetColor(color);
}

std::array<TPoint, 5> TRefEventBar::RectToPolyline(const TRect& r)
{
  return {TPoint(r.Left, r.Top), TPoint(r.Right, r.Top), TPoint(r.Right, r.Bottom), TPoint(r.Left, r.Bottom),
          TPoint(r.Left, r.Top)};
}

void TRefEventBar::XorSelectionForMark(int index)
{
  const TRefEventMark* mark = GetMark(index);
  if (!mark || !Box)
    return;
  TCanvas* c = Box->Canvas();
  TPen saved;
  saved.Assign(c->Pen());
  // Over plain background the box's colour cancels out of the exclusive-or, so the frame appears
  // there in ActiveMarkColor.
  c->Pen()->SetColor(static_cast<TColor>(Box->Color() ^ ActiveMarkColor));
  c->Pen()->SetMode(pmXor);
  c->Pen()->SetWidth(3);
  c->Pen()->SetStyle(psSolid);
  const std::array<TPoint, 5> outline = RectToPolyline(GetEventMarkRect(index));
  c->Polyline(outline.data(), 4);
  if (mark->LinkedMark >= 0 && GetMark(mark->LinkedMark)) {
    const std::array<TPoint, 5> linked = RectToPolyline(GetEventMarkRect(mark->LinkedMark));
    c->Polyline(linked.data(), 4);
  }
  c->Pen()->Assign(&saved);
}

void TRefEventBar::SetActiveMark(int index)
{
  // A negative index passes this test and clears the selection.
  if (index >= GetMarksCount())
    return;
  PendingMark = index;
  if (SelectionBusy)
    return;
  SelectionBusy = true;
  try {
    bool canDraw = true;
    if (OnEventMarkSelected)
      OnEventMarkSelected(PendingMark, canDraw);
    if (ActiveMark >= 0) {
      XorSelectionForMark(ActiveMark);
      ActiveMark = -1;
    }
    // The handler may have asked for another mark or changed the list, so the pending index is
    // read and checked again here.
    if (canDraw && PendingMark >= 0 && PendingMark < GetMarksCount()) {
      ActiveMark = PendingMark;
      XorSelectionForMark(ActiveMark);
    }
  } catch (...) {
    // A failing handler must not leave every bar unable to select.
  }
  SelectionBusy = false;
}

void TRefEventBar::Paint()
{
  if (!Box || !Visible)
    return;
  for (int i = 0; i < GetMarksCount(); ++i)
    EventMarkPaint(i);
  // Counts on a freshly painted surface; over a frame still standing this would erase it.
  if (ActiveMark >= 0)
    XorSelectionForMark(ActiveMark);
}

bool TRefEventBar::DoMouseDown(TMouseButton, int X, int Y)
{
  if (!Visible || Y < ClientHeight() - Height)
    return false;
  // Where icons overlap, the earliest in the list takes the click.
  for (int i = 0; i < GetMarksCount(); ++i) {
    const TRect r = GetEventMarkRect(i);
    if (X >= r.Left && X <= r.Right && Y >= r.Top && Y <= r.Bottom) {
      SetActiveMark(i);
      return true;
    }
  }
  return false;
}
