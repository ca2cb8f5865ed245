// The inspection scope's camera "CAM1:": motion-JPEG frames of synthetic
// fibre end faces (platform/devices/endface), paced by the process clock at the frame
// interval the stream was started with.
//
// The scope is described by "\Windows\Drivers\camera.txt" of the machine,
// one "name=value" a line, read at every open (tests may set the settings
// in the process instead, SetCameraSettings):
//   plugged=0|1        0: the camera cannot be opened (ERROR_DEV_NOT_EXIST)
//   model=N            the model number the scope reports (2760, 3141, ...)
//   scene=NAME         what lies under the scope: clean, core-spot,
//                      contact-spot, cladding-scratch, blurred, no-fibre,
//                      off-centre, shake; a list "a,b" shows each in turn,
//                      the last one from then on
//   scene_frames=N     frames of each scene of a list but the last (default 20)
//   timeout_after=N    after N frames every request waits its time-out and
//                      fails with ERROR_TIMEOUT
//   broken_every=N     every N-th frame is cut to 4 bytes
//   blank_every=N      every N-th frame begins with a zero byte
//
// Frame forms: model 3141 sends whole JPEG files; every other model sends
// them as motion-JPEG cameras do, with an "AVI1" application segment in
// place of the JFIF one and without Huffman tables (the standard ones are
// meant). Formats: category 1, indices 1 to 3 (160x120, 640x480, 320x240).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "win/device.h"

struct CameraSettings {
  bool plugged = true;
  DWORD model = 2760;
  std::vector<std::string> scenes{"clean"};
  int sceneFrames = 20;
  int timeoutAfter = -1;
  int brokenEvery = 0;
  int blankEvery = 0;
};

// Reads the settings file's text; unknown names are ignored.
CameraSettings ParseCameraSettings(const std::string& text);
// In-process settings instead of the file (null: the file again).
void SetCameraSettings(std::shared_ptr<const CameraSettings> settings);

// The JPEG bytes of frame `index` of the scene in the model's form; empty
// for an unknown scene.
std::vector<uint8_t> MakeCameraFrame(DWORD model, const std::string& scene, uint64_t index);

class CameraDriver : public win::StreamDriver {
public:
  std::unique_ptr<win::DeviceOpen> Open(DWORD desiredAccess, DWORD shareMode, DWORD& error) override;
  bool Exclusive() const override { return true; }
};

bool RegisterCameraDriver();
