// The temperature alarm: the alarm sound repeating through a hidden media
// player and a beep tone from a thread of its own, while at least one alarm
// source (an excess panel) is registered.
#pragma once

#include <vector>

#include "FBeepThread.h"
#include "TAlertMedia.h"
#include "vcl/TControl.h"
#include "vcl/TTimer.h"

class TAlertPlayer {
public:
  // The owner is the main window. Without a factory the player is a hidden
  // TMediaPlayer; without a beep routine the system beep.
  explicit TAlertPlayer(vcl::TWinControl* owner, TAlertMediaFactory factory = nullptr, TBeepRoutine beep = nullptr);
  ~TAlertPlayer();
  TAlertPlayer(const TAlertPlayer&) = delete;
  TAlertPlayer& operator=(const TAlertPlayer&) = delete;

  void CreatePlayer();
  void Start(vcl::TControl* source);
  void Stop(vcl::TControl* source);

  // The sound file; <program folder>etc_gui/alert2.mp3 by default.
  void SetSoundFile(const vcl::UnicodeString& path) { soundFile = path; }
  vcl::UnicodeString SoundFile() const { return soundFile; }

  bool IsBeeping() const { return beeping; }
  bool IsPlaying() const { return playing; }
  bool IsSoundUsable() const { return soundUsable; }
  bool HasMediaPlayer() const { return mediaPlayer != nullptr; }
  TAlertMedia* MediaPlayer() const { return mediaPlayer.get(); }
  size_t SourceCount() const { return sources.size(); }
  vcl::TTimer* Timer() const { return timer; }

private:
  void StartBeep();
  void StopBeep();
  void StartSound();
  void PauseSound();
  void OnTimer(vcl::TObject* sender);

  vcl::TWinControl* owner;
  TAlertMediaFactory factory;
  TBeepRoutine beepRoutine;
  vcl::UnicodeString soundFile;
  bool urgent = false;
  bool soundUsable = true;
  bool beeping = false;
  bool playing = false;
  std::unique_ptr<TAlertMedia> mediaPlayer;
  FBeepThread* beepThread = nullptr;  // frees itself
  vcl::TTimer* timer;                 // owned
  std::vector<vcl::TControl*> sources;
};
