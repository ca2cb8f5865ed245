/*
 * Lets the user shift an event by moving its markers and writes the result back into the active
 * trace's events. Setup takes the event and its marker records, UpdateActiveMarker picks the
 * starting marker, and the arrow keys pass to the plot, which holds the marker positions. Space or
 * the caption button steps to the next marker. OnOK reads the positions from the plot and stores
 * them, while OnCancel only hides the dialog and refreshes the plot's panels.
 */
#include "traceview/MoveEventDialog.h"

#include "appcore/ApplicationMembers.h"
#include "appcore/CEMorvikReflectConfig.h"
#include "appcore/CEMorvikReflectDoc.h"
#include "appcore/EventsView.h"
#include "appcore/EventsViewFactory.h"
#include "appcore/KeyEventRecord.h"
#include "appcore/TraceViewResources.h"
#include "devui/FatalAssertion.h"
#include "devui/FontCreator.h"
#include "devui/ToolkitResources.h"
#include "traceview/DistanceText.h"
#include "traceview/MoveEventPlot.h"

namespace {
constexpr const char* kAssertSource = "MoveEventDialog";
constexpr size_t kEventCodeLength = 6;

// Indexed by marker number. The last entry is for all markers together, so CaptionFor accepts
// kAllMarkers itself, whereas DistanceOf gives that choice no distance.
const char16_t* const kMarkerLetters[] = {u" - a", u" - A", u" - c", u" - B", u" - b", u" - AB"};
}  // namespace

// Gives the marker that follows current. A first event alternates between 3 and 4, an end event
// cycles through 0, 1 and 2, and other events go from 0 to 4 and round again.
int NextMoveEventMarker(int current, bool isFirstEvent, bool isEndEvent)
{
  if (isFirstEvent)
    return current == 3 ? 4 : 3;
  if (isEndEvent) {
    switch (current) {
    case 0:
      return 1;
    case 1:
      return 2;
    case 2:
      return 0;
    // An end event has no use for the higher markers, so any other value comes back to 2, the
    // event's own marker.
    default:
      return 2;
    }
  }
  if (current >= 0 && current < 4)
    return current + 1;
  return current == 4 ? 0 : current;
}

// Marks the code as set by hand and keeps the rest: "1F9999" becomes "0M9999", or "0D9999" for an
// end event. A lone "1" is first filled to "199999".
std::string MovedEventCode(const std::string& code, bool endEvent)
{
  // A damaged file may carry a shorter code: the usual filler makes room
  // for the two characters written here.
  std::string moved = code;
  if (moved.size() < kEventCodeLength)
    moved.append(kEventCodeLength - moved.size(), '9');
  moved[0] = '0';
  moved[1] = endEvent ? 'D' : 'M';
  return moved;
}

IMPLEMENT_DYNAMIC(CMoveEventDialog, CKeyboardControlledDialog)

BEGIN_MESSAGE_MAP(CMoveEventDialog, CKeyboardControlledDialog)
ON_BN_CLICKED(IDC_MOVE_CAPTION, &CMoveEventDialog::OnCaptionClicked)
ON_WM_SETFOCUS()
END_MESSAGE_MAP()

CMoveEventDialog::CMoveEventDialog(CKeyboardControlledDialog* owner, CCEMorvikReflectDoc* document, TLenUnit* lenUnit)
    : CKeyboardControlledDialog(IDD, nullptr), owner(owner), document(document), lenUnit(lenUnit)
{}

CMoveEventDialog::~CMoveEventDialog() = default;

BOOL CMoveEventDialog::Create(CMoveEventPlot* plot, CWnd* parent)
{
  FATAL_ASSERT_TEXT(plot != nullptr, "tracePlotCtrl");
  FATAL_ASSERT(parent);
  this->plot = plot;
  CreateCommonFont(captionFont, 14, 700);
  CreateCommonFont(editFont, 14, 700);
  const BOOL created = CKeyboardControlledDialog::Create(IDD, parent);
  // It lives with the trace view: the escape of every transient dialog
  // before a measurement must not write an event back.
  StopKeyboardControl();
  return created;
}

void CMoveEventDialog::DoDataExchange(CDataExchange* pDX)
{
  CKeyboardControlledDialog::DoDataExchange(pDX);
  DDX_Text(pDX, IDC_MOVE_DISTANCE, distanceText);
  DDX_Control(pDX, IDC_MOVE_CAPTION, captionButton);
  DDX_Control(pDX, IDC_MOVE_CLOSE, closePicture);
}

