// What one run of the measurement reads, taken on the UI thread as the run
// starts: the worker reads no setting, no window and no document of its own
// (the settings' observers and the document belong to the UI thread).
#pragma once

#include <atomic>
#include <cstdint>

#include "appcore/FileNameFromTemplate.h"
#include "mfc/CString.h"

struct TMeasureInputs {
  // Started through the engine's auto setup: the run measures averaged, and
  // its traces carry the auto-mode mark.
  bool autoMode = false;
  bool liveMode = false;
  bool beepAfterMeas = false;
  // The key event the span begins at (negative: the first).
  int32_t spanBegin = 0;
  bool ponMode = false;
  int32_t splitterType = 0;
  CString versionText;
  bool templateNameEnabled = false;
  TemplateSnapshot nameTemplate;
  // The connection's limits from the thresholds file (0.001 dB read, here in
  // dB); a file that did not load makes every connection bad.
  bool connectionLimitsRead = false;
  float maxConnectionLoss = 0.0f;
  float maxConnectionReflectance = 0.0f;
  // Set after every step so that the plot's next paint rebuilds the picture.
  std::atomic<bool>* redraw = nullptr;
  // The document's trace count, kept by the UI thread.
  const std::atomic<int32_t>* tracesInBuffer = nullptr;
};

class CApplicationContext;
class CCEMorvikReflectConfig;

// The settings' part of the inputs, the application's PON mode and version,
// and the connection's limits as the thresholds file gives them now; the
// document adds its own part.
TMeasureInputs ReadMeasureInputs(const CApplicationContext& context);
