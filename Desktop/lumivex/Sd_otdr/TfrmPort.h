// The port dialog: how the desktop reaches the instrument (serial port,
// USB, Bluetooth, the handheld's remote-API link or TCP), the discovered
// devices of the USB and Bluetooth link libraries, and reconnecting or
// freeing the port on the spot.
#pragma once

#include <functional>

#include "utility/TString.h"
#include "vcl/StdCtrls.h"
#include "vcl/TBevel.h"
#include "vcl/TButton.h"
#include "vcl/TComboBox.h"
#include "vcl/TEdit.h"
#include "vcl/TForm.h"
#include "vcl/TLabel.h"
#include "vcl/TPanel.h"

struct TInstrumentLinkFlags;

class TfrmPort : public vcl::TForm {
public:
  // programFolder with its final separator; flags are the main window's.
  TfrmPort(vcl::TComponent* Owner, const TString& programFolder, TInstrumentLinkFlags* flags);

  void cbxPortChange(vcl::TObject* Sender);
  void btnOkClick(vcl::TObject* Sender);
  void btnReconnectClick(vcl::TObject* Sender);
  void btnFreePortClick(vcl::TObject* Sender);
  void RefreshDevices();
  void FillBluetoothDevices();
  void FillUsbDevices();
  void LoadStrings();

  // The main window's part: its connect command, and stopping the power
  // polling with a quick stop of a running measurement, the port released.
  std::function<void()> Connect;
  std::function<void()> FreePort;
  // The dialog's error boxes, process-wide: the system's unless replaced.
  static std::function<void(const char* text, const char* caption)> ErrorBox;

  vcl::TPanel* pan0;
  vcl::TLabel* lblPort;
  vcl::TComboBox* cbxPort;
  vcl::TPanel* panCOM;
  vcl::TLabel* lblPortNumber;
  vcl::TComboBox* cbxPortNumber;
  vcl::TLabel* lblSpeed;
  vcl::TComboBox* cbxComSpeed;
  vcl::TPanel* panTCP;
  vcl::TLabel* lblIP;
  vcl::TEdit* editIP;
  vcl::TLabel* lblTCPport;
  vcl::TEdit* editTCPport;
  vcl::TPanel* panUSB;
  vcl::TComboBox* cbxOR23;
  vcl::TPanel* panActiveSunc;
  vcl::TLabel* lblActiveSync;
  vcl::TBevel* Bevel1;
  vcl::TButton* btnReconnect;
  vcl::TButton* btnFreePort;
  vcl::TButton* btnOk;

private:
  TString ConfigFile() const;
  TString Kind() const;
  void FillDevices(bool bluetooth);

  TString programFolder_;
  TInstrumentLinkFlags* flags_;
};

// The address the TCP kind starts with until one is stored.
extern const char DefaultTcpAddress[];
// The part of a stored Bluetooth device text that identifies the device:
// from its first "(" on (the whole text when it has none).
TString DeviceIdentifierOf(const TString& portName);
