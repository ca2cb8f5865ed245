/*
 * Lists a trace's filtered key events as alternating event and section rows and keeps the
 * selection in step with the open traces. The list box holds only empty strings; each row's texts
 * are worked out by RowTexts when it is drawn. Three numberings meet here: list items, shown
 * events (after the filter) and trace events. ItemToEvent and EventToItem convert between the
 * first two, the trace's EventFilter between the last two. After an edit the filter must be
 * updated before the rows are rebuilt, and the selection restored last, since rebuilding clears
 * it.
 */
#include "TfrmEventsTable.h"

#include <algorithm>
#include <cstdio>

#include "ColumnCaptions.h"
#include "EventEditing.h"
#include "Opentraces/TEventFilter.h"
#include "Opentraces/TRef.h"
#include "Vcl_util/LumivexGlobals.h"
#include "Vcl_util/TStringResource.h"
#include "ViewTexts.h"
#include "sor/SorDistance.h"
#include "sor/TLenUnit.h"
#include "sor/TSorBlockFixedParameters.h"
#include "sor/TSorBlockGeneralParameters.h"
#include "sor/TSorBlockKeyEvents.h"
#include "sor/TSorBlockZRVParameters.h"
#include "sor/TSorData.h"

namespace {

// The eleven texts and the caption format, in the order of FTexts.
constexpr int TextCount = 12;
// TextIds, TextDefaults and FTexts run in parallel: the same position means the same text in all
// three. A new text needs an entry in both tables, a higher TextCount and a larger FTexts in the
// header.
constexpr int TextIds[TextCount] = {27000, 27002, 27003, 27004, 27007, 27010, 27032, 27033, 27034, 27035, 27036, 27037};
const char16_t* const TextDefaults[TextCount] = {u"Event Table - [%s]", u"Splice loss",   u"Reflectance", u"OF loss",
                                                 u"Cumulative loss",    u"Loss",          u"Section",     u"Type",
                                                 u"Beginning of fiber", u"Fiber section", u"Reflective",  u"Distance"};

// The title bars' captions.
constexpr int SectionTitleIds[3] = {27032, 27004, 27007};
// The ids follow the order of the FEvent columns, as the three above follow FSection;
// PaintTitleBar pairs them by index.
constexpr int EventTitleIds[4] = {27033, 27037, 27010, 27003};

// The second character of the code decides. A code shorter than two characters is never an end.
bool IsEndCode(const TSorBlockKeyEvents1E& e)
{
  const char second = e.EC.Length() > 1 ? e.EC.c_str()[1] : '\0';
  return second == 'E' || second == 'D' || second == 'O';
}

// An empty code counts as '0', so such an event is treated as non-reflective throughout.
char FirstCode(const TSorBlockKeyEvents1E& e) { return e.EC.Length() > 0 ? e.EC.c_str()[0] : '0'; }

std::string LevelText(double db) { return ViewTexts::Level(db) + " " + ViewTexts::Unit().GetLevelUnitName(); }

// A first code of '0' has no reflectance and leaves the column blank; '2' puts ">" before the
// value. ER is in thousandths, so -45300 becomes -45.3.
std::string ReflectanceText(const TSorBlockKeyEvents1E& e)
{
  const char first = FirstCode(e);
  if (first == '0')
    return "";
  return (first == '2' ? ">" : "") + LevelText(e.ER / 1000.0);
}

// A temperature trace by its kind text: "TC", and neither "RL" nor "AS".
bool IsTemperatureKindText(const TSorData& d)
{
  if (!d.ZRVParameters)
    return false;
  const std::string kind = d.ZRVParameters->TYP.c_str();
  const auto has = [&kind](const char* part) { return kind.find(part) != std::string::npos; };
  return has("TC") && !has("RL") && !has("AS");
}

// A temperature that falls across an event reads as a loss: the sign of a
// non-reflective event's loss is inverted on a temperature trace.
int EventIcon(const TSorBlockKeyEvents1E& e, bool temperature)
{
  const char first = FirstCode(e);
  const char second = e.EC.Length() > 1 ? e.EC.c_str()[1] : '\0';
  // This test must come before IsEndCode, which also accepts 'O' and would give icon 5 or 6
  // instead.
  if (second == 'O')
    return 7;
  if (IsEndCode(e))
    return first == '0' ? 5 : 6;
  if (first != '0')
    return 0;
  // With EL at 200 the loss stays positive and gives icon 2; on a temperature trace it becomes
  // -200 and gives icon 1. Zero gives icon 2 on both.
  const double loss = (temperature ? -1 : 1) * e.EL;
  return loss < 0 ? 1 : 2;
}

}  // namespace

