// The media device behind the class library's media player: MP3 files
// decoded by libmpg123 and played through out123, in real time on the
// machine's clock (standin/clock.h; at once under a test's ManualClock).
//
// Headless, the output of each play (from Play to the end of the file or to
// Stop) is one WAV file of the sound spool (win/mmsystem.h), 16-bit at the
// file's rate and channels; the environment's WIN_SOUND_OUTPUT names an
// out123 output module (e.g. "pulse") to hear it instead.
//
// Results are 0 or an MCI error code (MCIERR_*), as the originals' MCI
// devices give them; MediaErrorText gives their texts.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>

#include "win/types.h"

#define MCIERR_BASE 256
#define MCIERR_HARDWARE (MCIERR_BASE + 6)
#define MCIERR_UNSUPPORTED_FUNCTION (MCIERR_BASE + 18)
#define MCIERR_FILE_NOT_FOUND (MCIERR_BASE + 19)
#define MCIERR_DEVICE_NOT_READY (MCIERR_BASE + 20)
#define MCIERR_OUTOFRANGE (MCIERR_BASE + 26)
#define MCIERR_INVALID_FILE (MCIERR_BASE + 40)

namespace win::sound {

std::u16string MediaErrorText(DWORD code);

class MediaDevice {
public:
  enum class Mode { NotReady, Stopped, Playing, Paused };

  MediaDevice();
  ~MediaDevice();  // closes
  MediaDevice(const MediaDevice&) = delete;
  MediaDevice& operator=(const MediaDevice&) = delete;

  // A Windows path of an MP3 file; the position is 0 after it.
  DWORD Open(const std::u16string& windowsPath);
  void Close();
  // From the position; a play that is paused resumes.
  DWORD Play();
  DWORD Pause();
  DWORD Resume();
  DWORD Stop();  // the position stays
  DWORD Seek(uint32_t ms);

  Mode GetMode() const;
  uint32_t PositionMs() const;
  uint32_t LengthMs() const;
  // The WAV file of the last play started (empty before one).
  std::filesystem::path LastPlayFile() const;

private:
  struct Decoder;
  void Run();
  void EndPlay(std::unique_lock<std::mutex>& lock);
  DWORD StartOutput();

  mutable std::mutex lock_;
  std::condition_variable changed_;
  Decoder* decoder_ = nullptr;  // owned; libmpg123's handle and format
  void* output_ = nullptr;      // out123 handle of the play
  Mode mode_ = Mode::NotReady;
  uint64_t positionFrames_ = 0;
  std::filesystem::path playFile_;
  std::thread worker_;
  bool quit_ = false;
};

}  // namespace win::sound
