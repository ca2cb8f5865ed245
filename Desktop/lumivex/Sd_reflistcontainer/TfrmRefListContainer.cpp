/*
 * Shows a list of traces with a small overview drawing of the current one above it. SetRefList and
 * SetRefBox hand in the trace list and the view box, which the frame uses but does not delete; the
 * overview is drawn only when both are set and the list is not empty. List rows are painted by the
 * frame itself, with a colour swatch and a mark for the current trace. Choosing a row is passed on
 * through OnRefSelect, and dragging in the overview moves the centre of the view box that
 * OnGetRefBox returns.
 */
#include "TfrmRefListContainer.h"

#include "Opentraces/TRef.h"
#include "Opentraces/TRefList.h"
#include "Opentraces/TTraceFiles.h"
#include "Refbox/TRefBox.h"
#include "Refoview/TRefOverview.h"

namespace {

// The menu owns the item and frees it. A caption of "-" makes a separator line.
TMenuItem* AddItem(TPopupMenu* menu, const UnicodeString& name, const UnicodeString& caption)
{
  auto* item = new TMenuItem(menu);
  item->SetName(name);
  item->SetCaption(caption);
  menu->Items()->Add(item);
  return item;
}

// Stores a colour in the object slot of a list item. The pointer is only a number in disguise and
// must never be dereferenced or deleted; ObjectColour turns it back.
TObject* ColourObject(TColor colour) { return reinterpret_cast<TObject*>(static_cast<intptr_t>(colour)); }

TColor ObjectColour(TObject* object) { return static_cast<TColor>(reinterpret_cast<intptr_t>(object)); }

}  // namespace

TfrmRefListContainer::TfrmRefListContainer(TComponent* AOwner)
    : TFrame(AOwner), overview_(std::make_unique<TRefOverview>())
{
  SetBounds(0, 0, 320, 240);
  panLeftDown = new TPanel(this);
  panLeftDown->SetParent(this);
  panLeftDown->SetAlign(alClient);
  panLeftDown->SetBevelOuter(bvNone);
  panLeftDown->SetCaption(u"");

  panOverview = new TPanel(this);
  panOverview->SetParent(panLeftDown);
  panOverview->SetAlign(alTop);
  panOverview->SetHeight(124);
  panOverview->SetBevelInner(bvLowered);
  panOverview->SetColor(clWindow);
  panOverview->SetCaption(u"");
  OverviewBox = new TPaintBox(this);
  OverviewBox->SetParent(panOverview);
  OverviewBox->SetAlign(alClient);

  Splitter1 = new TSplitter(this);
  Splitter1->SetParent(panLeftDown);
  Splitter1->SetAlign(alTop);
  Splitter1->SetHeight(3);
  // Controls aligned to the top are stacked by their Top value. The panel ends at 124, so 125 and
  // then 130 put the splitter below it and the caption below the splitter.
  Splitter1->SetTop(125);
  Splitter1->SetCursor(crVSplit);

  lblRefListCaption = new TStaticText(this);
  lblRefListCaption->SetParent(panLeftDown);
  lblRefListCaption->SetAlign(alTop);
  lblRefListCaption->SetTop(130);
  lblRefListCaption->SetAlignment(taCenter);
  lblRefListCaption->SetBorderStyle(sbsSunken);
  lblRefListCaption->SetAutoSize(false);

  lbxRefList = new TListBox(this);
  lbxRefList->SetParent(panLeftDown);
  lbxRefList->SetAlign(alClient);
  // With this style the list box paints no rows itself, so the OnDrawItem handler below is
  // required.
  lbxRefList->SetStyle(lbOwnerDrawFixed);

  RefListMenu = new TPopupMenu(this);
  mnShowHideRef = AddItem(RefListMenu, u"mnShowHideRef", u"Hide");
  mnDeleteRef = AddItem(RefListMenu, u"mnDeleteRef", u"Delete");
  mnSeparateEmbData = AddItem(RefListMenu, u"mnSeparateEmbData", u"Separate embedded traces");
  mnDeleteEmbData = AddItem(RefListMenu, u"mnDeleteEmbData", u"Delete embedded traces");
  AddItem(RefListMenu, u"mnSeparator", u"-");
  mnRefProperties = AddItem(RefListMenu, u"mnRefProperties", u"Properties");

  lbxRefList->OnDrawItem = [this](TWinControl* c, int i, TRect r, TOwnerDrawState s) {
    lbxRefListDrawItem(c, i, r, s);
  };
  lbxRefList->OnDblClick = [this](TObject* s) { lbxRefListDblClick(s); };
  lbxRefList->OnKeyPress = [this](TObject* s, char16_t& k) { lbxRefListKeyPress(s, k); };
  lbxRefList->OnMouseDown = [this](TObject* s, TMouseButton b, TShiftState sh, int x, int y) {
    lbxRefListMouseDown(s, b, sh, x, y);
  };
  OverviewBox->OnMouseDown = [this](TObject* s, TMouseButton b, TShiftState sh, int x, int y) {
    OverviewBoxMouseDown(s, b, sh, x, y);
  };
  OverviewBox->OnMouseMove = [this](TObject* s, TShiftState sh, int x, int y) { OverviewBoxMouseMove(s, sh, x, y); };
  OverviewBox->OnMouseUp = [this](TObject* s, TMouseButton b, TShiftState sh, int x, int y) {
    OverviewBoxMouseUp(s, b, sh, x, y);
  };
  OverviewBox->OnPaint = [this](TObject* s) { OverviewBoxPaint(s); };
  panOverview->OnResize = [this](TObject* s) { panOverviewResize(s); };

  // No menu until a right click hits a row; lbxRefListMouseDown attaches and detaches it.
  lbxRefList->SetPopupMenu(nullptr);
  overview_->Init(OverviewBox->Canvas(), OverviewBox->ClientRect());
}