TfrmEventsTable::TfrmEventsTable(TComponent* AOwner, TOpenTraces& traces) : TFrame(AOwner), FTraces(traces)
{
  SetName(u"frmEventsTable");
  SetBounds(0, 0, 268, 336);
  SetHelpContext(1034);
  SectionTitleBar = new TPaintBox(this);
  SectionTitleBar->SetParent(this);
  SectionTitleBar->SetAlign(alTop);
  SectionTitleBar->SetHeight(24);
  SectionTitleBar->SetColor(clBtnFace);
  SectionTitleBar->OnPaint = [this](TObject*) { PaintTitleBar(SectionTitleBar, FSection, SectionTitleIds); };
  EventTitleBar = new TPaintBox(this);
  EventTitleBar->SetParent(this);
  EventTitleBar->SetAlign(alTop);
  // Controls aligned to the top stack by their Top value, so 24 keeps this bar below the section
  // bar.
  EventTitleBar->SetTop(24);
  EventTitleBar->SetHeight(24);
  EventTitleBar->SetColor(clBtnFace);
  EventTitleBar->Font()->SetHeight(-11);
  EventTitleBar->Font()->SetName(u"MS Sans Serif");
  EventTitleBar->OnPaint = [this](TObject*) { PaintTitleBar(EventTitleBar, FEvent, EventTitleIds); };
  EventsListBox = new TListBox(this);
  EventsListBox->SetParent(this);
  // The variable style is what makes the list ask OnMeasureItem for row heights; with a fixed
  // style that handler would not be called.
  EventsListBox->SetStyle(lbOwnerDrawVariable);
  EventsListBox->SetAlign(alClient);
  EventsListBox->SetBorderStyle(bsNone);
  EventsListBox->SetItemHeight(13);
  EventsListBox->OnDrawItem = [this](TWinControl* c, int i, TRect r, TOwnerDrawState s) {
    EventsListBoxDrawItem(c, i, r, s);
  };
  EventsListBox->OnMeasureItem = [this](TWinControl* c, int i, int& h) { EventsListBoxMeasureItem(c, i, h); };
  EventsListBox->OnMouseDown = [this](TObject* s, TMouseButton b, TShiftState sh, int x, int y) {
    EventsListBoxMouseDown(s, b, sh, x, y);
  };
  EventsListBox->OnClick = [this](TObject*) { PublishSelection(); };
  OnResize = [this](TObject* s) { FrameResize(s); };
  // The font is measured on a small bitmap's canvas, so the text heights do not depend on the list
  // box being ready to paint.
  TBitmap measure;
  measure.SetSize(1, 1);
  measure.Canvas()->Font()->Assign(EventsListBox->Font());
  FTitleHeight = FValueHeight = std::max(1, measure.Canvas()->TextHeight(u"W"));
  FLineGap = 3;
  LoadStrings();
  CalcColumns();
  if (Visible() != FTraces.TableShown())
    SetVisible(FTraces.TableShown());
  // Subscribing comes after the texts and columns are ready, because a notification can lead
  // straight to TraceShown, which uses them. A trace that is already shown is then taken up
  // explicitly.
  FTraces.Subscribe(this);
  if (FTraces.ShownTrace() != nullptr)
    TraceShown(FTraces.ShownTrace());
}