// Needs the created window, as it works on the controls. It does not refresh caption or distance;
// UpdateActiveMarker does that.
void CMoveEventDialog::Setup(const MarkerRecords& records, bool isEndEvent, bool isFirstEvent, int eventIndex)
{
  this->records = records;
  this->isEndEvent = isEndEvent;
  this->isFirstEvent = isFirstEvent;
  this->eventIndex = eventIndex;
  // Without SS_NOTIFY a static control lets mouse input fall through to its parent, and OnStylusUp
  // could not recognise the picture by its window handle.
  closePicture.ModifyStyle(0, SS_BITMAP | SS_NOTIFY | SS_CENTERIMAGE);
  closePicture.SetBitmapId(IDB_CLOSE_CROSS);
  if (GetAppConfiguration().IsTouchPresent()) {
    CRect caption;
    captionButton.GetWindowRect(&caption);
    CRect close;
    closePicture.GetWindowRect(&close);
    CWnd* edit = GetDlgItem(IDC_MOVE_DISTANCE);
    CRect editRect;
    edit->GetWindowRect(&editRect);
    // Only the place changes: SWP_NOSIZE makes the zero width and height ignored.
    edit->SetWindowPos(nullptr, caption.Width() + 1, close.Height(), 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    closePicture.ShowWindow(SW_SHOW);
  } else {
    closePicture.ShowWindow(SW_HIDE);
  }
}

CString CMoveEventDialog::CaptionFor(int marker) const
{
  CString caption;
  caption.LoadString(IDS_ACTIVE_MARKER);
  if (marker >= 0 && marker <= kAllMarkers)
    caption += kMarkerLetters[marker];
  return caption;
}

CString CMoveEventDialog::DistanceOf(int marker) const
{
  if (marker < 0 || marker >= kAllMarkers || lenUnit == nullptr)
    return CString();
  return FormatDistanceText(*lenUnit, records[static_cast<size_t>(marker)].distance);
}

void CMoveEventDialog::UpdateActiveMarker()
{
  captionButton.SetFont(&captionFont);
  GetDlgItem(IDC_MOVE_DISTANCE)->SetFont(&editFont);
  if (isFirstEvent) {
    activeMarker = 3;
    captionButton.textColor = kFirstEventColour;
  } else {
    activeMarker = 2;
    captionButton.textColor = RGB(0, 0, 0);
  }
  captionButton.SetWindowText(CaptionFor(activeMarker));
  distanceText = DistanceOf(activeMarker);
  plot->SelectMoveDialogMarker(activeMarker);
  UpdateData(FALSE);
}

void CMoveEventDialog::ShowActiveMarker()
{
  captionButton.SetWindowText(CaptionFor(activeMarker));
  distanceText = DistanceOf(activeMarker);
  UpdateData(FALSE);
}

// Updates the string only; the edit field changes at the next UpdateData(FALSE).
void CMoveEventDialog::RefreshDistance()
{
  if (activeMarker != kAllMarkers)
    distanceText = DistanceOf(activeMarker);
}

// Tells the plot about the new choice but leaves the texts alone; ShowActiveMarker writes those.
void CMoveEventDialog::SelectNextMarker()
{
  activeMarker = NextMoveEventMarker(activeMarker, isFirstEvent, isEndEvent);
  plot->SelectMoveDialogMarker(activeMarker);
}

void CMoveEventDialog::OnCaptionClicked() { SelectNextMarker(); }

// The base handler is not called, so the dialog manager does not pass the focus on to a child
// control.
void CMoveEventDialog::OnSetFocus(CWnd* /*oldWindow*/) {}

BOOL CMoveEventDialog::OnF1Key() { return owner != nullptr ? owner->OnF1Key() : TRUE; }

BOOL CMoveEventDialog::OnF2Key() { return owner != nullptr ? owner->OnF2Key() : TRUE; }

BOOL CMoveEventDialog::OnArrowKey(ArrowDirection direction)
{
  switch (direction) {
  case ArrowLeft:
    plot->OnArrowLeft();
    break;
  case ArrowUp:
    plot->OnArrowUp();
    break;
  case ArrowRight:
    plot->OnArrowRight();
    break;
  case ArrowDown:
    plot->OnArrowDown();
    break;
  }
  return TRUE;
}

BOOL CMoveEventDialog::OnSpaceKey()
{
  if (plot->GetArrowRegime() == 0)
    SelectNextMarker();
  return TRUE;
}

// Escape stores the moved event just as Enter does; it does not cancel.
BOOL CMoveEventDialog::OnEscapeKey()
{
  OnOK();
  return TRUE;
}

BOOL CMoveEventDialog::OnEnterKey()
{
  OnOK();
  return TRUE;
}

BOOL CMoveEventDialog::OnStylusUp(const MSG& msg)
{
  if (closePicture.m_hWnd != nullptr && msg.hwnd == closePicture.m_hWnd) {
    OnOK();
    return TRUE;
  }
  return FALSE;
}

// With a negative eventIndex it returns early, and the dialog stays as it is.
void CMoveEventDialog::OnOK()
{
  FATAL_ASSERT(document);
  if (eventIndex < 0)
    return;  // no event was set up
  CRef& ref = document->refsList.GetActiveRef();
  FATAL_ASSERT(ref.eventsViewFactory.get());
  CEventsView& view = ref.eventsViewFactory->GetEventsView();
  // Works on a copy, so the view's event changes only through ModifyEvent and fields not set here
  // keep their values.
  KeyEventRecord eventDescription = view.GetEvent(eventIndex);
  // Marker 2 stands for the event itself. Plot positions are hundred-thousandths, so 250000 is
  // stored as 2.5.
  const double position = plot->GetMarkerPosition(2) * 0.00001;
  eventDescription.position = position;
  eventDescription.code = MovedEventCode(eventDescription.code, view.IsTerminalEvent(eventIndex));
  // The four surrounding markers fill ML in order, leaving out marker 2, which is already stored
  // as the position.
  const int markerOfLocation[] = {0, 1, 3, 4};
  for (int i = 0; i < 4; ++i)
    eventDescription.ML[i] = plot->GetMarkerPosition(markerOfLocation[i]) * 0.00001;
  eventDescription.ML[4] = 0;
  view.ModifyEvent(eventIndex, eventDescription);
  ShowWindow(SW_HIDE);
  plot->UpdateMarkersInfoBar(11);
  if (plot->HasActiveMarker())
    plot->MoveActiveMarkerTo(static_cast<int32_t>(position * 100000));
  plot->RefreshEventsPanel();
  // Observers are told after the event is stored and the plot's own panels are refreshed, so they
  // find the new state.
  document->NotifyObservers(DocChangeEvents);
  if (CWnd* window = plot->GetPlotWindow())
    window->SetFocus();
}

void CMoveEventDialog::OnCancel()
{
  ShowWindow(SW_HIDE);
  plot->UpdateMarkersInfoBar(11);
  plot->RefreshEventsPanel();
}
