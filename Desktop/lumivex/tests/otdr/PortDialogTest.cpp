// The port dialog: what it reads from and writes to the port settings per
// kind, the device lists of the Bluetooth and USB link libraries, and the
// connected state.
#include <gtest/gtest.h>

#include <filesystem>

#include "LinkWorld.h"
#include "Sd_otdr/TInstrumentLinkFlags.h"
#include "Sd_otdr/TfrmPort.h"

namespace {

// Drives the port dialog through its controls and checks both the screen and etc/otdr_reflect.ini.
// Settings, and Radio where Bluetooth devices are needed, must run before Open, because the dialog
// reads the stored choice and lists the devices while it is built. A click on OK or Reconnect
// writes the choice back to the same ini file. Message boxes end up in boxes, and the shared flags
// tell the dialog whether an instrument is connected.
std::string Narrow(const vcl::UnicodeString& text) { return vcl::AnsiString(text).c_str(); }

class PortDialog : public LinkWorld {
protected:
  // Each key in hardware must end with its own line break, since the [port] header is appended
  // directly after it. That second section lets a test see that saving keeps foreign entries.
  void Settings(const std::string& hardware)
  {
    program.Write("etc/otdr_reflect.ini", "[hardware]\r\n" + hardware + "[port]\r\nCOM=link_serial.dll\r\n");
  }
  std::unique_ptr<TfrmPort> Open()
  {
    // ErrorBox is static and the lambda holds this fixture, so it must not outlive the test;
    // TearDown puts the former handler back.
    TfrmPort::ErrorBox = [this](const char* text, const char*) { boxes.push_back(text); };
    return std::make_unique<TfrmPort>(nullptr, LinkProgram::Folder(), &flags);
  }
  // Builds the device list of the simulated radio: one line for the local adapter, then each given
  // device with the folder added in quotes. The last device needs no line break.
  void Radio(const std::string& devices)
  {
    const std::filesystem::path local = win::ToHostPath(u"C:\\Windows\\Bluetooth");
    const std::string folder = local.string();
    std::filesystem::create_directories(local);
    std::string text = "local 00:11:22:33:44:55 \"desk\"\n";
    std::istringstream lines(devices);
    for (std::string line; std::getline(lines, line);)
      text += line + " \"" + folder + "\"\n";
    std::ofstream(local / "devices.txt") << text;
  }

  void TearDown() override { TfrmPort::ErrorBox = previousBox; }