// Without this the open traces would go on notifying a destroyed table.
TfrmEventsTable::~TfrmEventsTable() { FTraces.Unsubscribe(this); }

// Passes on the shown event's index, or -1 without a selection. A section row counts as the event
// at its far end: items 3 and 4 both give event 2.
void TfrmEventsTable::PublishSelection()
{
  const int item = EventsListBox->ItemIndex();
  FTraces.SetSelectedRow(item < 0 ? -1 : ItemToEvent(item));
}

// An id that is not in TextIds gives an empty string.
UnicodeString TfrmEventsTable::Text(int id) const
{
  for (int i = 0; i < TextCount; ++i)
    if (TextIds[i] == id)
      return FTexts[i];
  return UnicodeString();
}

void TfrmEventsTable::LoadStrings()
{
  for (int i = 0; i < TextCount; ++i)
    FTexts[i] = StringResource != nullptr ? StringResource->GetString(TextIds[i]) : UnicodeString(TextDefaults[i]);
  SectionTitleBar->Invalidate();
  EventTitleBar->Invalidate();
  // The caption and rows of a trace shown take the new texts.
  if (FTrace != nullptr)
    TraceShown(FTrace);
  EventsListBox->Invalidate();
}

int TfrmEventsTable::ShownCount() const
{
  return FTrace != nullptr && FTrace->EventFilter ? FTrace->EventFilter->GetCount() : 0;
}

// Without a selection this answers 0, so SelectNextEvent then goes to event 1 if there is one, and
// SelectPrevEvent to event 0.
int TfrmEventsTable::CurrentShown()
{
  const int item = EventsListBox->ItemIndex();
  return item < 0 ? 0 : ItemToEvent(item);
}

void TfrmEventsTable::TraceShown(TRef* trace)
{
  // A temperature trace heads its columns otherwise.
  SectionTitleBar->Invalidate();
  EventTitleBar->Invalidate();
  if (trace == nullptr) {
    FTrace = nullptr;
    FData = nullptr;
    EventsListBox->Clear();
    PublishSelection();
    SetCaption(UnicodeString());
    return;
  }
  FTrace = trace;
  FData = trace->Data.get();
  // The selection is read before Rebuild clears the list. ItemToEvent turns -1 into 0, so
  // hadSelection is needed to tell no selection from the first event. A selected section row comes
  // back as its event's row.
  const int remembered = ItemToEvent(EventsListBox->ItemIndex());
  const bool hadSelection = EventsListBox->ItemIndex() >= 0;
  trace->EventFilter->Update();
  Rebuild();
  if (hadSelection && remembered < ShownCount())
    EventsListBox->SetItemIndex(EventToItem(remembered));
  PublishSelection();
  const AnsiString format(Text(27000));
  const AnsiString name(ExtractFileName(trace->FileName));
  char caption[512];
  std::snprintf(caption, sizeof(caption), "%s", format.c_str());
  const std::string f = format.c_str();
  const size_t at = f.find("%s");
  // The name is joined in by hand, so a percent sign in it is never read as a format. "Event Table
  // - [%s]" with a.sor gives "Event Table - [a.sor]"; a text without %s is shown unchanged.
  const std::string shown = at == std::string::npos ? f : f.substr(0, at) + name.c_str() + f.substr(at + 2);
  if (Caption() != AnsiString(shown.c_str()).ToUnicode())
    SetCaption(AnsiString(shown.c_str()).ToUnicode());
}

void TfrmEventsTable::Rebuild()
{
  if (FData == nullptr)
    return;
  const int n = ShownCount();
  TStrings* items = EventsListBox->Items();
  items->BeginUpdate();
  items->Clear();
  // There is a section row between each two events, so 4 events make 7 rows, 1 makes one row and 0
  // makes none.
  for (int i = 0; i < (n > 0 ? 2 * n - 1 : 0); ++i)
    items->Add(UnicodeString());
  items->EndUpdate();
  PublishSelection();
}

