/*
 * Carries a connection attempt from a fresh TOTDR to its end. BeginConnect starts the instrument's
 * thread, a caller or the modal window waits for the outcome, and EndConnect either writes the
 * parameter file and starts polling, or stops the thread and releases the port. The polling thread
 * and the window are handed plain pointers to the instrument, so both must be gone before it is
 * replaced or destroyed.
 */
#include "InstrumentLinkHost.h"

#include "Sd_otdr/TParametersMF.h"
#include "vcl/Controls.h"
#include "vcl/TScreen.h"

using namespace vcl;

InstrumentLinkHost::InstrumentLinkHost(const TString& programFolder)
    : ProgramFolder(programFolder),
      Instrument(std::make_unique<TOTDR>(programFolder, nullptr)),
      PowerWindow(std::make_unique<TfrmPowerMeas>(nullptr)),
      ProgressWindow(std::make_unique<TfrmProgress>(nullptr))
{}

InstrumentLinkHost::~InstrumentLinkHost()
{
  StopPowerPolling();
  ConnectionWindow.reset();
  Instrument.reset();
}

TOTDR& InstrumentLinkHost::BeginConnect()
{
  StopPowerPolling();
  ConnectionWindow.reset();
  Instrument.reset();
  Flags.Connected.store(false, std::memory_order_release);
  Instrument = std::make_unique<TOTDR>(ProgramFolder, nullptr);
  Instrument->StartConnection();
  return *Instrument;
}

void InstrumentLinkHost::EndConnect(int modalResult)
{
  if (modalResult == mrOk) {
    Flags.Connected.store(true, std::memory_order_release);
    WriteParameterFile();
    StartPowerPolling();
    return;
  }
  Flags.Connected.store(false, std::memory_order_release);
  const TCursor saved = Screen->Cursor();
  Screen->SetCursor(crHourGlass);
  // The thread may still be inside the port, so it is stopped before the port is released. This
  // can take a while, hence the hourglass.
  Instrument->StopConnection();
  Instrument->ReleasePort();
  Screen->SetCursor(saved);
}

int InstrumentLinkHost::Connect()
{
  BeginConnect();
  bool connected = false;
  ConnectionWindow = std::make_unique<TfrmConnection>(nullptr, Instrument.get(), &connected);
  const int result = ConnectionWindow->ShowModal();
  EndConnect(result);
  return result;
}

int InstrumentLinkHost::WriteParameterFile()
{
  TOTDR& otdr = *Instrument;
  Parameters = std::make_unique<lumivex::TArrayParameters>(otdr.Model, otdr.ParamDescriptionFile.c_str());
  TString laser = otdr.Unit->GetActiveLaserName();
  Parameters->ReadLaser(otdr.LaserFile.c_str(), otdr.Unit->ID.c_str(), laser, 1);
  otdr.Unit->SelectLaserByName(laser.c_str());
  lumivex::TParametersMF record;
  record.Assign(*Parameters, *otdr.Unit);
  return record.WriteToFile(otdr.MeasParamFile.c_str());
}

bool InstrumentLinkHost::StartPowerPolling()
{
  // A running poll is kept; one that has finished is replaced.
  if (Power != nullptr && !Power->Finished())
    return true;
  Power.reset();
  if (Instrument == nullptr || Instrument->Initialised == 0)
    return false;
  int value = 0;
  int mode = 0;
  // A trial call: 0 means the module does not answer, and no thread is created.
  if (Instrument->CallService(15, &value, &mode) == 0)
    return false;
  // Created suspended, so the priority is set before it runs.
  Power = std::make_unique<TPowerMeasure>(true, PowerWindow.get(), Instrument.get(), &Flags);
  Power->SetPriority(tpNormal);
  Power->Start();
  return true;
}

void InstrumentLinkHost::StopPowerPolling()
{
  if (Power == nullptr)
    return;
  Power->Terminate();
  // A thread that was never started would never finish, so only a started one is waited for.
  if (Power->Started())
    Power->WaitFor();
  Power.reset();
}

void InstrumentLinkHost::ShowPowerMeter()
{
  PowerWindow->Hide();
  // Set while the window is hidden, so it is already in service mode when shown.
  PowerWindow->ServiceMode.store(true, std::memory_order_release);
  PowerWindow->Show();
}