  TInstrumentLinkFlags flags;
  std::vector<std::string> boxes;
  // Saved while the fixture is constructed, before Open can replace the handler.
  std::function<void(const char*, const char*)> previousBox = TfrmPort::ErrorBox;
};

TEST_F(PortDialog, ReadsTheStoredChoice)
{
  // Kinds are matched with their case: "com" is not COM, so the dialog stays on USB while COM2 is
  // still taken over. A speed off the list leaves 115200, whereas a missing key gives 9600.
  struct Case {
    const char* ini;
    const char* kind;
    const char* portNumber;
    const char* speed;
    bool com, tcp, usb, remote;
  } cases[] = {
      {"port_type=COM\r\nport_name=COM7\r\nport_speed=57600\r\n", "COM", "COM7", "57600", true, false, false, false},
      // A speed off the list and a kind off the list keep the presets.
      {"port_type=com\r\nport_name=COM2\r\nport_speed=1200\r\n", "USB", "COM2", "115200", false, false, true, false},
      // An address selects COM1; no speed reads as 9600.
      {"port_type=TCP\r\nport_name=10.0.0.5\r\n", "TCP", "COM1", "9600", false, true, false, false},
      {"port_type=WMDC/ActiveSync\r\n", "WMDC/ActiveSync", "COM1", "9600", false, false, false, true},
      {"", "USB", "COM1", "9600", false, false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ini);
    Settings(c.ini);
    auto form = Open();
    EXPECT_EQ(Narrow(form->cbxPort->Text()), c.kind);
    EXPECT_EQ(Narrow(form->cbxPortNumber->Text()), c.portNumber);
    EXPECT_EQ(Narrow(form->cbxComSpeed->Text()), c.speed);
    EXPECT_EQ(form->panCOM->Visible(), c.com);
    EXPECT_EQ(form->panTCP->Visible(), c.tcp);
    EXPECT_EQ(form->panUSB->Visible(), c.usb);
    EXPECT_EQ(form->panActiveSunc->Visible(), c.remote);
  }
}

TEST_F(PortDialog, TcpStoresAddressAndPortUnderBothKeys)
{
  Settings("port_type=TCP\r\n");
  auto form = Open();
  // The settings hold no address or port, so both fields show their defaults before the test types
  // over them.
  EXPECT_EQ(Narrow(form->editTCPport->Text()), "10000");
  EXPECT_EQ(Narrow(form->editIP->Text()), DefaultTcpAddress);
  form->editIP->SetText(u"10.1.2.3");
  form->editTCPport->SetText(u"2000");
  form->btnOkClick(nullptr);
  const std::string ini = program.Read("etc/otdr_reflect.ini");
  // The address goes to tcp_ip and port_name, the port to tcp_port and port_speed. The search is
  // for substrings, so neither the order of the keys nor their section is checked.
  for (const char* line : {"port_type=TCP", "serialNOr23=00000", "tcp_ip=10.1.2.3", "port_name=10.1.2.3",
                           "tcp_port=2000", "port_speed=2000"})
    EXPECT_NE(ini.find(line), std::string::npos) << line;
  EXPECT_NE(ini.find("COM=link_serial.dll"), std::string::npos);  // the rest stays
}

TEST_F(PortDialog, ComStoresPortAndSpeed)
{
  Settings("port_type=COM\r\nport_name=COM1\r\n");
  auto form = Open();
  form->cbxPortNumber->SetText(u"COM4");
  // The speed is chosen by its index, so 921600 has to be in the list; IndexOf answers -1 for a
  // text it does not find.
  form->cbxComSpeed->SetItemIndex(form->cbxComSpeed->Items()->IndexOf(u"921600"));
  form->btnOkClick(nullptr);
  const std::string ini = program.Read("etc/otdr_reflect.ini");
  EXPECT_NE(ini.find("port_name=COM4"), std::string::npos);
  EXPECT_NE(ini.find("port_speed=921600"), std::string::npos);
}

// A stored Bluetooth text holds the name and the identifier; reopening
// finds the device by the identifier and OK keeps it.
TEST_F(PortDialog, BluetoothListFindsTheStoredDeviceByItsIdentifier)
{
  // The stored device is the second of the two, so index 1 can only come from a match and not from
  // a default first entry.
  Radio("device 00:80:98:00:00:01 \"OTDR 1111\"\ndevice 00:80:98:00:00:02 \"OTDR 2222\"");
  Settings("port_type=Bluetooth\r\nport_name=OTDR 2222(00:80:98:00:00:02)\r\n");
  auto form = Open();
  ASSERT_EQ(form->cbxOR23->Items()->Count(), 2);
  EXPECT_TRUE(form->cbxOR23->Enabled());
  EXPECT_EQ(form->cbxOR23->ItemIndex(), 1);
  EXPECT_EQ(Narrow(form->cbxOR23->Text()), "OTDR 2222(00:80:98:00:00:02)");
  form->btnOkClick(nullptr);
  EXPECT_NE(program.Read("etc/otdr_reflect.ini").find("port_name=OTDR 2222(00:80:98:00:00:02)"), std::string::npos);
  // A text without brackets is returned whole as the identifier.
  EXPECT_EQ(DeviceIdentifierOf("no brackets").c_str(), std::string("no brackets"));
}

TEST_F(PortDialog, WhileConnectedTheListHoldsOnlyTheStoredName)
{
  Radio("device 00:80:98:00:00:01 \"OTDR 1111\"");
  // The stored device is not among those the radio reports. If it is the only entry, the dialog
  // took it from the settings and did not search.
  Settings("port_type=Bluetooth\r\nport_name=Mine(00:80:98:00:00:09)\r\n");
  flags.Connected = true;
  auto form = Open();
  ASSERT_EQ(form->cbxOR23->Items()->Count(), 1);
  EXPECT_EQ(Narrow(form->cbxOR23->Text()), "Mine(00:80:98:00:00:09)");
  EXPECT_FALSE(form->cbxOR23->Enabled());
  // Freeing the port lists the devices again.
  bool freed = false;
  // The dialog leaves the actual release to this callback; the click itself clears Connected and
  // fills the list again.
  form->FreePort = [&] { freed = true; };
  form->btnFreePortClick(nullptr);
  EXPECT_TRUE(freed);
  EXPECT_FALSE(flags.Connected.load());
  EXPECT_EQ(form->cbxOR23->Items()->Count(), 1);
  EXPECT_TRUE(form->cbxOR23->Enabled());
  // The count is 1 both before and after, so only the text shows that the list was renewed.
  EXPECT_EQ(Narrow(form->cbxOR23->Text()), "OTDR 1111(00:80:98:00:00:01)");
}

TEST_F(PortDialog, UsbListEndsEachBufferAndMissingLibraryIsReported)
{
  Settings("port_type=USB\r\nport_name=usb-otdr-0001\r\n");
  {
    // The link library is not in the program folder yet: the list stays empty and exactly one box
    // appears. This form is gone before the library is copied in and a second one opened.
    auto form = Open();
    EXPECT_EQ(form->cbxOR23->Items()->Count(), 0);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "Device driver library 'winusb.dll' is missing! Try to reinstall the driver.");
  }
  std::filesystem::copy_file(std::filesystem::path(USB_DIR) / "link_usb.so", program.program_ / "lib" / "link_usb.so");
  auto form = Open();
  ASSERT_EQ(form->cbxOR23->Items()->Count(), 2);
  EXPECT_EQ(form->cbxOR23->ItemIndex(), 0);  // matched without case
  // The second entry must be exactly 99 characters long, with nothing read past its end.
  EXPECT_EQ(Narrow(form->cbxOR23->Items()->Strings(1)), std::string(99, 'X'));
}

TEST_F(PortDialog, ReconnectStoresThenConnects)
{
  Settings("port_type=COM\r\nport_name=COM3\r\n");
  auto form = Open();
  int connects = 0;
  form->Connect = [&] {
    // Checked inside the callback, since only there does it prove the order. Settings did not
    // write this key, so finding it means that the dialog had already stored its choice.
    EXPECT_NE(program.Read("etc/otdr_reflect.ini").find("serialNOr23=00000"), std::string::npos);
    ++connects;
  };
  form->btnReconnectClick(nullptr);
  EXPECT_EQ(connects, 1);
  // The exception must not leave the click handler. The user sees a fixed text instead of the
  // message of the exception, and the successful first click added no box.
  form->Connect = [] { throw std::runtime_error("driver"); };
  form->btnReconnectClick(nullptr);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], "Error connecting to device! Please check the device driver.");
}

}  // namespace