// Takes an index among the shown events. An index outside the list clears the selection and passes
// -1 to ChooseEvent, so the trace's window hears of that as well.
void TfrmEventsTable::SelectEvent(int shownIndex, bool markersMode)
{
  const int count = ShownCount();
  const int item = shownIndex >= 0 && shownIndex < count ? EventToItem(shownIndex) : -1;
  if (EventsListBox->ItemIndex() != item)
    EventsListBox->SetItemIndex(item);
  PublishSelection();
  if (FTrace == nullptr)
    return;
  const int traceIndex = shownIndex >= 0 && shownIndex < count ? FTrace->EventFilter->GetEventIndex(shownIndex) : -1;
  FTraces.ChooseEvent(traceIndex, markersMode);
}

// Without a handler the answer is false.
bool TfrmEventsTable::AskMarkersMode()
{
  bool mode = false;
  if (OnGetEventMarkersMode)
    OnGetEventMarkersMode(mode);
  return mode;
}

void TfrmEventsTable::SelectTraceEvent(int traceIndex)
{
  const bool mode = AskMarkersMode();
  const int shown = FTrace != nullptr && traceIndex >= 0 ? FTrace->EventFilter->GetShownIndex(traceIndex) : -1;
  SelectEvent(shown, mode);
}

// The list's selection is published first, so that the open traces answer for the row selected now
// and not for an earlier one.
int TfrmEventsTable::GetSelectedTraceEvent()
{
  PublishSelection();
  return FTraces.SelectedEvent();
}

// At the first event the same event is chosen again, so ChooseEvent still runs with the given
// mode. SelectNextEvent does the same at the last.
void TfrmEventsTable::SelectPrevEvent(bool markersMode)
{
  const int e = CurrentShown();
  SelectEvent(e > 0 ? e - 1 : e, markersMode);
}

void TfrmEventsTable::SelectNextEvent(bool markersMode)
{
  const int e = CurrentShown();
  SelectEvent(e < ShownCount() - 1 ? e + 1 : e, markersMode);
}

void TfrmEventsTable::SelectCurrentEvent(bool markersMode) { SelectEvent(CurrentShown(), markersMode); }

void TfrmEventsTable::ReloadEvents()
{
  if (FTrace == nullptr)
    return;
  // The selection is kept as a trace index, taken while the old filter still matches the rows.
  // Updating the filter can renumber the shown events, so a row number would not survive it.
  const int traceEvent = GetSelectedTraceEvent();
  FTrace->EventFilter->Update();
  FTraces.EventsEdited();
  Rebuild();
  SelectTraceEvent(traceEvent);
}

void TfrmEventsTable::EventDel(TObject*)
{
  if (FTrace == nullptr || EventsListBox->ItemIndex() < 0)
    return;
  // With a section row selected, the event at the section's far end is the one to delete. The
  // first shown event and end events are refused.
  const int e = ItemToEvent(EventsListBox->ItemIndex());
  if (e >= ShownCount() || e <= 0)
    return;
  const TSorBlockKeyEvents1E* event = FTrace->EventFilter->GetEvent(e);
  if (event == nullptr || IsEndCode(*event))
    return;
  // The index is translated before the deletion and used again afterwards: the following event
  // moves into the freed place and so becomes the selected one.
  const int t = FTrace->EventFilter->GetEventIndex(e);
  DeleteEvent(FData, t, true);
  FTrace->EventFilter->Update();
  Rebuild();
  NotifyModified();
  SelectTraceEvent(t);
}

void TfrmEventsTable::NotifyModified() { FTraces.EventsEdited(); }