// Defined here, where TRefOverview is a complete type, because destroying overview_ needs its
// destructor.
TfrmRefListContainer::~TfrmRefListContainer() = default;

// Names and colours are copied into the list box, so later changes to a trace show only after
// another call. The observer is told last, when the frame already holds the new state. A null list
// empties the box.
void TfrmRefListContainer::SetRefList(TRefList* list)
{
  refList_ = list;
  lbxRefList->Tag = list != nullptr ? list->CurrentIndex : 0;
  lbxRefList->Clear();
  if (list != nullptr)
    for (int i = 0; i < list->Count(); ++i)
      lbxRefList->Items()->AddObject(ExtractFileName(list->Items(i)->FileName), ColourObject(list->Items(i)->Color));
  DrawOverview();
  lbxRefList->Invalidate();
  if (observer_ != nullptr)
    observer_->RefListChanged(list);
}

// Does not redraw: the new box shows up in the overview with the next paint, Refresh or
// SetRefList.
void TfrmRefListContainer::SetRefBox(TRefBox* box)
{
  refBox_ = box;
  if (observer_ != nullptr)
    observer_->RefBoxChanged(box);
}

// Both pointers are dropped before the observer is told, so a callback finds the frame already
// empty. The list and the box themselves are not deleted.
void TfrmRefListContainer::Clear()
{
  lbxRefList->Clear();
  refList_ = nullptr;
  refBox_ = nullptr;
  if (observer_ != nullptr) {
    observer_->RefListChanged(nullptr);
    observer_->RefBoxChanged(nullptr);
  }
  OverviewBox->Invalidate();
}

// Makes the selected row the current trace. Tag holds the row that gets the "^" mark, so it must
// follow CurrentIndex, and the repaint moves the mark.
void TfrmRefListContainer::SelectRef(bool redraw)
{
  const int selected = lbxRefList->ItemIndex();
  if (selected < 0 || refList_ == nullptr)
    return;
  refList_->CurrentIndex = selected;
  lbxRefList->Tag = selected;
  lbxRefList->Invalidate();
  if (redraw)
    DrawRefAndMarkers();
}

// Ignores an index outside the list. Passes this to OnRefSelect, while a double click or the space
// key passes null, so a handler can tell the two apart.
void TfrmRefListContainer::SetItemIndex(int index)
{
  if (index < 0 || index >= lbxRefList->Count())
    return;
  lbxRefList->SetItemIndex(index);
  if (OnRefSelect)
    OnRefSelect(this);
}

