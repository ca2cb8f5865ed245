/*
 * Lets the user pick a Bluetooth device and pushes one file or a list of files to it over OBEX.
 * RestartSearch registers a sink whose notifications reach HandleNotification as window messages;
 * this fills the list box and keeps a reference to each listed device in foundDevices.
 * OnInitDialog offers the device of the last successful bind through the same path. SendToSelected
 * stops the search, binds to the chosen device and calls SendFile for each file until one fails.
 * COM has to be initialised before obex is created, and the interfaces have to be released before
 * COM is left.
 */
#include "devui/SendFileViaBlueTooth.h"

#include "devui/AppConfig.h"
#include "devui/BluetoothDriver.h"
#include "devui/FontCreator.h"
#include "devui/Message.h"
#include "devui/MfcUtils.h"
#include "devui/ProcessingDialog.h"
#include "devui/StringUtils.h"
#include "devui/ToolkitResources.h"
#include "win/fileapi.h"
#include "win/objbase.h"

namespace {

using win::com::Ptr;

constexpr const char16_t* kObjectPush = u"{00001105-0000-1000-8000-00805f9b34fb}";
constexpr const char16_t* kFileTransfer = u"{00001106-0000-1000-8000-00805f9b34fb}";
// Two braces, 32 hex digits and 4 hyphens.
constexpr size_t kUuidLength = 38;

// The device values and the setting each is kept under.
struct LastDeviceValue {
  const char16_t* property;
  const char16_t* setting;
};
// StoreLastDevice walks all five; OfferLastDevice reads back just address, name and transport.
const LastDeviceValue kLastDeviceValues[] = {
    {u"Name", u"LastRemoteDeviceName"},        {u"Transport", u"LastRemoteDeviceTransport"},
    {u"Address", u"LastRemoteDeviceAddress"},  {u"Port", u"LastRemoteDevicePort"},
    {u"ServiceUUID", u"LastRemoteDeviceUUID"},
};

// A value read from a bag, cleared when it goes.
struct BagValue {
  BagValue() { VariantInit(&value); }
  ~BagValue() { VariantClear(&value); }
  BagValue(const BagValue&) = delete;
  BagValue& operator=(const BagValue&) = delete;
  bool Read(IPropertyBag* bag, const char16_t* name)
  {
    // Frees the previous value, so one object can serve several reads.
    VariantClear(&value);
    read = SUCCEEDED(bag->Read(name, &value, nullptr));
    return read;
  }
  bool IsText() const { return read && value.vt == VT_BSTR && value.bstrVal != nullptr; }
  bool IsNumber() const
  {
    return read && (value.vt == VT_I2 || value.vt == VT_I4 || value.vt == VT_UI2 || value.vt == VT_UI4 ||
                    value.vt == VT_INT || value.vt == VT_UINT || value.vt == VT_I8 || value.vt == VT_UI8);
  }
  CString Text() const { return IsText() ? CString(value.bstrVal) : CString(); }
  VARIANT value;
  bool read = false;
};

// A braced identifier (a class name would convert too).
bool IsGuidText(const CString& text)
{
  CLSID clsid;
  // The length is tested first, so text[0] is read only from a full-length string.
  return text.GetLength() == static_cast<int>(kUuidLength) && text[0] == u'{' &&
         SUCCEEDED(CLSIDFromString(text.GetString(), &clsid));
}

struct Services {
  bool objectPush = false;
  bool fileTransfer = false;
};

Services ParseServices(const CString& list)
{
  Services services;
  for (const CString& uuid : SplitString(list, u';')) {
    const std::u16string text(uuid.GetString());
    // Compares the first 38 characters alone, so whatever follows the closing brace is ignored;
    // case counts.
    if (text.compare(0, kUuidLength, kObjectPush) == 0)
      services.objectPush = true;
    else if (text.compare(0, kUuidLength, kFileTransfer) == 0)
      services.fileTransfer = true;
  }
  return services;
}

CString PortLabel(const CString& name, const BagValue& port)
{
  CString label;
  // A failed read and an empty value are labelled alike; the name Phone with port number 9 gives
  // Phone:9.
  if (!port.read || port.value.vt == VT_EMPTY)
    label.Format(u"%s:<unk>", name.GetString());
  else if (port.IsText())
    label.Format(u"%s:%s", name.GetString(), port.Text().GetString());
  else if (port.IsNumber())
    label.Format(u"%s:%d", name.GetString(), static_cast<int>(port.value.lVal));
  else
    label = u"Unknown port type!";
  return label;
}

}  // namespace

