/*
 * Decodes an MP3 file to 16-bit samples and feeds them to an output block by block, at the pace of
 * the clock. The public calls only change state under lock_; one worker thread, alive as long as
 * the object, does the decoding whenever the mode is Playing. Open prepares a decoder, Play opens
 * an output and wakes the worker, and Stop, Seek, Close or the end of the file all finish the
 * output through EndPlay. The worker gives up the lock only while it waits or sleeps, so it never
 * decodes while another call changes the decoder or the output.
 */
#include "win/MediaDevice.h"

#include <mpg123.h>
#include <out123.h>

#include <cstdlib>
#include <vector>

#include "SoundSpool.h"
#include "standin/path.h"
#include "standin/text.h"
#include "win/timeapi.h"

namespace win::sound {

namespace {

struct ErrorText {
  DWORD code;
  const char16_t* text;
};

const ErrorText kErrorTexts[] = {
    {MCIERR_HARDWARE, u"There is a problem with your media device. Make sure it is working correctly."},
    {MCIERR_UNSUPPORTED_FUNCTION, u"The MCI device you are using does not support the specified command."},
    {MCIERR_FILE_NOT_FOUND, u"Cannot find the specified file. Make sure the path and filename are correct."},
    {MCIERR_DEVICE_NOT_READY, u"The device is not ready."},
    {MCIERR_OUTOFRANGE, u"The specified parameter is out of range for the specified command."},
    {MCIERR_INVALID_FILE,
     u"The specified file cannot be played on the specified MCI device. The file may be "
     u"corrupt, not in the correct format, or no file handler available for this format."},
};

// About 26 ms at 44.1 kHz: the device sleeps between such blocks.
constexpr size_t kBlockBytes = 4608;

}  // namespace

// Searches the table in order. A code that is not in it, 0 included, gets the general text at the
// end.
std::u16string MediaErrorText(DWORD code)
{
  for (const ErrorText& e : kErrorTexts)
    if (e.code == code)
      return e.text;
  return u"Unknown MCI error.";
}

// Owns the mpg123 handle, so each early return in Open releases it through the destructor.
// lengthFrames counts samples per channel, the same unit as positionFrames_.
struct MediaDevice::Decoder {
  mpg123_handle* handle = nullptr;
  long rate = 0;
  int channels = 0;
  off_t lengthFrames = 0;
  std::string name;