int TfrmRefListContainer::GetItemIndex() { return lbxRefList->ItemIndex(); }

void TfrmRefListContainer::SelectPrevious()
{
  const int index = lbxRefList->ItemIndex();
  if (index > 0)
    lbxRefList->SetItemIndex(index - 1);
}

// With nothing selected the index is -1, so the first row is taken. Like SelectPrevious, this
// moves the selection without calling OnRefSelect.
void TfrmRefListContainer::SelectNext()
{
  const int index = lbxRefList->ItemIndex();
  if (index + 1 < lbxRefList->Count())
    lbxRefList->SetItemIndex(index + 1);
}

void TfrmRefListContainer::Refresh() { DrawOverview(); }

void TfrmRefListContainer::DrawMarkerLines()
{
  if (refBox_ == nullptr)
    return;
  TMarkersBox* mb = refBox_->MarkersBox;
  overview_->DrawMarkers(mb->GetMarker(1)->GetPosition(), mb->GetMarker(3)->GetPosition(), false);
}

void TfrmRefListContainer::UpdateOverviewFrame()
{
  if (refBox_ != nullptr)
    overview_->DrawFrame(true, refBox_->MarkersBox->GetBorderRect());
}

void TfrmRefListContainer::DrawOverview()
{
  if (refList_ == nullptr || refBox_ == nullptr || refList_->Count() == 0)
    return;
  DrawRefAndMarkers();
}

void TfrmRefListContainer::DrawRefAndMarkers()
{
  if (refList_ == nullptr || refBox_ == nullptr || refList_->Count() == 0)
    return;
  // An index outside the list falls back to the first trace: with 3 traces, a CurrentIndex of 5
  // draws trace 0.
  const int index =
      refList_->CurrentIndex >= 0 && refList_->CurrentIndex < refList_->Count() ? refList_->CurrentIndex : 0;
  TRef* trace = refList_->Items(index);
  TMarkersBox* mb = refBox_->MarkersBox;
  const TRect data = mb->GetValueRect();
  const TRect frame = mb->GetBorderRect();
  // The sign turns the vertical scale over for temperature traces; its size stays the same.
  const double yScale = IsTemperatureTrace(trace->Data.get()) ? -1000 : 1000;
  overview_->DrawRef(trace, &data, &frame, 100000, yScale, 0, true, true, true);
  overview_->DrawMarkers(mb->GetMarker(1)->GetPosition(), mb->GetMarker(3)->GetPosition(), true);
}

// Offers the opposite of the present state: a hidden trace gets ShowAction, a visible one
// HideAction. Must run for the clicked row before the menu opens.
void TfrmRefListContainer::UpdateShowHideAction(int index)
{
  if (refList_ == nullptr || index < 0 || index >= refList_->Count())
    return;
  mnShowHideRef->SetAction(refList_->Items(index)->Hidden != 0 ? ShowAction : HideAction);
}

void TfrmRefListContainer::SetDeleteAction(TBasicAction* action)
{
  deleteAction_ = action;
  mnDeleteRef->SetAction(action);
}

void TfrmRefListContainer::SetPropertiesAction(TBasicAction* action)
{
  propertiesAction_ = action;
  mnRefProperties->SetAction(action);
}

void TfrmRefListContainer::SetSeparateEmbDataAction(TBasicAction* action)
{
  separateAction_ = action;
  mnSeparateEmbData->SetAction(action);
}

void TfrmRefListContainer::SetDeleteEmbDataAction(TBasicAction* action)
{
  deleteEmbAction_ = action;
  mnDeleteEmbData->SetAction(action);
}

