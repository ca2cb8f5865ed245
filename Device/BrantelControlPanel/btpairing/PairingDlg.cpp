/*
 * Runs the pairing dialog: it shows the devices, starts one worker thread at a time for a search,
 * a pairing or an un-pairing, and keeps the PIN. A worker never touches the windows; it queues
 * events through Post, and OnWorkerEvent takes them off on the dialog's thread, where Handle
 * updates devices_, the list box and the buttons. The work counts as running until its last event
 * makes EndWorker join the thread. List rows and devices_ share their indexes, so the two must be
 * refilled together.
 */
#include "PairingDlg.h"

#include "ControlPanelResources.h"
#include "PinDlg.h"
#include "PinStore.h"
#include "devui/StringUtils.h"
#include "panelframe/PanelFrame.h"
#include "win/sipapi.h"

BEGIN_MESSAGE_MAP(CPairingDlg, CDialog)
ON_BN_CLICKED(IDC_SEARCH, &CPairingDlg::OnSearch)
ON_BN_CLICKED(IDC_PAIR, &CPairingDlg::OnPair)
ON_BN_CLICKED(IDC_CHANGE_PIN, &CPairingDlg::OnChangePin)
ON_LBN_SELCHANGE(IDC_DEVICE_LIST, &CPairingDlg::OnSelectionChange)
ON_WM_DESTROY()
ON_MESSAGE(WM_PAIRING_EVENT, &CPairingDlg::OnWorkerEvent)
END_MESSAGE_MAP()

CPairingDlg::CPairingDlg(CWnd* parent) : CDialog(IDD_PAIRING, parent) {}

// Joins here too, for a dialog that got no WM_DESTROY: destroying a std::thread that is still
// joinable ends the program.
CPairingDlg::~CPairingDlg()
{
  closing_ = true;
  stop_ = true;
  if (worker_.joinable())
    worker_.join();
}

BOOL CPairingDlg::OnInitDialog()
{
  CDialog::OnInitDialog();
  // Must precede FillDeviceList, which works through list_.
  list_.SubclassDlgItem(IDC_DEVICE_LIST, this);
  InitPanelDialog(*this, font_);
  LoadPanelTexts(*this, IDS_BT_CAPTION,
                 {{IDC_SEARCH, IDS_BT_SEARCH},
                  {IDC_PAIR, IDS_BT_PAIR},
                  {IDC_CHANGE_PIN, IDS_BT_CHANGE_PIN},
                  {IDC_PIN_LABEL, IDS_BT_PIN_LABEL},
                  {IDOK, IDS_OK}});
  // The default stands in only when LoadStoredPin returns nothing.
  pin_ = LoadStoredPin(*AfxGetApp()).value_or(DefaultPin());
  SetDlgItemText(IDC_PIN_TEXT, pin_);
  // Only this first fill adds the devices known to the stack alone; later fills pass false, so
  // that after a search the list holds just what was found.
  FillDeviceList(true);
  return TRUE;
}

// Rebuilds the list box from devices_ after marking afresh which devices are paired. The selection
// is lost, so callers must not count on the selected row afterwards.
void CPairingDlg::FillDeviceList(bool addUnknown)
{
  list_.ResetContent();
  devices_.MarkPaired(addUnknown);
  const std::vector<CString> rows = devices_.Rows();
  for (size_t i = 0; i < rows.size(); ++i) {
    // Inserting at an explicit index keeps row i equal to device i, which Selected relies on;
    // AddString could sort the rows.
    const int row = list_.InsertString(static_cast<int>(i), rows[i]);
    list_.SetItemData(row, devices_.Devices()[i].addressLow);
  }
  // ResetContent sends no selection message, so the pair button and selectedPaired_ are brought up
  // to date by hand.
  OnSelectionChange();
}

void CPairingDlg::ShowSearching(bool searching)
{
  searching_ = searching;
  SetDlgItemText(IDC_SEARCH, LoadResourceString(searching ? IDS_BT_STOP : IDS_BT_SEARCH));
}

