/*
 * Sounds an alarm while at least one source holds it: beeps from a thread, and a sound file that a
 * timer keeps repeating. Start and Stop keep the list of sources; the first one in starts both
 * sounds, and an empty list silences them. The file is heard only if CreatePlayer has run before.
 * When the player fails, the beeps go on alone.
 */
#include "TAlertPlayer.h"

#include <algorithm>

#include "ThermoIni.h"
#include "vcl/AnsiString.h"
#include "vcl/Exception.h"
#include "win/mmsystem.h"

namespace {

constexpr int TimerInterval = 50;  // ms

}  // namespace

TAlertPlayer::TAlertPlayer(vcl::TWinControl* o, TAlertMediaFactory f, TBeepRoutine b)
    : owner(o),
      factory(f ? std::move(f)
                : TAlertMediaFactory([](vcl::TWinControl* w) { return std::make_unique<TAlertMediaPlayer>(w); })),
      beepRoutine(b ? std::move(b) : TBeepRoutine([](DWORD freq, DWORD ms) { ::Beep(freq, ms); })),
      soundFile(vcl::UnicodeString(vcl::AnsiString(ProgramFilePath("etc_gui/alert2.mp3")))),
      timer(new vcl::TTimer(nullptr))
{
  timer->SetInterval(TimerInterval);
  timer->OnTimer = [this](vcl::TObject* s) { OnTimer(s); };
  timer->SetEnabled(true);
}

TAlertPlayer::~TAlertPlayer()
{
  mediaPlayer.reset();
  delete timer;
  StopBeep();
}

void TAlertPlayer::CreatePlayer()
{
  mediaPlayer.reset();
  try {
    std::unique_ptr<TAlertMedia> m = factory(owner);
    if (soundUsable)
      m->Open(soundFile);
    // Taken over only after Open has succeeded; if it throws, m frees the half-ready player.
    mediaPlayer = std::move(m);
  } catch (...) {
    // No sound: the alarm is beeps only.
    mediaPlayer.reset();
  }
}

void TAlertPlayer::Start(vcl::TControl* source)
{
  urgent = false;
  // A source counts once however often it starts, so a single Stop takes it out again.
  if (std::find(sources.begin(), sources.end(), source) != sources.end())
    return;
  sources.push_back(source);
  if (sources.size() == 1) {
    StartBeep();
    StartSound();
  }
}

void TAlertPlayer::Stop(vcl::TControl* source)
{
  urgent = false;
  auto it = std::find(sources.begin(), sources.end(), source);
  if (it != sources.end())
    sources.erase(it);
  if (sources.empty()) {
    StopBeep();
    PauseSound();
  }
}

void TAlertPlayer::StartBeep()
{
  if (beeping)
    return;
  beepThread = new FBeepThread(urgent, beepRoutine);
  // The thread deletes itself when Execute returns, so StopBeep drops the pointer and must not
  // delete it.
  beepThread->FreeOnTerminate = true;
  beepThread->Start();
  beeping = true;
}

void TAlertPlayer::StopBeep()
{
  if (!beeping)
    return;
  beepThread->Stop();
  beepThread = nullptr;
  beeping = false;
}

void TAlertPlayer::StartSound()
{
  if (playing || !soundUsable || !mediaPlayer)
    return;
  try {
    if (mediaPlayer->Mode() == vcl::mpPaused)
      mediaPlayer->Resume();
    else
      mediaPlayer->Play();
  } catch (...) {
    mediaPlayer.reset();
    playing = false;
    // From here on StartSound returns early, and CreatePlayer opens no file in a player it makes.
    soundUsable = false;
    return;
  }
  playing = true;
}

void TAlertPlayer::PauseSound()
{
  if (!mediaPlayer)
    return;
  try {
    // The media player's Pause resumes a paused play: a second Stop while
    // silent would start the sound again.
    if (mediaPlayer->Mode() == vcl::mpPlaying)
      mediaPlayer->Pause();
    playing = false;
  } catch (...) {
    mediaPlayer.reset();
    soundUsable = false;
  }
}

void TAlertPlayer::OnTimer(vcl::TObject*)
{
  // The timer runs all the time, so a tick outside a playing alarm must do nothing, or it would
  // restart the silenced file.
  if (!mediaPlayer || !soundUsable || !playing)
    return;
  try {
    // The file repeats for as long as the alarm lasts.
    if (mediaPlayer->Mode() == vcl::mpStopped)
      mediaPlayer->Play();
  } catch (...) {
    mediaPlayer.reset();
  }
}
