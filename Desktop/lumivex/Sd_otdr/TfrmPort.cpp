/*
 * Lets the user choose how the instrument is connected and keeps the choice in the "hardware"
 * section of an ini file. The constructor builds the controls, loads the stored values and calls
 * cbxPortChange, which shows the panel of the chosen kind and lists the devices for USB and
 * Bluetooth. btnOkClick writes the choice back, and the reconnect and free buttons run the Connect
 * and FreePort callbacks and then refresh the device list. The key port_name is shared: it may
 * hold a COM name, a TCP address or a device text.
 */
#include "TfrmPort.h"

#include <windows.h>
#include "win/user.h"

#include <cstring>
#include <string>

#include "TInstrumentLinkFlags.h"
#include "Vcl_util/ControlCaptions.h"
#include "Vcl_util/LumivexGlobals.h"
#include "Vcl_util/PlaceControl.h"
#include "Vcl_util/TStringResource.h"
#include "utility/TIni.h"
#include "vcl/AnsiString.h"

using namespace vcl;

const char DefaultTcpAddress[] = "192.168.1.100";

namespace {

constexpr int DeviceTextSize = 100;

// These texts are also stored as port_type and compared in cbxPortChange, RefreshDevices and
// btnOkClick, so a changed text must be changed there as well.
const char16_t* const PortKinds[] = {u"COM", u"USB", u"Bluetooth", u"WMDC/ActiveSync", u"TCP"};
const char16_t* const ComSpeeds[] = {u"9600",  u"14400",  u"19200",  u"38400", u"56000",
                                     u"57600", u"115200", u"460800", u"921600"};

UnicodeString Wide(const TString& text) { return AnsiString(text.c_str()).ToUnicode(); }
TString Narrow(const UnicodeString& text) { return TString(AnsiString(text).c_str()); }

bool SameText(const TString& a, const char* b) { return strcasecmp(a.c_str(), b) == 0; }

// Selects the item that equals text exactly, when there is one.
void SelectExact(TComboBox* box, const TString& text)
{
  // IndexOf in the VCL may ignore case, hence the second comparison. When nothing matches, the
  // selection made before the call stays.
  const int index = box->Items()->IndexOf(Wide(text));
  if (index >= 0 && box->Items()->Strings(index) == Wide(text))
    box->SetItemIndex(index);
}

using TInitDevicesList = int (*)();
using TGetConnectedDevicesCount = int (*)();
using TGetDeviceText = void (*)(int index, char* buffer);
// As the link libraries define it (its answer goes unused).
using TFreeDevicesList = int (*)();

// The library's device-list calls; each buffer is ended at its last byte,
// whatever the library wrote into it.
struct DeviceList {
  // GetProcAddress gives null for a function the library does not export, so Complete must be
  // asked before any of the pointers is called.
  explicit DeviceList(HMODULE module)
      : init(reinterpret_cast<TInitDevicesList>(GetProcAddress(module, "_InitDevicesList"))),
        count(reinterpret_cast<TGetConnectedDevicesCount>(GetProcAddress(module, "_GetConnectedDevicesCount"))),
        name(reinterpret_cast<TGetDeviceText>(GetProcAddress(module, "_GetDeviceName"))),
        id(reinterpret_cast<TGetDeviceText>(GetProcAddress(module, "_GetDeviceUniqueId"))),
        release(reinterpret_cast<TFreeDevicesList>(GetProcAddress(module, "_FreeDevicesList")))
  {}
  // The name function is required only for Bluetooth, because USB items are built from the
  // identifier alone.
  bool Complete(bool bluetooth) const
  {
    return init != nullptr && count != nullptr && id != nullptr && release != nullptr &&
           (!bluetooth || name != nullptr);
  }
  static std::string Text(TGetDeviceText call, int index)
  {
    // The buffer starts zeroed, so a call that writes nothing gives an empty string. At most 99
    // characters are kept.
    char buffer[DeviceTextSize] = {};
    call(index, buffer);
    buffer[DeviceTextSize - 1] = '\0';
    return buffer;
  }

  TInitDevicesList init;
  TGetConnectedDevicesCount count;
  TGetDeviceText name;
  TGetDeviceText id;
  TFreeDevicesList release;
};

}  // namespace

// A replaceable function, so the message can be sent elsewhere. The box has no owner window, and
// MB_TASKMODAL is what blocks the program's windows on this thread while it is open.
std::function<void(const char*, const char*)> TfrmPort::ErrorBox = [](const char* text, const char* caption) {
  MessageBoxA(nullptr, text, caption, MB_OK | MB_ICONERROR | MB_TASKMODAL);
};

