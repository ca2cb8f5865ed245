/*
 * Reads the instrument's power again and again on a lowest-priority thread and announces each
 * valid reading. Start creates the thread, Run loops until a stop is asked or the device throws,
 * and StopAndJoin waits for the end and frees the thread object. InstrumentLock is held only
 * around the reading itself.
 */
#include "appcore/LiveFBDetect.h"

#include <limits>

#include "appcore/CDeviceException.h"
#include "appcore/InstrumentLock.h"
#include "appcore/OtdrDevice.h"
#include "appcore/ThresholdsIni.h"
#include "devui/FatalAssertion.h"
#include "utility/TIni.h"

namespace {
constexpr const char* kAssertSource = "LiveFBDetect.cpp";
}

LiveFBDetect::LiveFBDetect(OtdrDevice* device) : device_(device)
{
  TIni ini(ThresholdsIniPath().c_str());
  if (ini.Load() == 0) {
    warningThreshold = ReadPowerDouble(ini, "THP", kDefaultWarningThreshold);
    scaleTop = ReadPowerDouble(ini, "THE", kDefaultScaleTop);
  }
}

LiveFBDetect::~LiveFBDetect() { StopAndJoin(); }

void LiveFBDetect::Start()
{
  // A detector that ended by itself leaves thread_ set, so StopAndJoin has to run before it can
  // start again.
  if (threadRunning || thread_ != nullptr)
    return;
  thread_ = AfxBeginThread(&LiveFBDetect::LiveFiberDetectorThread, this, THREAD_PRIORITY_LOWEST, 0, CREATE_SUSPENDED);
  if (thread_ == nullptr)
    return;
  // With auto-delete on, the thread object would free itself at its end and StopAndJoin would use
  // a dangling pointer.
  thread_->m_bAutoDelete = FALSE;
  // Running from now on, so that a stop asked before the thread's first
  // step is not lost.
  threadRunning = true;
  thread_->ResumeThread();
}

void LiveFBDetect::RequestStop()
{
  if (threadRunning) {
    stopRequest = true;
    wake_.SetEvent();
  }
}

void LiveFBDetect::StopAndJoin()
{
  if (thread_ == nullptr)
    return;
  RequestStop();
  WaitServingSentMessages(thread_->m_hThread, INFINITE);
  delete thread_;
  thread_ = nullptr;
}

void LiveFBDetect::SetWarningThreshold(double value)
{
  TIni ini(ThresholdsIniPath().c_str());
  if (ini.Load() != 0)
    return;
  // The threshold is kept in thousandths of the caller's unit: 0.5 is stored as 500.
  WritePowerThreshold(ini, value * 1000);
  warningThreshold = value * 1000;
  ini.Save();
}

UINT LiveFBDetect::LiveFiberDetectorThread(LPVOID parameter)
{
  static_cast<LiveFBDetect*>(parameter)->Run();
  return 0;
}

void LiveFBDetect::Run()
{
  threadRunning = true;
  startedSource.Send(reinterpret_cast<WPARAM>(this), 0);
  try {
    while (!stopRequest) {
      InstrumentLock().Lock(INFINITE);
      bool held = true;
      try {
        FATAL_ASSERT_TEXT(device_ != nullptr, "otdrDevice.get()");
        const PowerReading reading = device_->GetPower();
        if (reading.valid) {
          // The largest double is replaced by the top of the scale, itself kept in thousandths: a
          // scaleTop of 5000 gives 5.
          power = reading.value == std::numeric_limits<double>::max() ? scaleTop * 0.001 : reading.value;
          InstrumentLock().Unlock();
          // Tells the handler below that the lock is already released, so an exception from Send
          // does not unlock twice.
          held = false;
          readingSource.Send(reinterpret_cast<WPARAM>(this), 0);
        }
      } catch (...) {
        if (held)
          InstrumentLock().Unlock();
        throw;
      }
      if (held)
        InstrumentLock().Unlock();
      ::WaitForSingleObject(wake_.m_hObject, kReadingPeriodMs);
    }
  } catch (const CDeviceException&) {
    // A device that cannot answer ends the detector.
  }
  threadRunning = false;
  stopRequest = false;
  wake_.ResetEvent();
  stoppedSource.Send(reinterpret_cast<WPARAM>(this), 0);
}
