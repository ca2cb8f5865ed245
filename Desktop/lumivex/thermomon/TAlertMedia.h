// The alarm's media player as the alarm uses it. The program's is a hidden
// TMediaPlayer (TAlertMediaPlayer); tests put a scripted one in its place.
// Every operation may throw, as the media player does.
#pragma once

#include <functional>
#include <memory>

#include "vcl/TMediaPlayer.h"

class TAlertMedia {
public:
  virtual ~TAlertMedia() = default;
  virtual void Open(const vcl::UnicodeString& fileName) = 0;
  virtual vcl::TMPModes Mode() const = 0;
  virtual void Play() = 0;
  virtual void Pause() = 0;
  virtual void Resume() = 0;
};

// Makes the player of an owner (the main window): owner and parent.
using TAlertMediaFactory = std::function<std::unique_ptr<TAlertMedia>(vcl::TWinControl* owner)>;

// A hidden TMediaPlayer with AutoRewind, freed with this object.
class TAlertMediaPlayer : public TAlertMedia {
public:
  explicit TAlertMediaPlayer(vcl::TWinControl* owner);
  ~TAlertMediaPlayer() override;

  void Open(const vcl::UnicodeString& fileName) override;
  vcl::TMPModes Mode() const override { return player->Mode(); }
  void Play() override { player->Play(); }
  void Pause() override { player->Pause(); }
  void Resume() override { player->Resume(); }
  vcl::TMediaPlayer* Player() const { return player; }

private:
  vcl::TMediaPlayer* player;
};
