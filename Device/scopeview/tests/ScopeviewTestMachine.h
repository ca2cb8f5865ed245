// A machine for the inspection program's parts: an instrument root, the
// language library as resource module, a log, the imaging codecs without
// activation, the camera driver with settings of the test, and a manual
// clock so that streams run at once.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "BitmapDocument.h"
#include "cam/CameraDriver.h"
#include "standin/clock.h"
#include "utility/TLogFile.h"
#include "win/TempMachine.h"

class ScopeviewTest : public ::testing::Test {
public:
  ScopeviewTest();
  ~ScopeviewTest() override;

  void SetCamera(DWORD model, std::vector<std::string> scenes, int sceneFrames = 20);
  CameraSettings& Camera() { return *camera_; }
  // Runs the camera's stream of the model's scope type until `done` holds
  // (or 20 s of wall time pass); false on the time-out.
  bool StreamUntil(CBitmapDocument& document, const std::function<bool()>& done);
  // A frame of the scope type decoded through the document.
  IBitmapImage* DecodedFrame(CBitmapDocument& document, DWORD model, const std::string& scene, uint64_t index);

  win::testing::TempMachine machine_{win::MachineKind::Instrument, "scopeview"};
  std::shared_ptr<win::ManualClock> clock_ = std::make_shared<win::ManualClock>();
  std::shared_ptr<CameraSettings> camera_ = std::make_shared<CameraSettings>();
  std::unique_ptr<TLogFile> log_;
  HMODULE language_ = nullptr;
};
