/*
 * Builds the warning panel in code, shows what its setters are given and lets the user move or
 * close it. The setters write their captions at once, and the three for the nearest event share
 * one label. RouteMouse ties the body's controls to one pair of mouse handlers, which remember the
 * press and move the whole frame on release. Closing only hides the frame and calls OnClose;
 * OnFreed reports its destruction to whoever still holds a pointer to it.
 */
#include "TTemperatureExcessFrame.h"

#include <cmath>

#include "ThermoControls.h"
#include "vcl/AnsiString.h"
#include "vcl/Format.h"
#include "vcl/TScreen.h"
#include "win/gdi.h"
#include "win/user.h"

using namespace vcl;

namespace {

constexpr int DesignWidth = 427, DesignHeight = 379;
constexpr TColor InfoColour = static_cast<TColor>(0x00A8F0FF);  // RGB(255, 240, 168)
constexpr int CornerEllipse = 15;

struct GridColumn {
  const char16_t* heading;  // over the column; "\n" splits the two lines
  int width;
};
// One entry for each grid column: the widths serve both the heading labels and the grid, which
// keeps them in line. The constructor and SetExcessList count five columns by number, so a new
// entry has to be followed up there.
constexpr GridColumn GridColumns[] = {
    {u"Начало участка", 63},  {u"Расстояние,\nкм", 84},  {u"Конец участка", 64},
    {u"Расстояние,\nкм", 84}, {u"Температура,\n°C", 86},
};

UnicodeString Fmt(const char16_t* f, double v) { return UnicodeString().sprintf(f, v); }

// The name is ANSI text and goes through AnsiString to become Unicode. An event without a name is
// shown by its number, as "№3".
UnicodeString EventCell(const std::string& name, int number)
{
  if (name.empty())
    return UnicodeString().sprintf(u"№%d", number);
  return UnicodeString(AnsiString(name.c_str()));
}

void SetHeaderFont(TLabel* l)
{
  l->Font()->SetName(u"Tahoma");
  l->Font()->SetHeight(-16);
  l->Font()->SetStyle(TFontStyles() << fsBold);
  l->Font()->SetColor(clRed);
}

}  // namespace