TString DeviceIdentifierOf(const TString& portName)
{
  // The bracket stays in the result: "Meter(1234)" gives "(1234)", which is then compared with the
  // library's identifier. A text without a bracket is returned whole.
  const char* open = std::strchr(portName.c_str(), '(');
  return TString(open != nullptr ? open : portName.c_str());
}

TfrmPort::TfrmPort(TComponent* Owner, const TString& programFolder, TInstrumentLinkFlags* flags)
    : TForm(Owner), programFolder_(programFolder), flags_(flags)
{
  SetCaption(u"Port");
  SetBorderStyle(bsDialog);
  SetBorderIcons(TBorderIcons{} << biSystemMenu);
  Font()->SetName(u"Tahoma");
  Font()->SetSize(8);
  SetClientWidth(286);
  SetClientHeight(207);
  SetPosition(poMainFormCenter);
  SetHelpContext(1005);

  pan0 = PlaceControl<TPanel>(this, this, 8, 8, 270, 36);
  pan0->SetCaption(u"");
  lblPort = PlaceControl<TLabel>(this, pan0, 8, 11, 90, 13);
  cbxPort = PlaceControl<TComboBox>(this, pan0, 110, 7, 150, 21);
  cbxPort->SetStyle(csDropDownList);
  for (const char16_t* kind : PortKinds)
    cbxPort->Items()->Add(kind);
  cbxPort->OnChange = [this](TObject* sender) { cbxPortChange(sender); };

  // The panels for the kinds of port lie on the same rectangle, and cbxPortChange decides which
  // one is visible.
  panCOM = PlaceControl<TPanel>(this, this, 8, 50, 270, 80);
  panCOM->SetCaption(u"");
  lblPortNumber = PlaceControl<TLabel>(this, panCOM, 8, 15, 90, 13);
  cbxPortNumber = PlaceControl<TComboBox>(this, panCOM, 110, 11, 150, 21);
  // The list offers COM1 to COM15. Unlike the other boxes it is not set to csDropDownList, so a
  // different name can be typed or loaded.
  for (int i = 1; i <= 15; ++i)
    cbxPortNumber->Items()->Add(u"COM" + UnicodeString(std::to_string(i).c_str()));
  lblSpeed = PlaceControl<TLabel>(this, panCOM, 8, 49, 90, 13);
  cbxComSpeed = PlaceControl<TComboBox>(this, panCOM, 110, 45, 150, 21);
  cbxComSpeed->SetStyle(csDropDownList);
  for (const char16_t* speed : ComSpeeds)
    cbxComSpeed->Items()->Add(speed);

  panTCP = PlaceControl<TPanel>(this, this, 8, 50, 270, 80);
  panTCP->SetCaption(u"");
  panTCP->SetVisible(false);
  lblIP = PlaceControl<TLabel>(this, panTCP, 8, 15, 90, 13);
  lblIP->SetCaption(u"IP");
  editIP = PlaceControl<TEdit>(this, panTCP, 110, 11, 150, 21);
  lblTCPport = PlaceControl<TLabel>(this, panTCP, 8, 49, 90, 13);
  editTCPport = PlaceControl<TEdit>(this, panTCP, 110, 45, 150, 21);

  panUSB = PlaceControl<TPanel>(this, this, 8, 50, 270, 80);
  panUSB->SetCaption(u"");
  cbxOR23 = PlaceControl<TComboBox>(this, panUSB, 8, 29, 252, 21);
  cbxOR23->SetStyle(csDropDownList);

  panActiveSunc = PlaceControl<TPanel>(this, this, 8, 50, 270, 80);
  panActiveSunc->SetCaption(u"");
  lblActiveSync = PlaceControl<TLabel>(this, panActiveSunc, 8, 8, 254, 64);
  lblActiveSync->SetAutoSize(false);
  lblActiveSync->SetWordWrap(true);

  Bevel1 = PlaceControl<TBevel>(this, this, 8, 136, 270, 2);
  btnReconnect = PlaceControl<TButton>(this, this, 8, 146, 130, 25);
  btnReconnect->OnClick = [this](TObject* sender) { btnReconnectClick(sender); };
  btnFreePort = PlaceControl<TButton>(this, this, 148, 146, 130, 25);
  btnFreePort->OnClick = [this](TObject* sender) { btnFreePortClick(sender); };
  btnOk = PlaceControl<TButton>(this, this, 106, 177, 75, 25);
  btnOk->SetModalResult(mrOk);
  btnOk->SetDefault(true);
  btnOk->OnClick = [this](TObject* sender) { btnOkClick(sender); };

  TIni ini(ConfigFile().c_str());
  ini.Load();
  // USB is selected first and remains if the stored type is missing or is not one of the list's
  // texts.
  cbxPort->SetItemIndex(1);
  SelectExact(cbxPort, TString(ini.GetString("hardware", "port_type", "")));
  const TString portName(ini.GetString("hardware", "port_name", "COM1"));
  cbxPortNumber->SetText(Wide(portName));
  // The last connection may have been another kind, with an address or a device text in port_name.
  // Such a value is replaced here by the first item, COM1.
  if (std::strstr(portName.c_str(), "COM") == nullptr)
    cbxPortNumber->SetItemIndex(0);
  editTCPport->SetText(Wide(TString(ini.GetString("hardware", "tcp_port", "10000"))));
  editIP->SetText(Wide(TString(ini.GetString("hardware", "tcp_ip", DefaultTcpAddress))));
  // This speed remains only when the stored one is not in the list, for instance a TCP port number
  // such as 10000 that btnOkClick wrote to port_speed. Without a stored value the default of 9600
  // is selected.
  cbxComSpeed->SetItemIndex(cbxComSpeed->Items()->IndexOf(u"115200"));
  SelectExact(cbxComSpeed, TString(ini.GetString("hardware", "port_speed", "9600")));
  // Setting ItemIndex in code does not raise OnChange in the VCL, so the handler is called here to
  // show the right panel and list the devices.
  cbxPortChange(this);
  LoadStrings();
}