void TfrmRefListContainer::lbxRefListDrawItem(TWinControl*, int Index, TRect Rect, TOwnerDrawState)
{
  // The widest text is collected over one pass through the rows: it restarts at row 0 and is used
  // at the last row.
  if (Index == 0)
    widestText_ = 0;
  TCanvas* canvas = lbxRefList->Canvas();
  canvas->FillRect(Rect);
  // The swatch changes the brush, so the colour is saved and put back; otherwise the text
  // background would take the trace colour.
  const TColor brush = canvas->Brush()->Color();
  canvas->Brush()->SetColor(ObjectColour(lbxRefList->Items()->Objects(Index)));
  canvas->FillRect(TRect(Rect.Left + 2, Rect.Top + 1, Rect.Left + 14, Rect.Bottom - 1));
  canvas->Brush()->SetColor(brush);
  UnicodeString text = lbxRefList->Items()->Strings(Index);
  if (Index == lbxRefList->Tag)
    text = u"^" + text;
  // The names pass through the system code page, as the list always showed them.
  text = AnsiString(text).ToUnicode();
  canvas->TextOut(Rect.Left + 16, Rect.Top, text);
  const int width = canvas->TextWidth(text);
  if (width > widestText_)
    widestText_ = width;
  if (Index == lbxRefList->Count() - 1) {
    // Sets how far the list scrolls sideways. The 20 covers the 16 pixels left of the text and a
    // small margin, so a widest text of 180 gives 200.
    scrollWidth_ = widestText_ + 20;
    SendMessageW(lbxRefList->Handle(), LB_SETHORIZONTALEXTENT, static_cast<WPARAM>(scrollWidth_), 0);
  }
}

void TfrmRefListContainer::lbxRefListDblClick(TObject*)
{
  if (OnRefSelect)
    OnRefSelect(nullptr);
}

void TfrmRefListContainer::lbxRefListKeyPress(TObject*, char16_t& Key)
{
  if (Key == 32 && OnRefSelect)
    OnRefSelect(nullptr);
}

void TfrmRefListContainer::lbxRefListMouseDown(TObject*, TMouseButton Button, TShiftState, int X, int Y)
{
  if (lbxRefList->CanFocus())
    lbxRefList->SetFocus();
  if (Button != mbRight)
    return;
  // With true as second argument, a click below the last row gives -1, which removes the menu. On
  // a hit the row is selected directly, without calling OnRefSelect.
  const int item = lbxRefList->ItemAtPos(TPoint(X, Y), true);
  if (item >= 0) {
    lbxRefList->SetPopupMenu(RefListMenu);
    lbxRefList->SetItemIndex(item);
    UpdateShowHideAction(item);
  } else {
    lbxRefList->SetPopupMenu(nullptr);
  }
}

void TfrmRefListContainer::OverviewBoxMouseDown(TObject*, TMouseButton, TShiftState, int X, int Y)
{
  TRefBox* box = OnGetRefBox ? OnGetRefBox() : nullptr;
  if (box == nullptr)
    return;
  dragging_ = true;
  const int w = OverviewBox->ClientWidth(), h = OverviewBox->ClientHeight();
  // The position is passed as a fraction of the overview: X 80 in a width of 320 gives 0.25. The
  // size test avoids a division by zero.
  if (w > 0 && h > 0)
    box->SetViewCenter(static_cast<double>(X) / w, static_cast<double>(Y) / h);
}

void TfrmRefListContainer::OverviewBoxMouseMove(TObject*, TShiftState, int X, int Y)
{
  TRefBox* box = OnGetRefBox ? OnGetRefBox() : nullptr;
  // Moves count only between a press that found a box and the release.
  if (box == nullptr || !dragging_)
    return;
  const int w = OverviewBox->ClientWidth(), h = OverviewBox->ClientHeight();
  if (w > 0 && h > 0)
    box->SetViewCenter(static_cast<double>(X) / w, static_cast<double>(Y) / h);
}

void TfrmRefListContainer::OverviewBoxMouseUp(TObject*, TMouseButton, TShiftState, int, int) { dragging_ = false; }

void TfrmRefListContainer::OverviewBoxPaint(TObject*)
{
  if (refList_ != nullptr && refBox_ != nullptr)
    DrawOverview();
}

void TfrmRefListContainer::panOverviewResize(TObject*)
{
  // The drawing area changed with the panel, so the overview must get the new rectangle before it
  // is drawn again.
  overview_->Init(OverviewBox->Canvas(), OverviewBox->ClientRect());
  Refresh();
}