TTemperatureExcessFrame::TTemperatureExcessFrame(TComponent* owner) : TFrame(owner)
{
  SetBounds(0, 0, DesignWidth, DesignHeight);
  Font()->SetName(u"Tahoma");

  Client = PlaceControl<TPanel>(this, this, 0, 0, DesignWidth, DesignHeight);
  Client->SetAlign(alClient);
  Client->SetBevelOuter(bvNone);
  Client->SetBorderStyle(bsSingle);
  Client->SetBorderWidth(1);
  Client->OnClick = [](TObject*) {};  // ClientClick: nothing

  Panel1 = PlaceControl<TPanel>(this, Client, 8, 6, 407, 44);
  Panel1->SetBevelOuter(bvNone);
  imgWarning = PlaceControl<TImage>(this, Panel1, 4, 6, 32, 32);
  DrawSystemIcon(imgWarning, IDI_WARNING);
  lblCaption = PlaceLabel(this, Panel1, 44, 12, u"Превышен порог температуры");
  SetHeaderFont(lblCaption);
  lblThTempValue = PlaceLabel(this, Panel1, 312, 12, u"");
  SetHeaderFont(lblThTempValue);

  InfoPanel = PlaceControl<TPanel>(this, Client, 8, 54, 407, 96);
  InfoPanel->SetBevelOuter(bvNone);
  InfoPanel->SetColor(InfoColour);
  // Captions and value labels are paired by position, so both arrays must keep the same order. The
  // rows stand 19 pixels apart, at 12, 31, 50 and 69.
  const char16_t* captions[] = {u"Максимальная температура:", u"Растояние:", u"Ближайшая муфта:", u"Заданы пороги:"};
  TLabel** values[] = {&lblMaxTempValue, &lblDistanceValue, &lblNearestEventDistValue, &lblEnabledThresholdsValues};
  for (int i = 0; i < 4; ++i) {
    TLabel* c = PlaceLabel(this, InfoPanel, 12, 12 + 19 * i, captions[i]);
    RouteMouse(c);
    *values[i] = PlaceLabel(this, InfoPanel, 170, 12 + 19 * i, u"");
    RouteMouse(*values[i]);
  }
  lblMaxTempValue->Font()->SetStyle(TFontStyles() << fsBold);

  Panel3 = PlaceControl<TPanel>(this, Client, 8, 156, 407, 172);
  Panel3->SetBevelOuter(bvNone);
  int x = 4;
  for (const GridColumn& col : GridColumns) {
    auto* h = PlaceControl<TLabel>(this, Panel3, x, 2, col.width, 28);
    h->SetAutoSize(false);
    h->SetWordWrap(true);
    h->SetAlignment(taCenter);
    h->SetCaption(col.heading);
    RouteMouse(h);
    // The extra pixel stands for the grid line between columns, so the headings start at 4, 68,
    // 153, 218 and 303.
    x += col.width + 1;
  }
  grdEvents = PlaceControl<TStringGrid>(this, Panel3, 4, 32, 390, 136);
  // The headings are labels above the grid, so row 0 already holds data and no row is fixed.
  grdEvents->SetFixedRows(0);
  grdEvents->SetFixedCols(0);
  grdEvents->SetColCount(5);
  grdEvents->SetRowCount(1);
  grdEvents->SetDefaultRowHeight(16);
  for (int c = 0; c < 5; ++c)
    grdEvents->SetColWidths(c, GridColumns[c].width);
  grdEvents->SetOptions(TGridOptions() << goFixedVertLine << goFixedHorzLine << goVertLine << goHorzLine
                                       << goRowSelect);

  btnOK = PlaceControl<TButton>(this, Client, 176, 338, 75, 25);
  btnOK->SetCaption(u"OK");
  btnOK->OnClick = [this](TObject* s) { btnOKClick(s); };

  // A mouse event goes to the control under the pointer, not to its parent, so each part of the
  // body needs the handlers itself. The grid and the OK button are left out and keep their own
  // mouse behaviour.
  for (TControl* c :
       {static_cast<TControl*>(Client), static_cast<TControl*>(Panel1), static_cast<TControl*>(imgWarning),
        static_cast<TControl*>(lblCaption), static_cast<TControl*>(lblThTempValue), static_cast<TControl*>(InfoPanel),
        static_cast<TControl*>(Panel3)})
    RouteMouse(c);
}

// Runs whoever frees the frame. A controller that deletes the panel itself clears OnFreed first.
TTemperatureExcessFrame::~TTemperatureExcessFrame()
{
  if (OnFreed)
    OnFreed();
}

void TTemperatureExcessFrame::RouteMouse(TControl* c)
{
  c->OnMouseDown = [this](TObject* s, TMouseButton b, TShiftState sh, int x, int y) {
    ClientMouseDown(s, b, sh, x, y);
  };
  c->OnMouseUp = [this](TObject* s, TMouseButton b, TShiftState sh, int x, int y) { ClientMouseUp(s, b, sh, x, y); };
}

void TTemperatureExcessFrame::SetExcessList(const std::vector<TTemperatureExcessInfo>& list)
{
  // An empty list still leaves one row, which the loop below blanks so that no former section
  // stays visible.
  grdEvents->SetRowCount(list.empty() ? 1 : static_cast<int>(list.size()));
  for (int c = 0; c < 5; ++c)
    grdEvents->SetCells(c, 0, u"");
  for (size_t r = 0; r < list.size(); ++r) {
    const TTemperatureExcessInfo& e = list[r];
    const int row = static_cast<int>(r);
    grdEvents->SetCells(0, row, EventCell(e.beginName, e.beginIndex));
    // Shown without a sign, as the column already tells which event is meant: an end distance of
    // -0.8 appears as 0.8000.
    grdEvents->SetCells(1, row, Fmt(u"%.4f км", std::fabs(e.beginDistance)));
    grdEvents->SetCells(2, row, EventCell(e.endName, e.endIndex));
    grdEvents->SetCells(3, row, Fmt(u"%.4f км", std::fabs(e.endDistance)));
    grdEvents->SetCells(4, row, Fmt(u"%.1f", e.maxTemperature));
  }
  // Done here and not in the constructor, where the frame has no parent yet and the panel's window
  // cannot be relied on.
  RoundInfoPanel();
}

