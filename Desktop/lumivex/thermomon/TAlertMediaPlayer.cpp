/*
 * Wraps a hidden media player that rewinds itself, so that Play on a finished file starts it over.
 */
#include "TAlertMedia.h"

TAlertMediaPlayer::TAlertMediaPlayer(vcl::TWinControl* owner) : player(new vcl::TMediaPlayer(owner))
{
  player->SetVisible(false);
  player->SetParent(owner);
  player->SetAutoRewind(true);
}

TAlertMediaPlayer::~TAlertMediaPlayer() { delete player; }

void TAlertMediaPlayer::Open(const vcl::UnicodeString& fileName)
{
  player->SetFileName(fileName);
  player->Open();
}