// The pointer leads into the vector of devices_ and is void once devices are added or cleared. No
// selection gives LB_ERR (-1) and thus null.
const PairedDevice* CPairingDlg::Selected() const
{
  const int row = list_.GetCurSel();
  if (row < 0 || static_cast<size_t>(row) >= devices_.Devices().size())
    return nullptr;
  return &devices_.Devices()[static_cast<size_t>(row)];
}

void CPairingDlg::OnSelectionChange()
{
  const PairedDevice* device = Selected();
  selectedPaired_ = device != nullptr && device->Paired();
  SetDlgItemText(IDC_PAIR, LoadResourceString(selectedPaired_ ? IDS_BT_UNPAIR : IDS_BT_PAIR));
}

bool CPairingDlg::StartWorker(std::function<void()> work)
{
  // A thread that has finished stays joinable until EndWorker joins it, so new work is refused
  // until the last event of the old work is handled.
  if (worker_.joinable())
    return false;
  worker_ = std::thread(std::move(work));
  return true;
}

// Called on the worker thread. PostMessage does not wait for the dialog's thread, so a worker can
// still finish while that thread sits in join().
void CPairingDlg::Post(PairingEvent event)
{
  {
    std::lock_guard<std::mutex> hold(eventsLock_);
    events_.push_back(std::move(event));
  }
  PostMessage(WM_PAIRING_EVENT);
}

LRESULT CPairingDlg::OnWorkerEvent(WPARAM, LPARAM)
{
  // One message may drain several events, and the messages that follow then find the queue empty
  // and do nothing.
  for (;;) {
    PairingEvent event;
    {
      std::lock_guard<std::mutex> hold(eventsLock_);
      if (events_.empty())
        break;
      // The event leaves the queue and the lock is released before Handle runs. Handle may join a
      // worker that needs the lock in Post, or show a box whose message loop enters this method
      // again; the event must not be found twice.
      event = std::move(events_.front());
      events_.pop_front();
    }
    Handle(event);
  }
  return 0;
}

void CPairingDlg::Handle(PairingEvent& event)
{
  switch (event.kind) {
  case PairingEvent::Kind::Found:
    devices_.Clear();
    for (BtAddress address : event.found)
      devices_.Add(address);
    FillDeviceList(false);
    break;
  case PairingEvent::Kind::Names:
    for (const auto& [address, name] : event.names)
      devices_.SetName(address, name);
    FillDeviceList(false);
    break;
  case PairingEvent::Kind::SearchEnded:
    ShowSearching(false);
    // RunInquiry posts this event before it closes its lookup; the join waits for that.
    EndWorker();
    break;
  case PairingEvent::Kind::Message:
    ::MessageBoxW(m_hWnd, event.text, event.caption, MB_OK | MB_TOPMOST);
    // A failed connection brings two boxes, and only the second has endsWork set; joining at the
    // first would be too early.
    if (event.endsWork) {
      FillDeviceList(false);
      EndWorker();
    }
    break;
  case PairingEvent::Kind::WorkEnded:
    FillDeviceList(false);
    EndWorker();
    break;
  }
}

void CPairingDlg::EndWorker()
{
  if (worker_.joinable())
    worker_.join();
}

void CPairingDlg::OnSearch()
{
  // A second press only asks the search to stop. The button text and worker_ change once
  // SearchEnded arrives.
  if (searching_) {
    stop_ = true;
    return;
  }
  if (worker_.joinable())
    return;
  // Cleared only when no worker is left, or a search still stopping would miss the request.
  stop_ = false;
  devices_.Clear();
  list_.ResetContent();
  OnSelectionChange();
  ShowSearching(true);
  StartWorker([this] { RunInquiry(stop_, [this](PairingEvent event) { Post(std::move(event)); }); });
}

