/*
 * Emulates the board's stream drivers by turning device control codes into reads and writes of
 * small state files. Opening a driver gives a per-open object that holds the driver by shared
 * pointer, and its IoControl goes through the driver's one DriverStateFile. Nothing is cached:
 * each Get reads the file anew and each Set rewrites it, so separate opens see one another's
 * changes. Two of the drivers refuse to open unless their file exists. RegisterBoardDrivers has to
 * run before the names can be opened.
 */
#include "board/BoardDrivers.h"

#include <cstring>
#include <fstream>
#include <sstream>

#include "standin/path.h"
#include "win/error.h"

namespace {

// The count pointer is optional for callers, so a null one is passed over. Returning TRUE lets a
// handler end with this call.
BOOL Returned(DWORD* returned, DWORD count)
{
  if (returned)
    *returned = count;
  return TRUE;
}

BOOL Refuse(DWORD& error, DWORD code)
{
  error = code;
  return FALSE;
}

class BacklightOpen : public win::DeviceOpen {
public:
  explicit BacklightOpen(std::shared_ptr<BacklightDriver> driver) : driver_(std::move(driver)) {}

  BOOL IoControl(DWORD code, void* in, DWORD inSize, void* out, DWORD outSize, DWORD* returned, DWORD& error) override
  {
    // Cleared first, so a refused call reports no bytes.
    Returned(returned, 0);
    if (code == BacklightDriver::kGetLevel) {
      if (out == nullptr || outSize < 4)
        return Refuse(error, ERROR_INSUFFICIENT_BUFFER);
      // With no level stored yet, 3 is reported, the highest that may be set.
      const uint32_t level = static_cast<uint32_t>(driver_->State().Get("level", 3));
      std::memcpy(out, &level, 4);
      return Returned(returned, 4);
    }
    if (code == BacklightDriver::kSetLevel) {
      uint32_t level = 0;
      if (in == nullptr || inSize < 4)
        return Refuse(error, ERROR_INVALID_PARAMETER);
      std::memcpy(&level, in, 4);
      // The value is unsigned, so -1 arrives as 0xFFFFFFFF and is refused too.
      if (level > 3)
        return Refuse(error, ERROR_INVALID_PARAMETER);
      driver_->State().Set("level", static_cast<int>(level));
      return TRUE;
    }
    return Refuse(error, ERROR_NOT_SUPPORTED);
  }

private:
  std::shared_ptr<BacklightDriver> driver_;
};

class BeeperOpen : public win::DeviceOpen {
public:
  explicit BeeperOpen(std::shared_ptr<BeeperDriver> driver) : driver_(std::move(driver)) {}

  BOOL IoControl(DWORD code, void* in, DWORD inSize, void* out, DWORD outSize, DWORD* returned, DWORD& error) override
  {
    Returned(returned, 0);
    DriverStateFile& state = driver_->State();
    switch (code) {
    case BeeperDriver::kSoundOn:
      state.Set("beeps", state.Get("beeps", 0) + 1);
      return TRUE;
    // Accepted without touching the state, since beeps counts the switching on.
    case BeeperDriver::kSoundOff:
      return TRUE;
    case BeeperDriver::kTone: {
      // The tone comes in the output buffer, as the callers hand it over.
      const void* tone = out != nullptr && outSize >= 4 ? out : (in != nullptr && inSize >= 4 ? in : nullptr);
      // An output buffer of at least 4 bytes wins over the input; the input serves when the output
      // is missing or too small.
      if (tone == nullptr)
        return Refuse(error, ERROR_INVALID_PARAMETER);
      int32_t value = 0;
      std::memcpy(&value, tone, 4);
      state.Set("tone", value);
      return TRUE;
    }
    case BeeperDriver::kKeyClickOn:
      state.Set("keyclick", 1);
      return TRUE;
    case BeeperDriver::kKeyClickOff:
      state.Set("keyclick", 0);
      return TRUE;
    default:
      return Refuse(error, ERROR_NOT_SUPPORTED);
    }
  }

private:
  std::shared_ptr<BeeperDriver> driver_;
};

class AtmOpen : public win::DeviceOpen {
public:
  explicit AtmOpen(std::shared_ptr<AtmDriver> driver) : driver_(std::move(driver)) {}