  ~Decoder()
  {
    if (handle) {
      mpg123_close(handle);
      mpg123_delete(handle);
    }
  }
};

MediaDevice::MediaDevice()
{
  // Started in the body, when all members are set: quit_ is declared after worker_, so a start
  // from the initialiser list could let Run read it too early.
  worker_ = std::thread([this] { Run(); });
}

MediaDevice::~MediaDevice()
{
  // Finishes a running play first, so that its WAV file is complete. quit_ is then set under the
  // lock, so the worker cannot miss it between its check and its wait.
  Close();
  {
    std::lock_guard guard(lock_);
    quit_ = true;
  }
  changed_.notify_all();
  worker_.join();
}

DWORD MediaDevice::Open(const std::u16string& windowsPath)
{
  // The old file is closed before the new one is looked at, so a failed Open leaves the device
  // NotReady and not with the old file.
  Close();
  std::filesystem::path host = win::ToHostPath(windowsPath);
  std::error_code ec;
  if (!std::filesystem::is_regular_file(host, ec))
    return MCIERR_FILE_NOT_FOUND;
  // Built without the lock, since the worker cannot see it until it is stored in decoder_ below.
  auto decoder = std::make_unique<Decoder>();
  int error = MPG123_OK;
  decoder->handle = mpg123_new(nullptr, &error);
  if (!decoder->handle)
    return MCIERR_HARDWARE;
  mpg123_param(decoder->handle, MPG123_ADD_FLAGS, MPG123_QUIET, 0);
  int encoding = 0;
  if (mpg123_open(decoder->handle, host.c_str()) != MPG123_OK ||
      mpg123_getformat(decoder->handle, &decoder->rate, &decoder->channels, &encoding) != MPG123_OK)
    return MCIERR_INVALID_FILE;
  // Always 16-bit samples out, at the file's rate and channels.
  mpg123_format_none(decoder->handle);
  if (mpg123_format(decoder->handle, decoder->rate, decoder->channels, MPG123_ENC_SIGNED_16) != MPG123_OK)
    return MCIERR_INVALID_FILE;
  // Reads through the whole file, so that the length is exact and not an estimate. The end check
  // in Play and the range check in Seek depend on it.
  mpg123_scan(decoder->handle);
  decoder->lengthFrames = mpg123_length(decoder->handle);
  if (decoder->lengthFrames <= 0)
    return MCIERR_INVALID_FILE;
  decoder->name = host.stem().string();
  std::lock_guard guard(lock_);
  decoder_ = decoder.release();
  mode_ = Mode::Stopped;
  positionFrames_ = 0;
  return 0;
}

void MediaDevice::Close()
{
  std::unique_lock lock(lock_);
  if (mode_ == Mode::Playing || mode_ == Mode::Paused)
    EndPlay(lock);
  delete decoder_;
  decoder_ = nullptr;
  mode_ = Mode::NotReady;
  positionFrames_ = 0;
}

// The caller holds the lock and has checked decoder_. output_ is set only on full success, so a
// failed start leaves nothing to end.
DWORD MediaDevice::StartOutput()
{
  out123_handle* out = out123_new();
  if (!out)
    return MCIERR_HARDWARE;
  const char* module = std::getenv("WIN_SOUND_OUTPUT");
  int opened = 0;
  // An empty variable counts as not set. With a module named, playFile_ keeps the file of an
  // earlier play.
  if (module && *module) {
    opened = out123_open(out, module, nullptr);
  } else {
    playFile_ = NewPlayFile(decoder_->name);
    opened = playFile_.empty() ? -1 : out123_open(out, "wav", playFile_.c_str());
  }
  if (opened != 0 || out123_start(out, decoder_->rate, decoder_->channels, MPG123_ENC_SIGNED_16) != 0) {
    out123_del(out);
    return MCIERR_HARDWARE;
  }
  output_ = out;
  return 0;
}

DWORD MediaDevice::Play()
{
  std::lock_guard guard(lock_);
  if (!decoder_)
    return MCIERR_DEVICE_NOT_READY;
  if (mode_ == Mode::Playing)
    return 0;
  // A paused play still has its output open, so it goes on in the same WAV file. Only a stopped
  // device starts a new one.
  if (mode_ != Mode::Paused) {
    if (positionFrames_ >= static_cast<uint64_t>(decoder_->lengthFrames))
      return 0;  // at the end: nothing to play until rewound
    if (DWORD r = StartOutput())
      return r;
  }
  mode_ = Mode::Playing;
  changed_.notify_all();
  return 0;
}

DWORD MediaDevice::Pause()
{
  std::lock_guard guard(lock_);
  if (!decoder_)
    return MCIERR_DEVICE_NOT_READY;
  // No notify is needed, as the worker waits only for Playing. A block already handed over stays
  // counted in the position.
  if (mode_ == Mode::Playing)
    mode_ = Mode::Paused;
  return 0;
}

DWORD MediaDevice::Resume()
{
  std::lock_guard guard(lock_);
  if (!decoder_)
    return MCIERR_DEVICE_NOT_READY;
  if (mode_ == Mode::Paused) {
    mode_ = Mode::Playing;
    changed_.notify_all();
  }
  return 0;
}

DWORD MediaDevice::Stop()
{
  std::unique_lock lock(lock_);
  if (!decoder_)
    return MCIERR_DEVICE_NOT_READY;
  if (mode_ == Mode::Playing || mode_ == Mode::Paused)
    EndPlay(lock);
  return 0;
}

DWORD MediaDevice::Seek(uint32_t ms)
{
  std::unique_lock lock(lock_);
  if (!decoder_)
    return MCIERR_DEVICE_NOT_READY;
  // The frame at that time.
  uint64_t frame = uint64_t{ms} * static_cast<uint64_t>(decoder_->rate) / 1000;
  // At 44100 Hz, 1500 ms is frame 66150. The exact end is allowed. This check comes before
  // EndPlay, so a bad time does not interrupt a running play.
  if (frame > static_cast<uint64_t>(decoder_->lengthFrames))
    return MCIERR_OUTOFRANGE;
  // Seeking ends the play and leaves the device stopped; the caller has to call Play again, which
  // starts a new output.
  if (mode_ == Mode::Playing || mode_ == Mode::Paused)
    EndPlay(lock);
  mpg123_seek(decoder_->handle, static_cast<off_t>(frame), SEEK_SET);
  positionFrames_ = frame;
  return 0;
}

// The unnamed parameter only shows that the caller holds the lock; it is not released here.
// positionFrames_ is left alone, which is how Stop keeps the position.
void MediaDevice::EndPlay(std::unique_lock<std::mutex>&)
{
  if (output_) {
    auto* out = static_cast<out123_handle*>(output_);
    out123_drain(out);
    out123_close(out);  // the WAV writer finishes its header here
    out123_del(out);
    output_ = nullptr;
  }
  mode_ = Mode::Stopped;
  changed_.notify_all();
}

MediaDevice::Mode MediaDevice::GetMode() const
{
  std::lock_guard guard(lock_);
  return mode_;
}

uint32_t MediaDevice::PositionMs() const
{
  std::lock_guard guard(lock_);
  // Multiplies before dividing, in 64 bits: frame 66150 at 44100 Hz gives 1500 ms.
  return decoder_ ? static_cast<uint32_t>(positionFrames_ * 1000 / static_cast<uint64_t>(decoder_->rate)) : 0;
}

uint32_t MediaDevice::LengthMs() const
{
  std::lock_guard guard(lock_);
  return decoder_ ? static_cast<uint32_t>(static_cast<uint64_t>(decoder_->lengthFrames) * 1000 /
                                          static_cast<uint64_t>(decoder_->rate))
                  : 0;
}

std::filesystem::path MediaDevice::LastPlayFile() const
{
  std::lock_guard guard(lock_);
  return playFile_;
}

void MediaDevice::Run()
{
  std::vector<unsigned char> block(kBlockBytes);
  std::unique_lock lock(lock_);
  while (true) {
    // Playing implies that decoder_ and output_ are set, because both change only under this lock.
    changed_.wait(lock, [&] { return quit_ || mode_ == Mode::Playing; });
    if (quit_)
      return;
    size_t done = 0;
    int r = mpg123_read(decoder_->handle, block.data(), block.size(), &done);
    // Done before r is checked, since the last read may bring samples along with its end code.
    if (done)
      out123_play(static_cast<out123_handle*>(output_), block.data(), done);
    // Two bytes per sample and channel: a full stereo block of 4608 bytes is 1152 frames, which is
    // 26 ms at 44100 Hz.
    uint64_t frames = done / (2 * static_cast<size_t>(decoder_->channels));
    positionFrames_ += frames;
    // The end of the file and a decoding error finish the play in the same way.
    if (r != MPG123_OK || done == 0) {
      EndPlay(lock);
      continue;
    }
    // The block's time passes on the machine's clock, outside the lock.
    auto ms = static_cast<DWORD>(frames * 1000 / static_cast<uint64_t>(decoder_->rate));
    // Lets the other calls in during the sleep. They may stop the play or delete the decoder, so
    // the loop goes back to the wait and checks the mode before it touches either again.
    lock.unlock();
    Sleep(ms);
    lock.lock();
  }
}

}  // namespace win::sound