BEGIN_MESSAGE_MAP(CSendFileViaBlueTooth, CKeyboardControlledDialog)
ON_WM_DESTROY()
ON_MESSAGE(CObexSink::kNotifyMessage, &CSendFileViaBlueTooth::OnObexNotification)
ON_BN_CLICKED(IDC_BT_REFRESH, &CSendFileViaBlueTooth::OnRefreshClicked)
ON_BN_CLICKED(IDC_BT_SEND, &CSendFileViaBlueTooth::OnSendClicked)
ON_LBN_SELCHANGE(IDC_BT_DEVICE_LIST, &CSendFileViaBlueTooth::OnDeviceSelected)
ON_UPDATE_COMMAND_UI(IDC_BT_SEND, &CSendFileViaBlueTooth::OnUpdateSend)
END_MESSAGE_MAP()

CSendFileViaBlueTooth::CSendFileViaBlueTooth(CAppConfig& config, CWnd* parent, const std::vector<CString>& paths)
    : CKeyboardControlledDialog(IDD_SEND_FILE_BT, parent), paths(&paths), config(config)
{}

CSendFileViaBlueTooth::CSendFileViaBlueTooth(CAppConfig& config, CWnd* parent, const CString& path)
    : CKeyboardControlledDialog(IDD_SEND_FILE_BT, parent), singlePath(path), config(config)
{}

CSendFileViaBlueTooth::~CSendFileViaBlueTooth()
{
  // The sink is disconnected first, then the interfaces go, then the service is shut down, and COM
  // is left last, because a COM pointer must not be released after CoUninitialize.
  StopSearch();
  boundDevice.Reset();
  connectionPoint.Reset();
  connectionPointContainer.Reset();
  if (obex)
    obex->Shutdown();
  obex.Reset();
  ReleaseFoundDevices();
  if (comInitialized)
    CoUninitialize();
}

void CSendFileViaBlueTooth::DoDataExchange(CDataExchange* pDX)
{
  CKeyboardControlledDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_BT_DEVICE_LIST, deviceList);
}

void CSendFileViaBlueTooth::ShowFailure(const CString& text) { ShowMessageBoxEx(text, u"!", 5, this, false); }

BOOL CSendFileViaBlueTooth::OnInitDialog()
{
  CKeyboardControlledDialog::OnInitDialog();
  CreateCommonFont(font, 14, 400);
  ApplyFontToChildren(this, &font);
  SetDlgItemText(IDC_BT_REFRESH, LoadResourceString(IDS_BT_REFRESH));
  SetDlgItemText(IDC_BT_SEND, LoadResourceString(IDS_BT_SEND));
  SetDlgItemText(IDCANCEL, LoadResourceString(IDS_BT_CLOSE));

  // S_FALSE, for a thread already initialised this way, passes too and still needs its
  // CoUninitialize, which comInitialized records.
  if (FAILED(CoInitializeEx(nullptr, COINIT_MULTITHREADED))) {
    ShowFailure(u"Error CoInitializeEx");
  } else {
    comInitialized = true;
    if (CreateObex()) {
      if (Ptr<IObexCaps> caps = obex.As<IObexCaps>())
        caps->SetCaps(SEND_DEVICE_UPDATES);
      else
        ShowFailure(u"Error getting IObex object");
      OfferLastDevice();
    }
  }
  UpdateDialogControls(this, FALSE);
  DeviceList().SetFocus();
  // FALSE tells the dialog manager that the focus has already been set.
  return FALSE;
}

// The OBEX object, made and initialised; on failure the message, and COM
// is left.
bool CSendFileViaBlueTooth::CreateObex()
{
  obex.Reset();
  HRESULT hr = CoCreateInstance(CLSID_Obex, nullptr, CLSCTX_INPROC_SERVER, IID_IObex, obex.OutVoid());
  if (SUCCEEDED(hr))
    hr = obex->Initialize();
  if (SUCCEEDED(hr))
    return true;
  obex.Reset();
  ShowFailure(u"Error getting IObex object");
  if (comInitialized) {
    CoUninitialize();
    // Cleared so that the destructor does not leave COM a second time.
    comInitialized = false;
  }
  return false;
}

