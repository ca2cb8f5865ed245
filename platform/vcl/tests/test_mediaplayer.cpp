// The media player as the alarm uses it: a hidden player on a form that
// plays the alarm tone, is paused and resumed, and replays after its end.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "standin/clock.h"
#include "vcl/TForm.h"
#include "vcl/TMediaPlayer.h"
#include "win/GatedClock.h"
#include "win/TempMachine.h"

namespace {

size_t Plays(const std::filesystem::path& root)
{
  std::error_code ec;
  size_t n = 0;
  for (auto it = std::filesystem::directory_iterator(root / "share" / "sound", ec);
       it != std::filesystem::directory_iterator(); ++it)
    ++n;
  return n;
}

TEST(MediaPlayer, PlaysPausesAndReplaysTheAlarmTone)
{
  win::testing::TempMachine machine;
  std::filesystem::create_directories(machine.Root() / "C" / "etc_gui");
  std::filesystem::copy_file(ALERT_TONE_MP3, machine.Root() / "C" / "etc_gui" / "alert2.mp3");
  auto clock = std::make_shared<win::testing::GatedClock>();
  win::SetClock(clock);
  {
    vcl::TForm form(nullptr);
    auto* player = new vcl::TMediaPlayer(&form);
    player->SetParent(&form);
    player->SetVisible(false);
    EXPECT_EQ(player->Mode(), vcl::mpNotReady);
    EXPECT_THROW(player->Play(), vcl::EMCIDeviceError);

    player->SetFileName(u"C:\\etc_gui\\missing.mp3");
    try {
      player->Open();
      FAIL() << "no exception";
    } catch (const vcl::EMCIDeviceError& e) {
      EXPECT_EQ(e.Message, u"Cannot find the specified file. Make sure the path and filename are correct.");
    }
    player->SetFileName(u"C:\\etc_gui\\alert2.mp3");
    player->Open();
    EXPECT_EQ(player->Mode(), vcl::mpStopped);
    EXPECT_NEAR(player->Length(), 1600, 30);
    player->Play();
    player->Pause();
    EXPECT_EQ(player->Mode(), vcl::mpPaused);
    clock->Open();
    player->Pause();  // a second Pause resumes
    for (int i = 0; i < 20000 && player->Mode() == vcl::mpPlaying; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(player->Mode(), vcl::mpStopped);
    EXPECT_EQ(player->Position(), player->Length());
    // At its end, Play with AutoRewind starts again: a second play.
    player->Play();
    for (int i = 0; i < 20000 && player->Mode() == vcl::mpPlaying; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(Plays(machine.Root()), 2u);
    player->Close();
    EXPECT_EQ(player->Mode(), vcl::mpNotReady);
  }
  win::SetClock(nullptr);
}

}  // namespace