void TfrmEventsTable::CalcColumns()
{
  TCanvas* c = EventsListBox->Canvas();
  TBitmap measure;
  measure.SetSize(1, 1);
  measure.Canvas()->Font()->Assign(EventsListBox->Font());
  c = measure.Canvas();
  TLenUnit& unit = ViewTexts::Unit();
  const auto width = [c](const std::string& s) { return c->TextWidth(AnsiString(s.c_str()).ToUnicode()); };
  const int W = EventsListBox->ClientWidth();
  const int D = width(std::string("-000.00000 ") + unit.GetCurrentName());
  const int A = width(std::string("-00.000 ") + "dB" + "/" + "km");
  const int B = width(std::string("-00.000 ") + unit.GetLevelUnitName());
  // Columns share the width but never fall below their widest sample text. With W 350, D 90, A 80
  // and B 70, Ls is 100, so the section columns are 50+100, 150+100 and 250+90, ending 10 pixels
  // before the edge.
  const int Ls = std::max(D, (W - 50) / 3);
  FSection[0] = {50, Ls};
  const int La = std::max(Ls, A);
  FSection[1] = {50 + Ls, La};
  const int Lc = 50 + Ls + La;
  FSection[2] = {Lc, (W - Lc > B ? W - Lc : B) - 10};
  const int Wt = c->TextWidth(Text(27033));
  FEvent[0] = {5, Wt};
  // With the same widths and a Wt of 25, q is 80 and the value columns are 50+90, 140+80 and
  // 220+120. The last one ends at 340, just like the last section column.
  const int q = (W - Wt - 5) / 4;
  const int Pw = std::max(D, q);
  FEvent[1] = {5 + Wt + 20, Pw};
  const int Lw = std::max(B, q);
  FEvent[2] = {FEvent[1].Left + Pw, Lw};
  const int Lr = FEvent[2].Left + Lw;
  FEvent[3] = {Lr, (W - Lr > B ? W - Lr : B) - 10};
  // Two text lines, the gap between them and 8 pixels of margin: 13 + 3 + 13 + 8 = 37.
  FRowHeight = FTitleHeight + FLineGap + FValueHeight + 8;
}

void TfrmEventsTable::FrameResize(TObject*)
{
  CalcColumns();
  SectionTitleBar->Invalidate();
  EventTitleBar->Invalidate();
}

void TfrmEventsTable::EventsListBoxMeasureItem(TWinControl*, int, int& Height)
{
  CalcColumns();
  Height = FRowHeight;
}

// Takes a trace index, not a shown one. The offset UO is subtracted from the event's time before
// the conversion, so distances count from there.
double TfrmEventsTable::EventKm(int traceEvent) const
{
  const TSorBlockKeyEvents1E* e = FData->KeyEvents->Events.At(traceEvent);
  if (e == nullptr)
    return 0;
  return SorDistance::KmOfTimeLightAfter(e->EPT - FData->GeneralParameters->UO,
                                         SorDistance::GroupIndex(FData->FixedParameters->GI));
}