void CSendFileViaBlueTooth::OfferLastDevice()
{
  // Rebuilds the device from the settings and passes it through the normal notification path,
  // which still rejects it without a name or a valid transport. Port and services are left out, so
  // the label ends in the unknown-port mark.
  Ptr<IPropertyBag> bag;
  if (FAILED(CoCreateInstance(CLSID_PropertyBag, nullptr, CLSCTX_INPROC_SERVER, IID_IPropertyBag, bag.OutVoid())))
    return;
  bool haveAddress = false;
  bool written = true;
  const LastDeviceValue offered[] = {{u"Address", u"LastRemoteDeviceAddress"},
                                     {u"Name", u"LastRemoteDeviceName"},
                                     {u"Transport", u"LastRemoteDeviceTransport"}};
  for (const LastDeviceValue& value : offered) {
    std::optional<VARIANT> stored = config.QueryVariant(value.setting);
    if (!stored || stored->vt == VT_EMPTY)
      continue;
    if (FAILED(bag->Write(value.property, &*stored)))
      written = false;
    else if (value.property == offered[0].property)
      haveAddress = true;
    VariantClear(&*stored);
  }
  // HandleNotification takes over a reference, so the bag is detached rather than released here as
  // well.
  if (haveAddress && written)
    HandleNotification(OE_DEVICE_FOUND, bag.Detach());
}

void CSendFileViaBlueTooth::StoreLastDevice(IPropertyBag* bag)
{
  for (const LastDeviceValue& value : kLastDeviceValues) {
    BagValue read;
    // A property the bag cannot supply leaves its setting untouched.
    if (read.Read(bag, value.property))
      config.SetVariant(value.setting, read.value);
  }
}

void CSendFileViaBlueTooth::StopSearch()
{
  // The destructor, OnDestroy and SendToSelected call this whether or not a search runs.
  if (!searching)
    return;
  if (connectionPoint)
    connectionPoint->Unadvise(adviseCookie);
  connectionPoint.Reset();
  if (sink) {
    sink->Release();
    sink = nullptr;
  }
  if (obex)
    obex->StopDeviceEnum();
  searching = false;
}

void CSendFileViaBlueTooth::RestartSearch()
{
  DWORD mode = 0;
  // The search is refused for these three modes, and goes on when the mode query returns a nonzero
  // value.
  if (GetBluetoothMode(mode) == 0 && (mode == 1 || mode == 4 || mode == 5)) {
    ShowFailure(u"Device not present or not ready");
    return;
  }
  // A running search is replaced together with its OBEX object; the list is emptied below because
  // its items point at the devices released here.
  if (searching) {
    StopSearch();
    if (obex)
      obex->Shutdown();
    if (!CreateObex())
      return;
    ReleaseFoundDevices();
  }
  CListBox& list = DeviceList();
  list.ResetContent();
  boundDevice.Reset();
  if (!obex) {
    ShowFailure(u"Error getting IObex object");
    return;
  }

  sink = new CObexSink(m_hWnd);
  sink->AddRef();
  searching = true;
  // The emptied list has no selection, so Send is disabled until a device is picked.
  ready = false;
  UpdateDialogControls(this, FALSE);

  connectionPointContainer = obex.As<IConnectionPointContainer>();
  HRESULT hr = connectionPointContainer ? S_OK : E_NOINTERFACE;
  if (SUCCEEDED(hr))
    hr = connectionPointContainer->FindConnectionPoint(IID_IObexSink, connectionPoint.Out());
  if (SUCCEEDED(hr))
    hr = connectionPoint->Advise(sink, &adviseCookie);
  if (SUCCEEDED(hr)) {
    hr = obex->StartDeviceEnum();
    if (FAILED(hr))
      ShowFailure(u"Error getting IObex object");
  }
  if (FAILED(hr)) {
    // Undone here, since StopSearch would otherwise take the failed search for a running one.
    searching = false;
    connectionPoint.Reset();
    sink->Release();
    sink = nullptr;
  }
  list.SetFocus();
}

LRESULT CSendFileViaBlueTooth::OnObexNotification(WPARAM code, LPARAM device)
{
  HandleNotification(static_cast<UINT>(code), reinterpret_cast<IUnknown*>(device));
  return 0;
}