TString TfrmPort::ConfigFile() const { return programFolder_ + "etc\\otdr_reflect.ini"; }

TString TfrmPort::Kind() const { return Narrow(cbxPort->Text()); }

void TfrmPort::LoadStrings()
{
  SetControlCaptionFromResource(this, StringResource, 22001);
  SetControlCaptionFromResource(lblPort, StringResource, 22006);
  SetControlCaptionFromResource(lblSpeed, StringResource, 22003);
  SetControlCaptionFromResource(btnOk, StringResource, 1000);
  SetControlCaptionFromResource(lblTCPport, StringResource, 22002);
  SetControlCaptionFromResource(btnReconnect, StringResource, 22004);
  SetControlCaptionFromResource(lblPortNumber, StringResource, 22005);
  SetControlCaptionFromResource(lblActiveSync, StringResource, 22007);
  SetControlCaptionFromResource(btnFreePort, StringResource, 22010);
}

void TfrmPort::cbxPortChange(TObject*)
{
  const TString kind = Kind();
  const bool tcp = SameText(kind, "TCP");
  const bool com = SameText(kind, "COM");
  const bool usb = SameText(kind, "USB");
  const bool bluetooth = SameText(kind, "Bluetooth");
  const bool remote = SameText(kind, "WMDC/ActiveSync");
  panTCP->SetVisible(tcp);
  panCOM->SetVisible(com);
  // USB and Bluetooth share one panel and one device list, which is refilled on each change of
  // kind.
  panUSB->SetVisible(usb || bluetooth);
  panActiveSunc->SetVisible(remote);
  if (usb)
    FillUsbDevices();
  if (bluetooth)
    FillBluetoothDevices();
}

void TfrmPort::RefreshDevices()
{
  const TString kind = Kind();
  if (SameText(kind, "USB"))
    FillUsbDevices();
  else if (SameText(kind, "Bluetooth"))
    FillBluetoothDevices();
}

void TfrmPort::FillBluetoothDevices() { FillDevices(true); }

void TfrmPort::FillUsbDevices() { FillDevices(false); }