bool TfrmEventsTable::RowTexts(int item, TEventRowTexts& row)
{
  if (FData == nullptr || !FData->KeyEvents || item < 0 || item >= EventsListBox->Items()->Count())
    return false;
  // A row painted while its trace goes has nothing to show.
  if (FTrace == nullptr || !FTrace->EventFilter)
    return false;
  const TEventFilter& filter = *FTrace->EventFilter;
  const int shown = ItemToEvent(item);
  const TSorBlockKeyEvents1E* event = filter.GetEvent(shown);
  if (event == nullptr)
    return false;
  // From here r numbers the event in the trace's own list, while shown numbers it among the
  // filtered rows.
  const int r = filter.GetEventIndex(shown);
  row = TEventRowTexts();
  if (item == 0) {
    row.Kind = TEventRowTexts::Start;
    row.Icon = 10;
    row.LabelId = 27034;
    row.Values[0] = ViewTexts::DistanceWithUnit(EventKm(r));
    // Equal ML0 and ML1 mean there is no section before the first event to measure a loss from, so
    // the column stays blank.
    FStartLoss = event->ML0 != event->ML1 ? event->EL / 1000.0 : 0;
    row.Values[1] = event->ML0 != event->ML1 ? LevelText(FStartLoss) : "";
    row.Values[2] = ReflectanceText(*event);
    return true;
  }
  if (item % 2 == 1) {
    row.Kind = TEventRowTexts::Section;
    row.Icon = 11;
    row.LabelId = 27035;
    row.Number = std::to_string(shown) + ".";
    // The length runs from the preceding event in the trace's list, which need not be one of the
    // shown rows.
    row.Values[0] = ViewTexts::DistanceWithUnit(EventKm(r) - EventKm(r - 1));
    const double aci = event->ACI / 1000.0;
    // A star marks a section whose attenuation exceeds the limit: ACI 350 against CT 300 compares
    // 0.35 with 0.3 and gets one. Without the parameters, 1e9 serves as a limit too high to reach.
    const double ct = FData->ZRVParameters ? FData->ZRVParameters->CT / 1000.0 : 1e9;
    row.Values[1] = (ct < aci ? "*" : "") + ViewTexts::Level(aci) + " dB/km";
    // The start loss of the trace's first event, whatever the list shows.
    const TSorBlockKeyEvents1E* first = FData->KeyEvents->Events.At(0);
    double cumulative = first != nullptr && first->ML0 != first->ML1 ? first->EL / 1000.0 : 0;
    // Adds the sections up to event r and the losses of the events before it, but not the loss of
    // r itself. A start loss of 0.1, 10 km at ACI 200, an event with EL 50 and 5 km at ACI 200
    // give 0.1 + 2 + 0.05 + 1 = 3.15.
    for (int i = 1; i <= r; ++i) {
      const TSorBlockKeyEvents1E* e = FData->KeyEvents->Events.At(i);
      cumulative += (EventKm(i) - EventKm(i - 1)) * e->ACI / 1000.0;
      if (i < r)
        cumulative += e->EL / 1000.0;
    }
    row.Values[2] = LevelText(cumulative);
    return true;
  }
  row.Kind = TEventRowTexts::Event;
  row.Icon = EventIcon(*event, IsTemperatureKindText(*FData));
  row.LabelId = FirstCode(*event) == '0' ? 27002 : 27036;
  row.Values[0] = ViewTexts::DistanceWithUnit(EventKm(r));
  row.Values[1] = LevelText(event->EL / 1000.0);
  row.Values[2] = ReflectanceText(*event);
  return true;
}

void TfrmEventsTable::EventsListBoxDrawItem(TWinControl*, int Index, TRect Rect, TOwnerDrawState State)
{
  CalcColumns();
  TCanvas* c = EventsListBox->Canvas();
  TEventRowTexts row;
  const bool known = RowTexts(Index, row);
  const TColor listColor = EventsListBox->Color();
  TColor brush = listColor;
  if (Index % 2 == 1)
    brush = static_cast<TColor>(RGB(229, 229, 229));
  // Tested after the grey of the section rows, so the selection colour wins on both kinds of row.
  if (State.Contains(odSelected))
    brush = static_cast<TColor>(RGB(255, 200, 100));
  c->Brush()->SetColor(brush);
  c->FillRect(Rect);
  // The background is already filled, so a row without data shows as an empty band and not as
  // leftover pixels.
  if (!known)
    return;
  const int H = Rect.Bottom - Rect.Top;
  // Centres the two text lines as a block: in a row 37 pixels high with 13-pixel lines, y1 lies 4
  // and y2 20 pixels below the top.
  const int y1 = Rect.Top + (H - FTitleHeight - FLineGap - FValueHeight) / 2;
  const int y2 = y1 + FTitleHeight + FLineGap;
  // The canvas is shared by the rows, so the font is saved here and restored after the bold label
  // and the grey values; otherwise they would carry over into the next row.
  TFont saved;
  saved.Assign(c->Font());
  c->Brush()->SetStyle(bsClear);
  const int iconH = FImages != nullptr ? FImages->Height() : 16;
  // FEvent + 1 skips the type column, which holds the icon, so that the three values match columns
  // 0 to 2 in both kinds of row.
  const TColumn* columns = row.Kind == TEventRowTexts::Section ? FSection : FEvent + 1;
  int labelX = Rect.Left + FEvent[1].Left;
  if (row.Kind == TEventRowTexts::Section) {
    const UnicodeString number = AnsiString(row.Number.c_str()).ToUnicode();
    c->TextOut(Rect.Left + 5 + (16 - c->TextWidth(number)) / 2, Rect.Top + (H - FTitleHeight) / 2, number);
    const int iconX = Rect.Left + FSection[0].Left;
    if (FImages != nullptr)
      FImages->Draw(c, iconX, y1 + (FTitleHeight - iconH) / 2, row.Icon);
    labelX = iconX + (FImages != nullptr ? FImages->Width() : 16) + 5;
  } else if (FImages != nullptr) {
    FImages->Draw(c, Rect.Left + 5, Rect.Top + (H - iconH) / 2, row.Icon);
  }
  if (row.Kind == TEventRowTexts::Start) {
    TFontStyles bold;
    bold << fsBold;
    c->Font()->SetStyle(bold);
  }
  c->TextOut(labelX, y1, Text(row.LabelId));
  c->Font()->Assign(&saved);
  c->Font()->SetColor(static_cast<TColor>(RGB(153, 153, 153)));
  for (int i = 0; i < 3; ++i) {
    const UnicodeString value = AnsiString(row.Values[i].c_str()).ToUnicode();
    if (value.IsEmpty())
      continue;
    // Values are right-aligned to the same column edges as the captions in the title bars, so the
    // two line up.
    const int right = Rect.Left + columns[i].Left + columns[i].Width;
    c->TextOut(right - c->TextWidth(value), y2, value);
  }
  c->Font()->Assign(&saved);
  c->Brush()->SetStyle(bsSolid);
  if (State.Contains(odFocused)) {
    c->Brush()->SetColor(listColor);
    c->DrawFocusRect(Rect);
  }
}