// Takes over one reference of the device.
void CSendFileViaBlueTooth::HandleNotification(UINT code, IUnknown* device)
{
  Ptr<IUnknown> held(device);
  Ptr<IPropertyBag> bag = held.As<IPropertyBag>();
  if (!bag)
    return;
  BagValue name, transport, address, port, services;
  name.Read(bag.Get(), u"Name");
  transport.Read(bag.Get(), u"Transport");
  address.Read(bag.Get(), u"Address");
  port.Read(bag.Get(), u"Port");
  services.Read(bag.Get(), u"ServiceUUID");
  // Name and transport are required; address, port and services may be missing from a found
  // device.
  if (!name.IsText() || !transport.IsText() || !IsGuidText(transport.Text()))
    return;
  CListBox& list = DeviceList();

  if (code == OE_DEVICE_FOUND) {
    CString label;
    if (!services.IsText()) {
      label = PortLabel(name.Text(), port);
    } else {
      const Services offered = ParseServices(services.Text());
      // A device that lists its services but has neither of the two is left out; one with file
      // transfer alone is shown with NO.
      if (!offered.objectPush && !offered.fileTransfer)
        return;
      label.Format(u"%s <Ready:%s>", name.Text().GetString(), offered.objectPush ? u"YES" : u"NO");
    }
    const int index = list.AddString(label);
    if (index < 0)
      return;
    // The list box stores a bare pointer, so this reference keeps the device alive behind it.
    foundDevices.push_back(bag);
    list.SetItemDataPtr(index, bag.Get());
    return;
  }

  if (code == OE_DEVICE_UPDATED && (address.IsText() || address.IsNumber())) {
    CString label;
    if (services.IsText())
      label.Format(u"%s <Ready:%s>", name.Text().GetString(),
                   ParseServices(services.Text()).objectPush ? u"YES" : u"NO");
    else
      label = PortLabel(name.Text(), port);
    for (int i = 0; i < list.GetCount(); ++i) {
      // An update counts only for the same bag pointer that was listed; an equal address is not
      // looked at.
      if (list.GetItemDataPtr(i) != bag.Get())
        continue;
      // A list box item's text cannot be changed in place, so it is deleted and inserted again at
      // the same index, and the item data, lost with it, is set anew.
      list.DeleteString(static_cast<UINT>(i));
      const int at = list.InsertString(i, label);
      list.SetItemDataPtr(at, bag.Get());
    }
  }
}

void CSendFileViaBlueTooth::OnDeviceSelected()
{
  ready = true;
  UpdateDialogControls(this, FALSE);
}

// Runs from the explicit UpdateDialogControls calls, so each change of ready has to be followed by
// one.
void CSendFileViaBlueTooth::OnUpdateSend(CCmdUI* state) { state->Enable(ready ? TRUE : FALSE); }

void CSendFileViaBlueTooth::OnRefreshClicked() { RestartSearch(); }

void CSendFileViaBlueTooth::OnSendClicked() { SendToSelected(); }

BOOL CSendFileViaBlueTooth::OnF1Key()
{
  RestartSearch();
  return TRUE;
}

BOOL CSendFileViaBlueTooth::OnF2Key()
{
  if (ready)
    SendToSelected();
  return TRUE;
}