void TfrmPort::FillDevices(bool bluetooth)
{
  TIni ini(ConfigFile().c_str());
  ini.Load();
  // The name is read from the file again, as btnOkClick may have saved a new one since the window
  // was built.
  const TString portName(ini.GetString("hardware", "port_name", "COM1"));
  cbxOR23->SetEnabled(true);
  cbxOR23->Items()->Clear();
  // While an instrument is connected the link library is not loaded. The stored name becomes the
  // only item, and the box is disabled.
  if (flags_ != nullptr && flags_->Connected) {
    cbxOR23->Items()->Add(Wide(portName));
    cbxOR23->SetItemIndex(0);
    cbxOR23->SetEnabled(false);
    return;
  }
  const TString path = programFolder_ + (bluetooth ? "lib\\link_bt.dll" : "lib\\link_usb.dll");
  HMODULE module = LoadLibraryA(path.c_str());
  // Only a missing USB library is reported. In both cases the list stays empty, and btnOkClick
  // then keeps the stored port_name.
  if (module == nullptr) {
    if (!bluetooth)
      ErrorBox("Device driver library 'winusb.dll' is missing! Try to reinstall the driver.",
               Narrow(Caption()).c_str());
    return;
  }
  const DeviceList list(module);
  if (list.Complete(bluetooth)) {
    // The device list has to be built before it is counted or read, and released once its texts
    // have been copied into the box.
    list.init();
    const int n = list.count();
    if (n <= 0) {
      cbxOR23->SetEnabled(false);
    } else {
      // A stored Bluetooth text holds name and identifier: only the
      // identifier part names the device.
      const TString wanted = bluetooth ? DeviceIdentifierOf(portName) : portName;
      // The first device is selected when none has the stored identifier.
      int selected = 0;
      for (int i = 0; i < n; ++i) {
        const std::string id = DeviceList::Text(list.id, i);
        // A Bluetooth item is the name followed directly by the identifier. This whole text is
        // what btnOkClick stores, and DeviceIdentifierOf takes it apart again.
        const std::string item = bluetooth ? DeviceList::Text(list.name, i) + id : id;
        cbxOR23->Items()->Add(Wide(TString(item.c_str())));
        if (strcasecmp(id.c_str(), wanted.c_str()) == 0)
          selected = i;
      }
      cbxOR23->SetItemIndex(selected);
    }
    // The list is released also when it turned out empty, since init has run in that case too.
    list.release();
  }
  // The pointers in list lead into this library, so it may be unloaded only after the last call
  // through them.
  FreeLibrary(module);
}

void TfrmPort::btnOkClick(TObject*)
{
  // The file is loaded before it is changed, so that saving keeps the keys not set here, such as
  // the TCP values while COM is chosen.
  TIni ini(ConfigFile().c_str());
  ini.Load();
  TIniSection& hardware = *ini.AddSection("hardware");
  const TString kind = Kind();
  hardware.SetString("port_type", kind.c_str());
  hardware.SetString("serialNOr23", "00000");
  if (SameText(kind, "COM")) {
    hardware.SetString("port_name", Narrow(cbxPortNumber->Text()).c_str());
    hardware.SetString("port_speed", Narrow(cbxComSpeed->Text()).c_str());
  } else if (SameText(kind, "TCP")) {
    const TString address = Narrow(editIP->Text());
    const TString port = Narrow(editTCPport->Text());
    // Address and port are stored twice. port_name and port_speed describe the current connection
    // whatever its kind, while tcp_ip and tcp_port keep the values for the next time TCP is
    // chosen.
    hardware.SetString("tcp_ip", address.c_str());
    hardware.SetString("port_name", address.c_str());
    hardware.SetString("tcp_port", port.c_str());
    hardware.SetString("port_speed", port.c_str());
  } else if (SameText(kind, "USB")) {
    // With an empty device list the earlier port_name is kept instead of being overwritten with an
    // empty text.
    if (cbxOR23->Items()->Count() > 0)
      hardware.SetString("port_name", Narrow(cbxOR23->Text()).c_str());
  } else if (SameText(kind, "Bluetooth")) {
    if (cbxOR23->Items()->Count() > 0 && cbxOR23->ItemIndex() >= 0)
      hardware.SetString("port_name", Narrow(cbxOR23->Text()).c_str());
  }
  // Result 4 is reported as missing write permission. The English texts are used when no string
  // resource is loaded.
  if (ini.Save() == 4) {
    const UnicodeString text =
        StringResource ? StringResource->GetString(3103) : UnicodeString(u"Error writing file: no write permissions.");
    const UnicodeString caption = StringResource ? StringResource->GetString(3001) : UnicodeString(u"Error!");
    ErrorBox(Narrow(text).c_str(), Narrow(caption).c_str());
  }
}

void TfrmPort::btnReconnectClick(TObject* Sender)
{
  try {
    // The settings are saved first, so Connect runs with the new choice already in the file. An
    // exception from saving, connecting or refreshing ends in the same message.
    btnOkClick(Sender);
    if (Connect)
      Connect();
    RefreshDevices();
  } catch (...) {
    ErrorBox("Error connecting to device! Please check the device driver.", Narrow(Caption()).c_str());
  }
}

void TfrmPort::btnFreePortClick(TObject*)
{
  if (FreePort)
    FreePort();
  // The flag must be cleared before RefreshDevices, because FillDevices would otherwise show just
  // the stored name in a disabled box instead of searching for devices.
  if (flags_ != nullptr)
    flags_->Connected = false;
  Sleep(100);
  RefreshDevices();
}
