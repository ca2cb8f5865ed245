/*
 * Plays one media file through an MCI device and turns its error codes into EMCIDeviceError. Open
 * must succeed before the transport commands, which throw without a device; the state queries
 * answer with mpNotReady or 0 instead.
 */
#include "vcl/TMediaPlayer.h"

namespace vcl {

TMediaPlayer::TMediaPlayer(TComponent* AOwner) : TCustomControl(AOwner) {}

TMediaPlayer::~TMediaPlayer() = default;

void TMediaPlayer::Check(DWORD result)
{
  // Stored before the throw, because ErrorMessage builds its text from error_.
  error_ = result;
  if (result)
    throw EMCIDeviceError(ErrorMessage());
}

void TMediaPlayer::RequireOpen()
{
  if (!opened_)
    throw EMCIDeviceError(u"No MCI device open");
}

UnicodeString TMediaPlayer::ErrorMessage() const
{
  return error_ ? UnicodeString(win::sound::MediaErrorText(error_))
                : UnicodeString(u"The specified command was carried out.");
}

void TMediaPlayer::Open()
{
  Close();
  // Held locally until it has opened: a failed Open leaves the player closed, with error_ still
  // telling why.
  auto device = std::make_unique<win::sound::MediaDevice>();
  Check(device->Open(fileName_.u16()));
  device_ = std::move(device);
  opened_ = true;
}

void TMediaPlayer::Close()
{
  device_.reset();
  opened_ = false;
  error_ = 0;
}

void TMediaPlayer::Play()
{
  RequireOpen();
  // Only a device stopped at its end goes back to the start; one stopped midway plays on from
  // there.
  if (autoRewind_ && device_->GetMode() == win::sound::MediaDevice::Mode::Stopped &&
      device_->PositionMs() >= device_->LengthMs())
    Check(device_->Seek(0));
  Check(device_->Play());
}

void TMediaPlayer::Pause()
{
  RequireOpen();
  // Works as a toggle: a second call resumes.
  Check(device_->GetMode() == win::sound::MediaDevice::Mode::Paused ? device_->Resume() : device_->Pause());
}

void TMediaPlayer::Resume()
{
  RequireOpen();
  Check(device_->Resume());
}

void TMediaPlayer::Stop()
{
  RequireOpen();
  Check(device_->Stop());
}

void TMediaPlayer::Rewind()
{
  RequireOpen();
  Check(device_->Seek(0));
}

TMPModes TMediaPlayer::Mode() const
{
  if (!opened_)
    return mpNotReady;
  switch (device_->GetMode()) {
  case win::sound::MediaDevice::Mode::Playing:
    return mpPlaying;
  case win::sound::MediaDevice::Mode::Paused:
    return mpPaused;
  case win::sound::MediaDevice::Mode::Stopped:
    return mpStopped;
  default:
    return mpNotReady;
  }
}

int TMediaPlayer::Position() const { return opened_ ? static_cast<int>(device_->PositionMs()) : 0; }

int TMediaPlayer::Length() const { return opened_ ? static_cast<int>(device_->LengthMs()) : 0; }

}  // namespace vcl