void CSendFileViaBlueTooth::SendToSelected()
{
  if (pushing)
    return;
  pushing = true;
  // Clears pushing on every return path, so that the next send is let in.
  struct PushEnd {
    bool& flag;
    ~PushEnd() { flag = false; }
  } pushEnd{pushing};
  CListBox& list = DeviceList();
  const int selected = list.GetCurSel();
  ProcessingDialogHolder box;
  CreateEmptyProcessingDialog(box, CWnd::GetForegroundWindow());
  if (selected < 0 || selected >= list.GetCount()) {
    ShowMessageText(u"Nothing Selected", this);
    CloseProcessingDialog(std::move(box));
    return;
  }
  // Leaves obex and foundDevices in place, so the bag read below is still valid.
  StopSearch();

  auto* bag = static_cast<IPropertyBag*>(list.GetItemDataPtr(selected));
  boundDevice.Reset();
  // After a failed bind boundDevice stays empty, and SendFile then returns false without another
  // message.
  if (!obex || !bag || FAILED(obex->BindToDevice(bag, boundDevice.Out()))) {
    boundDevice.Reset();
    ShowFailure(u"Remote Device not ready");
  } else {
    StoreLastDevice(bag);
  }

  bool allSent = true;
  // The list is held by address from the constructor, so the caller's vector has to outlive the
  // dialog.
  if (paths != nullptr) {
    for (size_t i = 0; i < paths->size(); ++i) {
      // Only the first file opens the connection: three files that succeed make one Connect, three
      // Puts and one Disconnect.
      if (!SendFile((*paths)[i], i == 0)) {
        allSent = false;
        break;
      }
      Sleep(kPauseAfterFileMs);
    }
  } else {
    allSent = SendFile(singlePath, true);
  }
  if (allSent && boundDevice) {
    Ptr<IHeaderCollection> none;
    if (SUCCEEDED(CoCreateInstance(CLSID_HeaderCollection, nullptr, CLSCTX_INPROC_SERVER, IID_IHeaderCollection,
                                   none.OutVoid())))
      boundDevice->Disconnect(none.Get());
    list.SetFocus();
  }
  CloseProcessingDialog(std::move(box));
}

bool CSendFileViaBlueTooth::SendFile(const CString& path, bool connect)
{
  if (!boundDevice)
    return false;
  // A longer path is refused rather than cut to a name of another file.
  if (path.GetLength() > kMaxPathLength) {
    ShowFailure(path);
    return false;
  }
  // Share mode 0 makes this fail for a file that is already open elsewhere.
  HANDLE file = CreateFileW(path, GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    ShowFailure(path);
    return false;
  }
  const DWORD size = GetFileSize(file, nullptr);
  // For \My Documents\a.txt the last backslash is at 13, leaving a.txt as the name sent.
  const int cut = path.ReverseFind(u'\\');
  const CString name = cut < 0 ? path : path.Mid(cut + 1);

  Ptr<IHeaderCollection> headers;
  HRESULT hr =
      CoCreateInstance(CLSID_HeaderCollection, nullptr, CLSCTX_INPROC_SERVER, IID_IHeaderCollection, headers.OutVoid());
  if (SUCCEEDED(hr))
    hr = headers->AddName(name.GetString());
  if (SUCCEEDED(hr))
    hr = headers->AddLength(size);
  if (SUCCEEDED(hr) && connect)
    hr = boundDevice->Connect(nullptr, 0, nullptr);
  bool sent = false;
  if (FAILED(hr)) {
    ShowFailure(u"Error getting Connect -- perhaps the server doesnt allow them");
  } else {
    Ptr<IStream> stream;
    if (SUCCEEDED(boundDevice->Put(headers.Get(), stream.Out()))) {
      std::vector<BYTE> block(kBlockSize);
      HRESULT written = S_OK;
      for (;;) {
        // A short read marks the end. A file of exactly two blocks takes a third pass, which reads
        // 0 bytes, writes none and stops.
        DWORD read = 0;
        if (!ReadFile(file, block.data(), kBlockSize, &read, nullptr)) {
          written = E_FAIL;
          break;
        }
        ULONG taken = 0;
        written = stream->Write(block.data(), read, &taken);
        if (FAILED(written) || read < kBlockSize)
          break;
      }
      // Commit runs only after the last block was written.
      if (SUCCEEDED(written))
        written = stream->Commit(0);
      stream.Reset();
      if (FAILED(written))
        ShowFailure(u"Write Failed -- could the server be in read-only mode?");
      sent = SUCCEEDED(written);
    } else {
      ShowFailure(u"Error getting Sending PUT -- perhaps the server doesnt allow them");
    }
  }
  CloseHandle(file);
  return sent;
}

void CSendFileViaBlueTooth::OnDestroy()
{
  // Notifications still on their way hold device references.
  StopSearch();
  MSG pending;
  // Each message carries a reference HandleNotification would have taken over. The search is
  // stopped first so that no new one is queued behind this loop.
  while (::PeekMessageW(&pending, m_hWnd, CObexSink::kNotifyMessage, CObexSink::kNotifyMessage, PM_REMOVE))
    if (auto* device = reinterpret_cast<IUnknown*>(pending.lParam))
      device->Release();
  CKeyboardControlledDialog::OnDestroy();
}
