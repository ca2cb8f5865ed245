// Beeps, PlaySound and the media device: what was played is checked in the
// WAV files of the sound spool (length, silence, frequency).
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <iterator>
#include <thread>

#include "WavFile.h"
#include "standin/clock.h"
#include "win/GatedClock.h"
#include "win/MediaDevice.h"
#include "win/TempMachine.h"
#include "win/error.h"
#include "win/mmsystem.h"
#include "win/timeapi.h"

namespace {

using win::sound::PcmSound;

class Sound : public ::testing::Test {
protected:
  void SetUp() override
  {
    std::filesystem::create_directories(machine_.Root() / "C");
    win::SetClock(clock_);
  }
  void TearDown() override { win::SetClock(nullptr); }

  std::vector<std::filesystem::path> Plays() const
  {
    std::vector<std::filesystem::path> files;
    std::error_code ec;
    for (auto& e : std::filesystem::directory_iterator(machine_.Root() / "share" / "sound", ec))
      files.push_back(e.path());
    std::sort(files.begin(), files.end(),
              [](auto& a, auto& b) { return std::stoi(a.filename().string()) < std::stoi(b.filename().string()); });
    return files;
  }

  static PcmSound Read(const std::filesystem::path& file)
  {
    std::ifstream in(file, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    auto sound = win::sound::DecodeWav(bytes);
    EXPECT_TRUE(sound) << file;
    return sound.value_or(PcmSound{});
  }

  win::testing::TempMachine machine_;
  // Open but for the pause check, where the player is held after its first block.
  std::shared_ptr<win::testing::GatedClock> clock_ = [] {
    auto clock = std::make_shared<win::testing::GatedClock>();
    clock->Open();
    return clock;
  }();
};

// Samples of the first channel, as -1..1, from `fromMs` for `ms`.
std::vector<double> Samples(const PcmSound& s, uint32_t fromMs, uint32_t ms)
{
  std::vector<double> out;
  size_t frame = size_t{s.channels} * 2;
  size_t first = size_t{s.sampleRate} * fromMs / 1000, count = size_t{s.sampleRate} * ms / 1000;
  for (size_t i = first; i < first + count && (i + 1) * frame <= s.data.size(); ++i) {
    auto v = static_cast<int16_t>(s.data[i * frame] | s.data[i * frame + 1] << 8);
    out.push_back(v / 32768.0);
  }
  return out;
}

double Rms(const std::vector<double>& x)
{
  double sum = 0;
  for (double v : x)
    sum += v * v;
  return x.empty() ? 0 : std::sqrt(sum / static_cast<double>(x.size()));
}

// Amplitude of one frequency in the samples (Goertzel's single DFT bin).
double Magnitude(const std::vector<double>& x, double frequency, uint32_t rate)
{
  double w = 2 * M_PI * frequency / rate, c = 2 * std::cos(w), s1 = 0, s2 = 0;
  for (double v : x) {
    double s0 = v + c * s1 - s2;
    s2 = s1;
    s1 = s0;
  }
  double power = s1 * s1 + s2 * s2 - c * s1 * s2;
  return 2 * std::sqrt(std::max(power, 0.0)) / static_cast<double>(x.size());
}

TEST_F(Sound, BeepIsATonePlayedForItsLength)
{
  uint64_t before = GetTickCount64();
  ASSERT_TRUE(Beep(440, 500));
  EXPECT_EQ(GetTickCount64() - before, 500u);  // the caller waited for it
  ASSERT_TRUE(Beep(524, 200));
  auto plays = Plays();
  ASSERT_EQ(plays.size(), 2u);
  EXPECT_EQ(plays[0].filename(), "1-beep.wav");
  PcmSound first = Read(plays[0]);
  EXPECT_EQ(first.DurationMs(), 500u);
  auto tone = Samples(first, 0, 500);
  EXPECT_NEAR(Magnitude(tone, 440, first.sampleRate), 0.5, 0.01);
  EXPECT_LT(Magnitude(tone, 524, first.sampleRate), 0.02);
  PcmSound second = Read(plays[1]);
  EXPECT_EQ(second.DurationMs(), 200u);
  EXPECT_NEAR(Magnitude(Samples(second, 0, 200), 524, second.sampleRate), 0.5, 0.01);

  EXPECT_FALSE(Beep(20, 100));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST_F(Sound, PlaySoundOfFilesMemoryAndAliases)
{
  PcmSound chirp = win::sound::SineTone(1000, 300, 22050);
  ASSERT_TRUE(win::sound::WriteWav(machine_.Root() / "C" / "chirp.wav", chirp));
  uint64_t before = GetTickCount64();
  ASSERT_TRUE(PlaySoundW(u"C:\\chirp.wav", nullptr, SND_FILENAME | SND_SYNC));
  EXPECT_EQ(GetTickCount64() - before, 300u);
  // A missing file: nothing without the default, else the default sound.
  EXPECT_FALSE(PlaySoundW(u"C:\\none.wav", nullptr, SND_FILENAME | SND_NODEFAULT));
  ASSERT_TRUE(PlaySoundW(u"SystemAsterisk", nullptr, SND_ALIAS | SND_ASYNC));
  auto bytes = win::sound::EncodeWav(chirp);
  ASSERT_TRUE(PlaySoundW(reinterpret_cast<LPCWSTR>(bytes.data()), nullptr, SND_MEMORY | SND_ASYNC | SND_LOOP));
  // While it loops a sound that must not stop it is refused; purge stops it.
  EXPECT_FALSE(PlaySoundW(u"C:\\chirp.wav", nullptr, SND_FILENAME | SND_ASYNC | SND_NOSTOP));
  ASSERT_TRUE(PlaySoundW(nullptr, nullptr, SND_PURGE));
  EXPECT_TRUE(PlaySoundW(u"C:\\chirp.wav", nullptr, SND_FILENAME | SND_ASYNC | SND_NOSTOP));

  auto plays = Plays();
  ASSERT_EQ(plays.size(), 4u);
  EXPECT_EQ(plays[0].filename(), "1-chirp.wav");
  EXPECT_EQ(Read(plays[0]).data, chirp.data);  // played as it is
  EXPECT_EQ(plays[1].filename(), "2-default.wav");
  PcmSound fallback = Read(plays[1]);
  EXPECT_EQ(fallback.DurationMs(), 200u);
  EXPECT_NEAR(Magnitude(Samples(fallback, 0, 200), 800, fallback.sampleRate), 0.5, 0.01);
  EXPECT_EQ(plays[2].filename(), "3-memory.wav");
  EXPECT_FALSE(PlaySoundW(u"x", nullptr, SND_RESOURCE));
}

// Waits (on the host's time) for the device to leave Playing.
void WaitForEnd(const win::sound::MediaDevice& device)
{
  for (int i = 0; i < 20000 && device.GetMode() == win::sound::MediaDevice::Mode::Playing; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

TEST_F(Sound, AlarmToneIsDecodedAndPlayedInFull)
{
  std::filesystem::create_directories(machine_.Root() / "C" / "etc_gui");
  std::filesystem::copy_file(ALERT_TONE_MP3, machine_.Root() / "C" / "etc_gui" / "alert2.mp3");
  win::sound::MediaDevice device;
  EXPECT_EQ(device.GetMode(), win::sound::MediaDevice::Mode::NotReady);
  EXPECT_EQ(device.Play(), static_cast<DWORD>(MCIERR_DEVICE_NOT_READY));
  ASSERT_EQ(device.Open(u"C:\\etc_gui\\alert2.mp3"), 0u);
  EXPECT_EQ(device.GetMode(), win::sound::MediaDevice::Mode::Stopped);
  // 1600 ms of tone; the encoder adds less than a frame of padding.
  EXPECT_NEAR(device.LengthMs(), 1600, 30);
  uint64_t before = GetTickCount64();
  ASSERT_EQ(device.Play(), 0u);
  WaitForEnd(device);
  EXPECT_EQ(device.GetMode(), win::sound::MediaDevice::Mode::Stopped);
  EXPECT_NEAR(static_cast<double>(GetTickCount64() - before), 1600, 60);  // played in real time
  EXPECT_EQ(device.PositionMs(), device.LengthMs());
  // At the end a further Play plays nothing until rewound.
  ASSERT_EQ(device.Play(), 0u);
  EXPECT_EQ(device.GetMode(), win::sound::MediaDevice::Mode::Stopped);

  auto plays = Plays();
  ASSERT_EQ(plays.size(), 1u);
  EXPECT_EQ(plays[0].filename(), "1-alert2.wav");
  PcmSound played = Read(plays[0]);
  EXPECT_NEAR(played.DurationMs(), 1600, 60);
  // The decoder's delay shifts the tone by a few milliseconds at most: look
  // inside each step. First call 880 Hz, second 1175 Hz, then silence.
  auto call = Samples(played, 30, 120);
  EXPECT_GT(Magnitude(call, 880, played.sampleRate), 0.3);
  EXPECT_LT(Magnitude(call, 1175, played.sampleRate), 0.05);
  auto answer = Samples(played, 250, 120);
  EXPECT_GT(Magnitude(answer, 1175, played.sampleRate), 0.3);
  EXPECT_LT(Rms(Samples(played, 430, 160)), 0.01);   // the pause after the pair
  EXPECT_LT(Rms(Samples(played, 1040, 500)), 0.01);  // the long pause at the end

  // Rewound and played again: a second WAV; paused and resumed within it.
  ASSERT_EQ(device.Seek(0), 0u);
  clock_->Close();
  ASSERT_EQ(device.Play(), 0u);
  device.Pause();
  EXPECT_EQ(device.GetMode(), win::sound::MediaDevice::Mode::Paused);
  clock_->Open();
  ASSERT_EQ(device.Resume(), 0u);
  WaitForEnd(device);
  EXPECT_EQ(Plays().size(), 2u);
  EXPECT_NEAR(Read(Plays()[1]).DurationMs(), 1600, 60);
  EXPECT_EQ(device.Seek(60000), static_cast<DWORD>(MCIERR_OUTOFRANGE));
}

TEST_F(Sound, MediaFilesThatCannotBePlayed)
{
  win::sound::MediaDevice device;
  EXPECT_EQ(device.Open(u"C:\\none.mp3"), static_cast<DWORD>(MCIERR_FILE_NOT_FOUND));
  machine_.Write("C/bad.mp3", std::string(4000, 'x'));
  EXPECT_EQ(device.Open(u"C:\\bad.mp3"), static_cast<DWORD>(MCIERR_INVALID_FILE));
  EXPECT_EQ(device.GetMode(), win::sound::MediaDevice::Mode::NotReady);
  EXPECT_EQ(win::sound::MediaErrorText(MCIERR_FILE_NOT_FOUND),
            u"Cannot find the specified file. Make sure the path and filename are correct.");
}

}  // namespace