void CPairingDlg::OnPair()
{
  if (worker_.joinable())
    return;
  const PairedDevice* device = Selected();
  if (device == nullptr) {
    ::MessageBoxW(m_hWnd, u"Nothing selected", u"Error", MB_OK | MB_TOPMOST);
    return;
  }
  // AddressOf yields 0 for a search result without an address, and such a row cannot be paired.
  if (device->Address() == 0) {
    ::MessageBoxW(m_hWnd, u"Please requery. This record is obsolete.", u"Error", MB_OK | MB_TOPMOST);
    return;
  }
  // Copied, as the list may be refilled while the worker runs.
  const BtAddress address = device->Address();
  auto post = [this](PairingEvent event) { Post(std::move(event)); };
  if (selectedPaired_) {
    StartWorker([address, post] { RunUnpair(address, post); });
    return;
  }
  if (pin_.IsEmpty())
    return;
  const CString pin = pin_;
  // The wait watches closing_ and not stop_: a search stopped earlier leaves stop_ set, which
  // would end the pairing at once. The PIN is passed as a copy because it can be changed
  // meanwhile.
  StartWorker([this, address, pin, post] { RunPair(address, pin, closing_, post); });
}

void CPairingDlg::OnChangePin()
{
  SipShowIM(SIPF_ON);
  CPinDlg dialog(pin_, this);
  // The new PIN stays in memory until Save; a pairing already under way keeps the old one.
  if (dialog.DoModal() == IDOK)
    pin_ = dialog.Pin();
  SipShowIM(SIPF_OFF);
  SetDlgItemText(IDC_PIN_TEXT, pin_);
  GetDlgItem(IDC_CHANGE_PIN)->SetFocus();
}

void CPairingDlg::Save()
{
  StorePin(*AfxGetApp(), pin_);
  FlushRegistryHives();
}

void CPairingDlg::OnOK()
{
  Save();
  CDialog::OnOK();
}

// Joins while the window still exists, so that a last Post has a window to go to. A pairing checks
// closing_ between its one-second sleeps, so closing may pause for such a step. Events still
// queued are dropped.
void CPairingDlg::OnDestroy()
{
  closing_ = true;
  stop_ = true;
  if (worker_.joinable())
    worker_.join();
  CDialog::OnDestroy();
}

// Moves the focus along list, Change PIN, Search, Pair, OK, and back the other way. Returns false
// when the key should take its normal course, as inside the list or forward from OK.
bool CPairingDlg::HandleArrow(UINT key)
{
  CWnd* focus = GetFocus();
  const int focused = focus != nullptr ? focus->GetDlgCtrlID() : 0;
  const bool back = key == VK_LEFT || key == VK_UP;
  if (focused == IDC_DEVICE_LIST) {
    // Forward leaves the list only from its last row. In an empty list both sides are -1, so the
    // focus moves on at once.
    if (back || list_.GetCurSel() != list_.GetCount() - 1)
      return false;
    GetDlgItem(IDC_CHANGE_PIN)->SetFocus();
    return true;
  }
  static constexpr int kBackward[][2] = {
      {IDOK, IDC_PAIR}, {IDC_PAIR, IDC_SEARCH}, {IDC_SEARCH, IDC_CHANGE_PIN}, {IDC_CHANGE_PIN, IDC_DEVICE_LIST}};
  static constexpr int kForward[][2] = {{IDC_CHANGE_PIN, IDC_SEARCH}, {IDC_SEARCH, IDC_PAIR}, {IDC_PAIR, IDOK}};
  if (back) {
    for (const auto& [from, to] : kBackward)
      if (from == focused) {
        GetDlgItem(to)->SetFocus();
        return true;
      }
  } else {
    for (const auto& [from, to] : kForward)
      if (from == focused) {
        GetDlgItem(to)->SetFocus();
        return true;
      }
  }
  return false;
}

BOOL CPairingDlg::PreTranslateMessage(MSG* pMsg)
{
  if (pMsg->message == WM_KEYDOWN) {
    switch (pMsg->wParam) {
    case VK_ESCAPE:
    case VK_F4:
      // Escape and F4 close the dialog as OK does, so the PIN is saved and not discarded.
      OnOK();
      return TRUE;
    case VK_F1:
      OnSearch();
      return TRUE;
    case VK_F2:
      OnPair();
      return TRUE;
    case VK_LEFT:
    case VK_UP:
    case VK_RIGHT:
    case VK_DOWN:
      if (HandleArrow(static_cast<UINT>(pMsg->wParam)))
        return TRUE;
      break;
    default:
      break;
    }
  }
  return CDialog::PreTranslateMessage(pMsg);
}
