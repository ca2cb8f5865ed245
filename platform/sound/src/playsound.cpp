// Beep and PlaySound: each play written as a WAV file of the sound spool.
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>

#include "SoundSpool.h"
#include "WavFile.h"
#include "standin/path.h"
#include "standin/text.h"
#include "win/error.h"
#include "win/mmsystem.h"
#include "win/timeapi.h"

namespace win::sound {
namespace {

constexpr double kDefaultFrequency = 800;
constexpr uint32_t kDefaultMs = 200;

// The sound PlaySound started asynchronously: playing until its end on the
// machine's clock, or until stopped when it loops.
struct AsyncState {
  std::mutex lock;
  bool looping = false;
  uint64_t endTick = 0;

  bool Playing() { return looping || GetTickCount64() < endTick; }
};

AsyncState& async()
{
  static auto* s = new AsyncState;
  return *s;
}

bool Emit(const PcmSound& sound, const std::string& name)
{
  std::filesystem::path file = NewPlayFile(name);
  return !file.empty() && WriteWav(file, sound);
}

std::optional<PcmSound> ReadFileSound(LPCWSTR path)
{
  std::ifstream in(win::ToHostPath(path), std::ios::binary);
  if (!in)
    return std::nullopt;
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
  return DecodeWav(bytes);
}

std::optional<PcmSound> ReadMemorySound(const void* data)
{
  auto* b = static_cast<const uint8_t*>(data);
  if (!b)
    return std::nullopt;
  // The RIFF header gives the file's length.
  uint32_t size = b[4] | b[5] << 8 | b[6] << 16 | static_cast<uint32_t>(b[7]) << 24;
  return DecodeWav(std::vector<uint8_t>(b, b + 8 + size));
}

std::string NameOf(LPCWSTR sound, DWORD flags)
{
  if (flags & SND_MEMORY)
    return "memory";
  std::string name = win::Utf16ToUtf8(sound);
  size_t slash = name.find_last_of("\\/");
  name = slash == std::string::npos ? name : name.substr(slash + 1);
  size_t dot = name.rfind('.');
  return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

}  // namespace
}  // namespace win::sound

using namespace win::sound;

extern "C" {

BOOL WINAPI Beep(DWORD dwFreq, DWORD dwDuration)
{
  if (dwFreq < 37 || dwFreq > 32767) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!Emit(SineTone(dwFreq, dwDuration), "beep")) {
    SetLastError(ERROR_WRITE_FAULT);
    return FALSE;
  }
  Sleep(dwDuration);  // the caller waits while it sounds
  return TRUE;
}

BOOL WINAPI PlaySoundW(LPCWSTR pszSound, HMODULE, DWORD fdwSound)
{
  AsyncState& state = async();
  if (!pszSound || (fdwSound & SND_PURGE)) {
    std::lock_guard guard(state.lock);
    state.looping = false;
    state.endTick = 0;
    return TRUE;
  }
  if ((fdwSound & SND_RESOURCE) == SND_RESOURCE)
    return FALSE;
  {
    std::lock_guard guard(state.lock);
    if ((fdwSound & SND_NOSTOP) && state.Playing())
      return FALSE;
  }
  std::optional<PcmSound> sound;
  std::string name = "default";
  if (fdwSound & SND_MEMORY) {
    sound = ReadMemorySound(pszSound);
    name = "memory";
  } else if (fdwSound & SND_FILENAME) {
    sound = ReadFileSound(pszSound);
    name = NameOf(pszSound, fdwSound);
  }
  if (!sound) {
    // An alias, or a sound that cannot be read: the default sound.
    if (fdwSound & SND_NODEFAULT)
      return FALSE;
    sound = SineTone(kDefaultFrequency, kDefaultMs);
    name = "default";
  }
  if (!Emit(*sound, name))
    return FALSE;
  uint32_t ms = sound->DurationMs();
  if (fdwSound & SND_ASYNC) {
    std::lock_guard guard(state.lock);
    state.looping = (fdwSound & SND_LOOP) != 0;
    state.endTick = GetTickCount64() + ms;
    return TRUE;
  }
  {
    std::lock_guard guard(state.lock);  // a synchronous sound stops an asynchronous one
    state.looping = false;
    state.endTick = 0;
  }
  Sleep(ms);
  return TRUE;
}

}  // extern "C"
