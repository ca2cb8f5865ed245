/*
 * Keeps the camera frame and its analysed copy, and carries a frame through analysis to the
 * window. AnalyseCurrentFrame runs frameImage through the binding into analysedImage and the
 * summary, CurrentImage picks the one on display, and NotifyView has the window draw it. The
 * methods that change images, binding or factory take the lock; construction and destruction do
 * not. To end a stream, its context's threadActive is cleared first and JoinStreamingThread is
 * called after.
 */
#include "BitmapDocument.h"

#include "devui/FatalAssertion.h"
#include "win/handle.h"
#include "win/objbase.h"
#include "win/timeapi.h"
#include "win/user.h"

namespace {

constexpr const char* kAssertSource = "BitmapDocument";

HRESULT CreateThroughCom(IImagingFactory** factory)
{
  return CoCreateInstance(CLSID_ImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IImagingFactory,
                          reinterpret_cast<void**>(factory));
}

// One maker serves the whole process, so a swap affects every factory made afterwards, in existing
// documents too.
CBitmapDocument::FactoryMaker g_factoryMaker = &CreateThroughCom;

}  // namespace

HRESULT MakeImagingFactory(IImagingFactory** factory) { return g_factoryMaker(factory); }

void CBitmapDocument::SetFactoryMaker(FactoryMaker maker) { g_factoryMaker = maker ? maker : &CreateThroughCom; }

CBitmapDocument::CBitmapDocument()
{
  // Only a successful call may be balanced by CoUninitialize. If the thread already has another
  // threading model the call fails, and the destructor must then leave COM alone.
  comInitialised_ = SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED));
  lastImagingResult = g_factoryMaker(&imagingFactory_);
  if (FAILED(lastImagingResult))
    imagingFactory_ = nullptr;
}

// The order matters: the thread is told to stop and joined before its driver handle is closed and
// the images are released, and COM goes last because the images and the factory are COM objects.
CBitmapDocument::~CBitmapDocument()
{
  stopRequest = true;
  if (stream.context)
    stream.context->threadActive = false;
  if (streamingThread.joinable())
    streamingThread.join();
  if (stream.context && stream.context->driver != INVALID_HANDLE_VALUE)
    CloseHandle(stream.context->driver);
  ReleaseAndClear(composedCapture);
  ReleaseAndClear(frameImage);
  ReleaseAndClear(analysedImage);
  binding.Destroy();
  if (imagingFactory_)
    imagingFactory_->Release();
  imagingFactory_ = nullptr;
  if (comInitialised_)
    CoUninitialize();
}

void CBitmapDocument::ReleaseImagingFactory()
{
  CSingleLock guard(&lock, TRUE);
  if (!imagingFactory_)
    return;
  IImagingFactory* factory = imagingFactory_;
  imagingFactory_ = nullptr;
  // This must be the last reference; anything that still holds the factory trips the assertion.
  FATAL_ASSERT_TEXT(!factory->Release(), "!pImgFactory->Release()");
}

void CBitmapDocument::CreateImagingFactory()
{
  CSingleLock guard(&lock, TRUE);
  lastImagingResult = g_factoryMaker(&imagingFactory_);
  FATAL_ASSERT_TEXT(SUCCEEDED(lastImagingResult) && imagingFactory_, "No init image factory");
}

// COM stays initialised on the thread that made the document; the factory
// alone is made again.
void CBitmapDocument::ReinitImaging()
{
  // The critical section can be entered again by its owner, so it is held across both calls and no
  // thread that takes the lock finds the factory missing in between.
  CSingleLock guard(&lock, TRUE);
  ReleaseImagingFactory();
  CreateImagingFactory();
}

IBitmapImage* CBitmapDocument::CurrentImage() const { return analysisDisplay ? analysedImage : frameImage; }

bool CBitmapDocument::IsStreamThreadActive() const { return stream.context && stream.context->threadActive; }

void CBitmapDocument::SetFibreMode(int32_t mode)
{
  CSingleLock guard(&lock, TRUE);
  binding.SetFibreMode(mode);
  fibreMode = mode;
  if (!IsStreamThreadActive())
    AnalyseCurrentFrame();
}

void CBitmapDocument::SetOverlayStyle(bool rectangles)
{
  {
    // The inner scope frees the lock before NotifyView, whose synchronous message could otherwise
    // wait for a thread that is itself waiting for the lock.
    CSingleLock guard(&lock, TRUE);
    binding.SetOverlayStyle(rectangles);
    if (!IsStreamThreadActive())
      AnalyseCurrentFrame();
  }
  NotifyView();
}

void CBitmapDocument::AnalyseCurrentFrame()
{
  CSingleLock guard(&lock, TRUE);
  if (!frameImage)
    return;
  // On a null result the former picture and summary both stay, so they still belong together.
  IBitmapImage* analysed = binding.Analyse(frameImage);
  if (!analysed)
    return;
  ReleaseAndClear(analysedImage);
  analysedImage = analysed;
  shownSummary = binding.GetLiveSummary();
}

void CBitmapDocument::NotifyView()
{
  HWND target = nullptr;
  {
    CSingleLock guard(&lock, TRUE);
    if (view && CurrentImage())
      target = view->GetSafeHwnd();
  }
  if (target)
    ::SendMessageW(target, WM_DRAWITEM, 0, 0);
}

void CBitmapDocument::RecreateBinding(int32_t scopeType, int32_t mode)
{
  CSingleLock guard(&lock, TRUE);
  // The style is read before Destroy and set again before Create, so the user's choice outlives
  // the binding.
  const bool rectangles = binding.GetOverlayStyle();
  binding.Destroy();
  binding.SetOverlayStyle(rectangles);
  binding.Create(scopeType, mode);
}

void CBitmapDocument::JoinStreamingThread()
{
  if (!streamingThread.joinable())
    return;
  // A thread cannot join itself, so it is detached; the driver handle is then left for the
  // destructor to close.
  if (streamingThread.get_id() == std::this_thread::get_id()) {
    streamingThread.detach();
    return;
  }
  // The thread may be inside its synchronous redraw: serve it meanwhile.
  while (streaming) {
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      ::TranslateMessage(&msg);
      ::DispatchMessageW(&msg);
    }
    Sleep(5);
  }
  streamingThread.join();
  // The stream was stopped while the thread still used the driver.
  if (stream.context && !stream.context->threadActive && stream.context->driver != INVALID_HANDLE_VALUE) {
    CloseHandle(stream.context->driver);
    // Marks the handle as closed so that the destructor does not close it a second time.
    stream.context->driver = INVALID_HANDLE_VALUE;
  }
}
