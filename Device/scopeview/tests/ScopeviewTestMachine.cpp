/*
 * Sets up and takes down the process-wide state that the inspection code relies on: clock,
 * resource module, log, imaging factory, camera driver and camera settings. Tests then either run
 * a whole stream on the streaming thread or decode a single generated frame without one. The
 * manual clock is shared by fixture and stream, so progress is measured in camera time and real
 * time serves only to notice a stall. Because the state is global, only one fixture can be alive
 * at a time.
 */
#include "ScopeviewTestMachine.h"

#include <chrono>
#include <thread>

#include "CameraStreaming.h"
#include "devui/Logging.h"
#include "standin/path.h"
#include "win/module.h"

namespace {

// Makes the factory object directly, so no COM activation or registration is needed.
HRESULT DirectFactory(IImagingFactory** factory)
{
  *factory = CreateImagingFactoryObject();
  return S_OK;
}

}  // namespace

ScopeviewTest::ScopeviewTest()
{
  win::SetClock(clock_);
  language_ = LoadLibraryW(win::ToWindowsPath(std::filesystem::path(LANGUAGE_LIBRARY)).c_str());
  AfxSetResourceHandle(language_);
  log_ = std::make_unique<TLogFile>((machine_.Root() / "Scope.log").string().c_str(), true, 0);
  LogFile = log_.get();
  CBitmapDocument::SetFactoryMaker(&DirectFactory);
  win::RegisterStreamDriver(u"CAM1:", std::make_shared<CameraDriver>());
  SetCameraSettings(camera_);
}

ScopeviewTest::~ScopeviewTest()
{
  // The camera context goes first, while its driver is still registered. The global pointers to
  // the log, the language library and the clock are cleared before the members behind them are
  // destroyed.
  ForgetCameraContext();
  SetCameraSettings(nullptr);
  win::UnregisterStreamDriver(u"CAM1:");
  CBitmapDocument::SetFactoryMaker(nullptr);
  LogFile = nullptr;
  AfxSetResourceHandle(nullptr);
  if (language_)
    FreeLibrary(language_);
  win::SetClock(nullptr);
}

void ScopeviewTest::SetCamera(DWORD model, std::vector<std::string> scenes, int sceneFrames)
{
  camera_->model = model;
  camera_->scenes = std::move(scenes);
  camera_->sceneFrames = sceneFrames;
}

bool ScopeviewTest::StreamUntil(CBitmapDocument& document, const std::function<bool()>& done)
{
  if (!InitCamera())
    return false;
  auto context = CurrentCameraContext();
  DWORD model = 0;
  QueryModel(*context, model);
  // An unknown model gives type 0 and no interval of its own. The stream is then started with
  // 1000000, so that such a model can be tested too.
  const int32_t type = model == 2760 ? 1 : model == 3141 ? 2 : 0;
  const DWORD interval = type == 1 ? 1333333 : type == 2 ? 1000000 : 0;
  if (StartStreaming(document, type, context, 1, 3, interval ? interval : 1000000, 0, 0, 320, 240) != 0)
    return false;
  // The stream is given up after two minutes of the camera's time, or when
  // it stalls: the camera's time stands still for 20 s of real time. How
  // long its frames take to make and decode on the host (a sanitized build,
  // a loaded machine) is not what is tested.
  auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  const uint64_t cameraStart = clock_->TickMs();
  uint64_t cameraTime = cameraStart;
  bool met = false;
  while (std::chrono::steady_clock::now() < limit && cameraTime - cameraStart < 120000) {
    {
      // The streaming thread changes the document, so done runs under its lock. It must therefore
      // not wait for that thread.
      CSingleLock guard(&document.lock, TRUE);
      met = done();
    }
    if (met)
      break;
    // Every step of the camera's clock renews the 20 s, so a slow host is not cut off as long as
    // frames keep coming.
    if (const uint64_t now = clock_->TickMs(); now != cameraTime) {
      cameraTime = now;
      limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  // Stop, join, then forget the context, also when done was never met. After the join no other
  // thread touches the document, so tests read it without the lock.
  StopStreaming(document);
  document.JoinStreamingThread();
  ForgetCameraContext();
  return met;
}

IBitmapImage* ScopeviewTest::DecodedFrame(CBitmapDocument& document, DWORD model, const std::string& scene,
                                          uint64_t index)
{
  const std::vector<uint8_t> frame = MakeCameraFrame(model, scene, index);
  // GetBMI goes by the scope type, so it is set first. The bitmap stays null if decoding fails,
  // otherwise the caller releases it.
  document.stream.scopeType = model == 2760 ? 1 : model == 3141 ? 2 : 0;
  IBitmapImage* bitmap = nullptr;
  GetBMI(document, frame.data(), static_cast<DWORD>(frame.size()), &bitmap);
  return bitmap;
}
