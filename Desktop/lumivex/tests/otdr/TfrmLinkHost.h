// The host program's window: it plays the main window's part in the
// instrument link with the simulated instrument on "COM3" of this
// process, so a person (or winrun) can connect, watch the power and see
// the setup progress window.
#pragma once

#include "Sd_otdr/TMeasure.h"
#include "TfrmTraceView.h"

#include <memory>

#include "InstrumentLinkHost.h"
#include "SerialInstrument.h"
#include "Vcl_util/TStringResource.h"
#include "utility/TLogFile.h"
#include "vcl/TButton.h"
#include "vcl/TForm.h"
#include "vcl/TStaticText.h"
#include "win/serial.h"

class TModules;

class TfrmLinkHost : public vcl::TForm {
public:
  explicit TfrmLinkHost(vcl::TComponent* Owner);
  ~TfrmLinkHost() override;

  // port type of etc/otdr_reflect.ini: COM, SLOW or one without a library.
  void ConnectBy(const char* portType);
  void SetExternalLight(bool on);
  void StartMeasurement();
  void StopMeasurement(int request);
  void ShowPortDialog();

  vcl::TStaticText* lblConnected;

private:
  vcl::TButton* AddButton(int left, int top, const char16_t* caption, std::function<void()> action);
  void PrepareProgramFolder();
  void Shutdown();

  TString folder_;
  std::unique_ptr<TStringResource> strings_;
  std::unique_ptr<TLogFile> log_;
  std::unique_ptr<TModules> modules_;
  std::unique_ptr<win::serial::PseudoTerminal> line_;
  std::unique_ptr<SerialInstrument> instrument_;
  std::unique_ptr<InstrumentLinkHost> host_;
  std::unique_ptr<TfrmTraceView> view_;
  std::unique_ptr<TMeasure> measure_;
};