void TfrmEventsTable::PaintTitleBar(TPaintBox* bar, const TColumn* columns, const int* ids)
{
  const int w = bar->Width(), h = bar->Height();
  if (w <= 0 || h <= 0)
    return;
  // The bar is composed on a bitmap and copied in one step, which avoids flicker while the lines
  // and captions are drawn.
  TBitmap off;
  off.SetSize(w, h);
  TCanvas* c = off.Canvas();
  // A light bar that darkens towards its foot.
  for (int y = 0; y < h; ++y) {
    // In a bar 24 pixels high the shade falls from 250 in the top line to 212 in the last.
    const int shade = 250 - y * 40 / std::max(1, h);
    c->Pen()->SetColor(static_cast<TColor>(RGB(shade - 10, shade - 4, shade)));
    c->MoveTo(0, y);
    c->LineTo(w, y);
  }
  c->Brush()->SetStyle(bsClear);
  c->Font()->Assign(bar->Font());
  c->Font()->SetColor(static_cast<TColor>(RGB(0, 20, 110)));
  // The count must match the length of both arrays passed in, which arrive as bare pointers.
  const int count = bar == SectionTitleBar ? 3 : 4;
  // columns points into the table's own FSection or FEvent, so the widths recalculated here are
  // the ones read below.
  CalcColumns();
  std::vector<TCaptionColumn> placing;
  std::vector<UnicodeString> texts;
  for (int i = 0; i < count; ++i) {
    placing.push_back({columns[i].Left, columns[i].Width});
    texts.push_back(Text(ids[i]));
  }
  for (const TColumnCaption& caption :
       PlaceColumnCaptions(placing, texts, [c](const UnicodeString& t) { return c->TextWidth(t); }))
    c->TextOut(caption.Left, (h - c->TextHeight(caption.Text)) / 2, caption.Text);
  bar->Canvas()->Draw(0, 0, &off);
}

// Works from the list's selection, not from the mouse position. ChooseEvent is called on every
// press, so clicking the row already selected chooses its event again.
void TfrmEventsTable::EventsListBoxMouseDown(TObject*, TMouseButton, TShiftState, int, int)
{
  PublishSelection();
  const int traceIndex = GetSelectedTraceEvent();
  const bool mode = AskMarkersMode();
  FTraces.ChooseEvent(traceIndex, mode);
}
