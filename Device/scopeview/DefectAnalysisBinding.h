// The binding between the inspection document and the end-face analyser:
// it sets the analyser's options for the scope type and fibre mode, runs it
// on a frame and draws what it found into a copy of the frame.
#pragma once

#include <memory>
#include <vector>

#include "InspectionSummary.h"
#include "ofd/Ofd.h"
#include "win/imaging.h"

class DefectAnalysisBinding {
public:
  DefectAnalysisBinding() = default;
  ~DefectAnalysisBinding();
  DefectAnalysisBinding(const DefectAnalysisBinding&) = delete;
  DefectAnalysisBinding& operator=(const DefectAnalysisBinding&) = delete;

  // A new analyser for the scope type (1, 2 or 0) and fibre mode (1
  // multimode); FiberDefectAnalyserException when it cannot be set up.
  void Create(int32_t scopeType, int32_t fibreMode);
  void Destroy();
  bool IsCreated() const { return handle_ != nullptr; }

  void SetFibreMode(int32_t mode);
  void SetOverlayStyle(bool rectangles) { rectangles_ = rectangles; }
  bool GetOverlayStyle() const { return rectangles_; }
  int32_t GetScopeType() const { return scopeType_; }
  uint32_t GetVerdict() const { return verdict_; }
  const InspectionSummary& GetLiveSummary() const { return live_; }
  // The analyser's options as they stand (zeros before Create).
  OfdOptions GetOptions() const;
  // The last analysis's result record.
  const OfdResult* GetResult() const { return result_.get(); }

  // The analysed copy of the frame with its overlays (one reference for
  // the caller), or null.
  IBitmapImage* Analyse(IBitmapImage* frame);

private:
  void WriteOptions(int32_t fibreMode);
  void DrawDefects(uint8_t* pixels, int32_t stride, uint32_t width, uint32_t height) const;
  void DrawZones(uint8_t* pixels, int32_t stride, uint32_t width, uint32_t height) const;

  OfdHandle handle_ = nullptr;
  std::unique_ptr<OfdResult> result_;
  OfdImage image_{};
  OfdImage labels_{};
  std::vector<uint8_t> labelPixels_;
  int32_t scopeType_ = 0;
  bool rectangles_ = false;
  uint32_t verdict_ = VerdictFail;
  InspectionSummary live_;
};

// The verdict of an analyser conclusion.
uint32_t VerdictOfConclusion(int32_t conclusion);
