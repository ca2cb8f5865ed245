// The media player control, over the sound stand-in's media device
// (win/MediaDevice.h): MP3 files, headless into the machine's sound spool.
// It draws no buttons; programs here use it hidden, as a player.
//
// Open opens FileName; Play plays from the position (from the start again
// when AutoRewind is set and the position is at the end; a paused play
// resumes); Pause pauses a play and resumes a paused one; Resume resumes;
// Stop stops where it is; Rewind goes back to the start; Close closes.
// Every call but Open and Close on a player that is not open, and every
// failure, throws EMCIDeviceError with the device's message ("No MCI device
// open" when none is open); Error() and ErrorMessage() keep the last one.
#pragma once

#include <memory>

#include "vcl/Exception.h"
#include "vcl/TCustomControl.h"
#include "win/MediaDevice.h"

namespace vcl {

class EMCIDeviceError : public Exception {
public:
  explicit EMCIDeviceError(const UnicodeString& message) : Exception(message) {}
};

enum TMPModes { mpNotReady, mpStopped, mpPlaying, mpRecording, mpSeeking, mpPaused, mpOpen };

class TMediaPlayer : public TCustomControl {
public:
  explicit TMediaPlayer(TComponent* AOwner);
  ~TMediaPlayer() override;

  UnicodeString FileName() const { return fileName_; }
  void SetFileName(const UnicodeString& name) { fileName_ = name; }
  bool AutoRewind() const { return autoRewind_; }
  void SetAutoRewind(bool value) { autoRewind_ = value; }

  void Open();
  void Close();
  void Play();
  void Pause();
  void Resume();
  void Stop();
  void Rewind();

  TMPModes Mode() const;
  int Position() const;  // milliseconds
  int Length() const;
  int Error() const { return static_cast<int>(error_); }
  UnicodeString ErrorMessage() const;

private:
  void Check(DWORD result);
  void RequireOpen();

  UnicodeString fileName_;
  bool autoRewind_ = true;
  bool opened_ = false;
  DWORD error_ = 0;
  std::unique_ptr<win::sound::MediaDevice> device_;
};

}  // namespace vcl
