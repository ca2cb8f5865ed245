// The alarm: registrations of sources against a scripted media player and
// a recording beep, the sound file repeating on the clock, a missing or bad
// file giving beeps only, and the project's own tone decoding to sound.
#include <atomic>
#include <chrono>
#include <cmath>
#include <fstream>
#include <mutex>
#include <thread>

#include "MonitorFixtures.h"
#include "standin/spool.h"
#include "thermomon/TAlertPlayer.h"
#include "vcl/TForm.h"
#include "win/MediaDevice.h"
#include "win/TempMachine.h"

using namespace vcl;

namespace {

// The media player as a script: what was asked, the mode it is in, and the
// operations that fail.
struct MediaScript {
  std::vector<std::string> calls;
  TMPModes mode = mpNotReady;
  bool failOpen = false, failPlay = false, failPause = false;
};

// The script is held by pointer because the player owns this object while the test sets and reads
// the script; the script must therefore outlive the player.
class ScriptedMedia : public TAlertMedia {
public:
  explicit ScriptedMedia(MediaScript* s) : s(s) {}
  void Open(const UnicodeString&) override
  {
    // Logged before the failure check, so a failed attempt is counted as well.
    s->calls.push_back("open");
    if (s->failOpen)
      throw EMCIDeviceError(u"cannot open");
    s->mode = mpStopped;
  }
  TMPModes Mode() const override { return s->mode; }
  void Play() override
  {
    s->calls.push_back("play");
    if (s->failPlay)
      throw EMCIDeviceError(u"cannot play");
    s->mode = mpPlaying;
  }
  void Pause() override
  {
    s->calls.push_back("pause");
    if (s->failPause)
      throw EMCIDeviceError(u"cannot pause");
    s->mode = s->mode == mpPaused ? mpPlaying : mpPaused;  // as the media player toggles
  }
  void Resume() override
  {
    s->calls.push_back("resume");
    s->mode = mpPlaying;
  }

private:
  MediaScript* s;
};

struct BeepLog {
  // Beeps are recorded on another thread than the one that counts them.
  std::mutex lock;
  std::vector<std::pair<DWORD, DWORD>> beeps;
  size_t Count()
  {
    std::lock_guard<std::mutex> g(lock);
    return beeps.size();
  }
};

class AlertPlayerTest : public ::testing::Test {
protected:
  void SetUp() override
  {
    // The manual clock is installed before a player is made, so that time-driven repeats move only
    // when a test advances it.
    clock = std::make_shared<win::ManualClock>();
    win::SetClock(clock);
    owner = std::make_unique<TForm>(nullptr);
    a = std::make_unique<TControl>(nullptr);
    b = std::make_unique<TControl>(nullptr);
  }
  void TearDown() override
  {
    // The player goes first, while the owner, the script and the beep log that its callbacks use
    // still exist.
    player.reset();
    // Beep threads end on their own once stopped.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    Pump();
    win::SetClock(nullptr);
  }
  void MakePlayer()
  {
    // The two callbacks replace the real media player and the real beep; both capture this
    // fixture, so the player may not outlast it.
    player = std::make_unique<TAlertPlayer>(
        owner.get(), [this](TWinControl*) { return std::make_unique<ScriptedMedia>(&script); },
        [this](DWORD f, DWORD ms) {
          std::lock_guard<std::mutex> g(beeps.lock);
          beeps.beeps.emplace_back(f, ms);
        });
    // Opens the sound through the scripted media, which makes "open" the first logged call of each
    // player.
    player->CreatePlayer();
  }
  void WaitForBeep()
  {
    // Waits in real time, at most 200 x 5 ms = 1 s, because the manual clock does not drive the
    // beep thread; the caller checks whether a beep came.
    for (int i = 0; i < 200 && beeps.Count() == 0; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  TControl* Source(char c) { return c == 'A' ? a.get() : b.get(); }

  std::shared_ptr<win::ManualClock> clock;
  std::unique_ptr<TForm> owner;
  std::unique_ptr<TControl> a, b;
  MediaScript script;
  BeepLog beeps;
  std::unique_ptr<TAlertPlayer> player;
};

struct Step {
  char op;      // '+' Start, '-' Stop
  char source;  // 'A', 'B', 'X' (never registered)
  bool sounding;
  // How many sources are registered after this step; a source started twice counts once, so a
  // single Stop then silences the alarm.
  size_t sources;
};
struct Sequence {
  const char* name;
  std::vector<Step> steps;
  std::vector<std::string> calls;  // of the media player after "open"
};

TEST_F(AlertPlayerTest, SourcesDecideWhetherTheAlarmSounds)
{
  const Sequence sequences[] = {
      {"two sources",
       {{'+', 'A', true, 1}, {'+', 'B', true, 2}, {'-', 'A', true, 1}, {'-', 'B', false, 0}},
       {"play", "pause"}},
      {"one source twice", {{'+', 'A', true, 1}, {'+', 'A', true, 1}, {'-', 'A', false, 0}}, {"play", "pause"}},
      {"stop while silent", {{'-', 'X', false, 0}}, {}},
      {"again after a pause",
       {{'+', 'A', true, 1}, {'-', 'A', false, 0}, {'+', 'B', true, 1}},
       {"play", "pause", "resume"}},
      // A second Stop while silent must not resume the paused sound.
      {"stop twice", {{'+', 'A', true, 1}, {'-', 'A', false, 0}, {'-', 'A', false, 0}}, {"play", "pause"}},
  };
  for (const Sequence& s : sequences) {
    // A fresh script clears the calls and the mode left by the sequence before.
    script = MediaScript();
    MakePlayer();
    for (const Step& st : s.steps) {
      // The owner form stands for a source that was never started.
      TControl* c = st.source == 'X' ? owner.get() : Source(st.source);
      if (st.op == '+')
        player->Start(c);
      else
        player->Stop(c);
      EXPECT_EQ(player->IsBeeping(), st.sounding) << s.name;
      EXPECT_EQ(player->IsPlaying(), st.sounding) << s.name;
      EXPECT_EQ(player->SourceCount(), st.sources) << s.name;
    }
    // Skips the "open" at index 0, which the expected lists leave out.
    std::vector<std::string> calls(script.calls.begin() + 1, script.calls.end());
    EXPECT_EQ(calls, s.calls) << s.name;
    player.reset();
  }
}

TEST_F(AlertPlayerTest, BeepsTheNormalToneUntilStopped)
{
  MakePlayer();
  player->Start(a.get());
  WaitForBeep();
  ASSERT_GE(beeps.Count(), 1u);
  EXPECT_EQ(beeps.beeps[0], std::make_pair(DWORD{440}, DWORD{500}));
  player->Stop(a.get());
  // The pause after the beep ends with the stop: no second beep follows.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  const size_t after = beeps.Count();
  // Longer than the 500 ms tone, so a beep thread still looping would have shown itself by now.
  std::this_thread::sleep_for(std::chrono::milliseconds(600));
  EXPECT_EQ(beeps.Count(), after);
}

TEST_F(AlertPlayerTest, SoundRepeatsWithinFiftyMilliseconds)
{
  MakePlayer();
  player->Start(a.get());
  // The script never ends a sound by itself, so the test sets the mode a finished file would have.
  script.mode = mpStopped;  // the file reached its end
  clock->Advance(50);
  Pump();
  EXPECT_EQ(script.calls.back(), "play");
  // One play from Start and one from the repeat.
  EXPECT_EQ(std::count(script.calls.begin(), script.calls.end(), "play"), 2);
  // Silent: the end of the file is left alone.
  player->Stop(a.get());
  script.mode = mpStopped;
  // Twice the time that was enough for a repeat above, yet the count must stay at 2.
  clock->Advance(100);
  Pump();
  EXPECT_EQ(std::count(script.calls.begin(), script.calls.end(), "play"), 2);
}

TEST_F(AlertPlayerTest, FailuresLeaveBeepsOnly)
{
  script.failOpen = true;
  MakePlayer();
  // A failed open leaves no media player, but Start must still beep.
  EXPECT_FALSE(player->HasMediaPlayer());
  player->Start(a.get());
  EXPECT_TRUE(player->IsBeeping());
  EXPECT_FALSE(player->IsPlaying());
  player->Stop(a.get());

  // Also clears the logged calls, so the open counted at the end belongs to the second player
  // alone.
  script = MediaScript();
  script.failPlay = true;
  MakePlayer();
  player->Start(a.get());
  EXPECT_TRUE(player->IsBeeping());
  // Here the open succeeds and only Play fails; the media player is then dropped and the sound
  // marked unusable.
  EXPECT_FALSE(player->HasMediaPlayer());
  EXPECT_FALSE(player->IsSoundUsable());
  player->Stop(a.get());
  // Once unusable, a new player opens no file.
  player->CreatePlayer();
  // Still 1: the second CreatePlayer must not have tried the file again.
  EXPECT_EQ(std::count(script.calls.begin(), script.calls.end(), "open"), 1);
}

TEST_F(AlertPlayerTest, MissingOrBadSoundFileGivesBeepsOnly)
{
  win::testing::TempMachine machine;
  // The folder C under the temporary root serves as drive C:, so one path names a file with bad
  // content and the other names none.
  WriteText(machine.Root() / "C" / "bad.mp3", "this is no sound at all");
  for (const char16_t* file : {u"C:\\missing.mp3", u"C:\\bad.mp3"}) {
    // Without this, a beep from the first file would satisfy the wait for the second.
    beeps.beeps.clear();
    // No media factory is passed, so the scripted media takes no part and real files decide; only
    // the beep is still recorded.
    player = std::make_unique<TAlertPlayer>(owner.get(), nullptr, [this](DWORD f, DWORD ms) {
      std::lock_guard<std::mutex> g(beeps.lock);
      beeps.beeps.emplace_back(f, ms);
    });
    // Set before CreatePlayer, which is what tries the file.
    player->SetSoundFile(file);
    player->CreatePlayer();
    EXPECT_FALSE(player->HasMediaPlayer());
    player->Start(a.get());
    WaitForBeep();
    EXPECT_GE(beeps.Count(), 1u);
    EXPECT_FALSE(player->IsPlaying());
    player->Stop(a.get());
    player.reset();
  }
}

// Mean absolute sample of a 16-bit PCM WAV file (data after the header).
double MeanLevel(const std::filesystem::path& wav, size_t& samples)
{
  std::ifstream in(wav, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  samples = 0;
  double sum = 0;
  // Samples start after the 44-byte header, low byte first: bytes 0x00 0x01 make 256. Absolute
  // values are summed because the positive and negative halves of a wave would cancel out. An odd
  // last byte is ignored.
  for (size_t i = 44; i + 1 < bytes.size(); i += 2, ++samples)
    sum += std::abs(static_cast<int16_t>((static_cast<uint8_t>(bytes[i + 1]) << 8) | static_cast<uint8_t>(bytes[i])));
  // A file with no samples, or one that could not be read, gives 0 instead of a division by zero.
  return samples ? sum / static_cast<double>(samples) : 0;
}

TEST_F(AlertPlayerTest, ProjectToneDecodesToSound)
{
  win::testing::TempMachine machine;
  win::sound::MediaDevice device;
  ASSERT_EQ(device.Open(win::ToWindowsPath(ALERT_TONE_MP3)), 0u);
  EXPECT_GT(device.LengthMs(), 200u);
  ASSERT_EQ(device.Play(), 0u);
  // Polls for at most 2000 x 2 ms = 4 s, so a device that never stops playing cannot hang the
  // test.
  for (int i = 0; i < 2000 && device.GetMode() == win::sound::MediaDevice::Mode::Playing; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  // Closed before its output is read back below.
  device.Close();
  size_t samples = 0;
  const double level = MeanLevel(device.LastPlayFile(), samples);
  // The count guards the mean: a few loud samples alone would not prove that the tone was decoded.
  EXPECT_GT(samples, 10000u);
  EXPECT_GT(level, 500.0);  // far above silence
}

}  // namespace
