// The inspection document: the decoded camera frame, its analysed copy, the
// analysis binding, the shown summary, the settings of analysis and
// display, the streaming state and the imaging factory, with the lock that
// orders the streaming thread against the other threads.
#pragma once

#include <afxmt.h>
#include <afxwin.h>

#include <atomic>
#include <memory>
#include <thread>

#include "DefectAnalysisBinding.h"
#include "InspectionSummary.h"
#include "win/imaging.h"

// One opening of the camera driver.
struct CameraContext {
  std::atomic<bool> streamingOk{false};
  HANDLE driver = INVALID_HANDLE_VALUE;
  // True from the stream's start until StopStreaming.
  std::atomic<bool> threadActive{false};
};

// The parameters StartStreaming keeps.
struct StreamParameters {
  int32_t scopeType = 0;
  std::shared_ptr<CameraContext> context;
  uint16_t category = 0;
  uint16_t index = 0;
  uint32_t frameInterval = 0;  // 100 ns
  RECT imageRect{};
};

class CBitmapDocument {
public:
  // Makes the imaging factory; tests may swap the maker (null: COM).
  using FactoryMaker = HRESULT (*)(IImagingFactory** factory);
  static void SetFactoryMaker(FactoryMaker maker);

  CBitmapDocument();
  ~CBitmapDocument();
  CBitmapDocument(const CBitmapDocument&) = delete;
  CBitmapDocument& operator=(const CBitmapDocument&) = delete;

  void ReleaseImagingFactory();
  void CreateImagingFactory();
  void ReinitImaging();
  IImagingFactory* GetImagingFactory() const { return imagingFactory_; }

  // Not referenced for the caller; under the lock.
  IBitmapImage* CurrentImage() const;
  void SetFibreMode(int32_t mode);
  void SetOverlayStyle(bool rectangles);
  void AnalyseCurrentFrame();
  void NotifyView();
  // Destroys and creates the binding for the document's scope type and mode.
  void RecreateBinding(int32_t scopeType, int32_t fibreMode);

  // Whether a streaming thread runs (a context whose thread was started and
  // not stopped).
  bool IsStreamThreadActive() const;
  // Waits for a streaming thread that was asked to stop, serving the
  // messages it sends meanwhile.
  void JoinStreamingThread();

  CCriticalSection lock;
  IBitmapImage* composedCapture = nullptr;
  IBitmapImage* frameImage = nullptr;
  IBitmapImage* analysedImage = nullptr;
  DefectAnalysisBinding binding;
  InspectionSummary shownSummary;
  int32_t fibreMode = 0;
  HRESULT lastImagingResult = S_OK;
  bool composed = false;
  std::atomic<bool> analysisDisplay{true};
  std::atomic<bool> stopRequest{false};
  std::atomic<bool> streaming{false};
  std::atomic<int32_t> autoFreezeSeconds{2};
  CWnd* view = nullptr;
  StreamParameters stream;
  std::thread streamingThread;

private:
  IImagingFactory* imagingFactory_ = nullptr;
  bool comInitialised_ = false;
};

// A new imaging factory through the maker in use.
HRESULT MakeImagingFactory(IImagingFactory** factory);

// Releases a reference and clears the pointer.
template <class T>
void ReleaseAndClear(T*& pointer)
{
  if (pointer)
    pointer->Release();
  pointer = nullptr;
}