void TTemperatureExcessFrame::RoundInfoPanel()
{
  // The window system owns a region once it is the window's shape.
  HRGN r = CreateRoundRectRgn(0, 0, InfoPanel->Width(), InfoPanel->Height(), CornerEllipse, CornerEllipse);
  // Zero means that the window did not take the region, so it is still ours to delete; after a
  // success it must not be touched.
  if (SetWindowRgn(InfoPanel->Handle(), r, TRUE) == 0)
    DeleteObject(r);
}

void TTemperatureExcessFrame::SetMaxTemperature(double t)
{
  maxTemperature = t;
  lblMaxTempValue->SetCaption(Fmt(u"%.1f °C", t));
}

void TTemperatureExcessFrame::SetDistance(double km)
{
  distance = km;
  lblDistanceValue->SetCaption(Fmt(u"%.4f км", km));
}

void TTemperatureExcessFrame::SetThresholdTemperature(double t)
{
  thresholdTemperature = t;
  lblThTempValue->SetCaption(Fmt(u"%.1f °C", t));
}

void TTemperatureExcessFrame::SetNearestEventNumber(int number)
{
  nearestNumber = number;
  UpdateNearestEventText();
}

void TTemperatureExcessFrame::SetNearestEventDistance(double km)
{
  nearestDistance = km;
  UpdateNearestEventText();
}

void TTemperatureExcessFrame::SetNearestEventName(const UnicodeString& name)
{
  // An event named by blanks only (the file's empty comment) is known by its number.
  nearestName = name.Trim();
  UpdateNearestEventText();
}

// Called by each of the three nearest-event setters, so the text is complete only after the last
// of them. Number 4 without a name and a distance of -0.8 give "№ 4; -0.8000 км"; zero gets a
// plus.
void TTemperatureExcessFrame::UpdateNearestEventText()
{
  const char16_t* sign = nearestDistance >= 0 ? u"+" : u"-";
  UnicodeString text;
  if (nearestName.IsEmpty())
    text.sprintf(u"№ %d; %s%.4f км", nearestNumber, UnicodeString(sign), std::fabs(nearestDistance));
  else
    text.sprintf(u"\"%s\"; %s%.4f км", nearestName, UnicodeString(sign), std::fabs(nearestDistance));
  lblNearestEventDistValue->SetCaption(text);
}

void TTemperatureExcessFrame::SetEnabledThresholds(const std::vector<double>& thresholds)
{
  // Thresholds of 40 and 50 give "40.0 °C,    50.0 °C"; an empty list clears the label.
  UnicodeString text;
  for (size_t i = 0; i < thresholds.size(); ++i) {
    if (i > 0)
      text += u",    ";
    text += Fmt(u"%.1f °C", thresholds[i]);
  }
  lblEnabledThresholdsValues->SetCaption(text);
}

void TTemperatureExcessFrame::btnOKClick(TObject*)
{
  // Hidden first, so the handler finds the panel already closed and only has to end the alarm.
  SetVisible(false);
  if (OnClose)
    OnClose(this);
}

void TTemperatureExcessFrame::ClientMouseDown(TObject*, TMouseButton, TShiftState, int x, int y)
{
  dragging = true;
  // The position is relative to the control that was pressed. The frame stays put until the
  // release, so the same control measures both ends of the drag.
  pressX = x;
  pressY = y;
  Screen->SetCursor(crSizeAll);
}

void TTemperatureExcessFrame::ClientMouseUp(TObject*, TMouseButton, TShiftState, int x, int y)
{
  // A release without a press before it moves nothing.
  if (dragging) {
    // Hidden during the move, so the step between the new left and the new top is not seen.
    SetVisible(false);
    try {
      // Pressed at x = 10 and released at x = 60, a frame at 100 moves to 150.
      SetLeft(Left() + x - pressX);
      SetTop(Top() + y - pressY);
    } catch (...) {
      // A refused Left leaves Top alone.
    }
    // Reached after a refused move as well, because the exception ends above; otherwise the panel
    // would stay hidden and the drag cursor would remain.
    SetVisible(true);
  }
  dragging = false;
  Screen->SetCursor(crDefault);
}