  BOOL IoControl(DWORD code, void* in, DWORD inSize, void* out, DWORD outSize, DWORD* returned, DWORD& error) override
  {
    Returned(returned, 0);
    if (code != AtmDriver::kExchange)
      return Refuse(error, ERROR_NOT_SUPPORTED);
    if (in == nullptr || inSize < 3 || out == nullptr || outSize < 3)
      return Refuse(error, ERROR_INVALID_PARAMETER);
    // Taken out before the answer is written, so a caller may pass one buffer for both directions.
    const uint8_t command = static_cast<const uint8_t*>(in)[0];
    DriverStateFile& state = driver_->State();
    if (command == AtmDriver::kKeyClickOn)
      state.Set("keyclick", 1);
    else if (command == AtmDriver::kKeyClickOff)
      state.Set("keyclick", 0);
    uint8_t* answer = static_cast<uint8_t*>(out);
    answer[0] = 0xA5;
    // Read after the command has been applied: 0xF1 is answered with A5 01 F1, and a following 0
    // with A5 01 00.
    answer[1] = static_cast<uint8_t>(state.Get("keyclick", 0));
    answer[2] = command;
    return Returned(returned, 3);
  }

private:
  std::shared_ptr<AtmDriver> driver_;
};

}  // namespace

// Worked out on every call, so a driver that stays registered follows whatever folder ToHostPath
// gives at that moment.
std::filesystem::path DriverStateFile::Path() const { return win::ToHostPath(u"\\Windows\\Drivers\\" + fileName_); }

// An empty file counts as present. A failed query reads as absent instead of throwing.
bool DriverStateFile::Exists() const
{
  std::error_code error;
  return std::filesystem::is_regular_file(Path(), error);
}

// Takes no lock: Get and Set already hold lock_, which is not recursive. A missing file gives an
// empty map, and of two lines with the same name the later one counts.
std::map<std::string, int> DriverStateFile::Read() const
{
  std::map<std::string, int> values;
  std::ifstream in(Path());
  std::string line;
  while (std::getline(in, line)) {
    const size_t equals = line.find('=');
    if (equals == std::string::npos)
      continue;
    try {
      // The right side is evaluated first, so when stoi throws, no entry of zero is left behind.
      // Digits followed by other text still count: "2x" reads as 2.
      values[line.substr(0, equals)] = std::stoi(line.substr(equals + 1));
    } catch (const std::exception&) {
      // a value that is no number reads as absent
    }
  }
  return values;
}

int DriverStateFile::Get(const std::string& name, int fallback) const
{
  std::lock_guard<std::mutex> hold(lock_);
  const auto values = Read();
  const auto it = values.find(name);
  return it == values.end() ? fallback : it->second;
}

void DriverStateFile::Set(const std::string& name, int value)
{
  std::lock_guard<std::mutex> hold(lock_);
  // Starts from what the file holds so the other names survive. It calls Read, as Get would lock
  // the mutex a second time.
  auto values = Read();
  values[name] = value;
  std::ostringstream text;
  // The map is sorted, so lines come out by name whatever the order of setting: beeps, keyclick,
  // tone.
  for (const auto& [key, number] : values)
    text << key << '=' << number << '\n';
  const std::filesystem::path path = Path();
  std::error_code error;
  std::filesystem::create_directories(path.parent_path(), error);
  const std::filesystem::path temporary = path.string() + ".tmp";
  {
    // The inner block closes the stream, and so flushes it, before the rename puts the file in
    // place. A reader finds the old text or the new, not half of one.
    std::ofstream out(temporary, std::ios::trunc);
    out << text.str();
  }
  std::filesystem::rename(temporary, path, error);
}

std::unique_ptr<win::DeviceOpen> BacklightDriver::Open(DWORD, DWORD, DWORD&)
{
  // shared_from_this needs a driver that is already owned by a shared_ptr, as make_shared below
  // provides. The open then keeps the driver alive.
  return std::make_unique<BacklightOpen>(shared_from_this());
}

std::unique_ptr<win::DeviceOpen> BeeperDriver::Open(DWORD, DWORD, DWORD&)
{
  return std::make_unique<BeeperOpen>(shared_from_this());
}

std::unique_ptr<win::DeviceOpen> AtmDriver::Open(DWORD, DWORD, DWORD& error)
{
  // Checked at opening; an open that succeeded does not ask again.
  if (!state_.Exists()) {
    error = ERROR_DEV_NOT_EXIST;
    return nullptr;
  }
  return std::make_unique<AtmOpen>(shared_from_this());
}

std::unique_ptr<win::DeviceOpen> LightSourceDriver::Open(DWORD, DWORD, DWORD& error)
{
  if (!state_.Exists()) {
    error = ERROR_DEV_NOT_EXIST;
    return nullptr;
  }
  // Present: the open itself is the answer; every control code is refused.
  return std::make_unique<win::DeviceOpen>();
}

bool RegisterBoardDrivers()
{
  bool all = win::RegisterStreamDriver(u"PMR1:", std::make_shared<BacklightDriver>());
  // The call stands left of && so that it runs even after an earlier name failed; the other way
  // round, one failure would skip the rest.
  all = win::RegisterStreamDriver(u"BPR1:", std::make_shared<BeeperDriver>()) && all;
  all = win::RegisterStreamDriver(u"ATM1:", std::make_shared<AtmDriver>()) && all;
  all = win::RegisterStreamDriver(u"SOT1:", std::make_shared<LightSourceDriver>()) && all;
  return all;
}
