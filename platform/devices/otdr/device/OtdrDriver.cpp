/*
 * Puts a simulated device behind a stream-driver port. Opens forward reads, writes and control
 * codes to the driver's one shared OtdrDevice, and ChargeLine sleeps on the injected clock for the
 * time the bytes take on the line. A read polls until a reply is due or the time-out passes. A
 * write charges its line time first and hands the bytes over afterwards, so the device receives
 * them with the tick at which they have arrived.
 */
#include "otdr/device/OtdrDriver.h"

#include <algorithm>
#include <cmath>

#include "standin/clock.h"

namespace {

// How long one wait of a read lasts at most, so that a reply written by
// another thread is seen soon on the real clock.
constexpr uint64_t kReadSliceMs = 10;

class OtdrOpen : public win::DeviceOpen {
public:
  // driver_ binds to *holder_, which works because holder_ is declared first and is therefore
  // initialised first.
  explicit OtdrOpen(std::shared_ptr<OtdrDriver> driver) : holder_(std::move(driver)), driver_(*holder_) {}

  BOOL Read(void* buffer, DWORD toRead, DWORD* read, DWORD&) override
  {
    *read = 0;
    if (toRead == 0)
      return TRUE;
    auto clock = win::GetClock();
    OtdrDevice& device = *driver_.Device();
    uint64_t start = clock->TickMs();
    for (;;) {
      uint64_t now = clock->TickMs();
      size_t n = device.TakeReply(static_cast<uint8_t*>(buffer), toRead, now);
      if (n > 0) {
        driver_.ChargeLine(n, false);
        *read = static_cast<DWORD>(n);
        return TRUE;
      }
      uint64_t waited = now - start;
      if (waited >= OtdrDriver::kReadTimeoutMs)
        return TRUE;  // time-out: success with nothing
      uint64_t wait = OtdrDriver::kReadTimeoutMs - waited;
      if (auto next = device.NextReplyTime(); next && *next > now)
        wait = std::min<uint64_t>(wait, *next - now);
      clock->Sleep(static_cast<uint32_t>(std::clamp<uint64_t>(wait, 1, kReadSliceMs)));
    }
  }

  BOOL Write(const void* buffer, DWORD toWrite, DWORD* written, DWORD&) override
  {
    *written = 0;
    OtdrDevice& device = *driver_.Device();
    // A stalled write still returns TRUE and costs no line time; the caller can tell it only by
    // the zero count.
    if (device.TakeStalledWrite())
      return TRUE;
    driver_.ChargeLine(toWrite, true);
    device.Receive(static_cast<const uint8_t*>(buffer), toWrite, win::GetClock()->TickMs());
    *written = toWrite;
    return TRUE;
  }

  BOOL IoControl(DWORD code, void*, DWORD, void*, DWORD, DWORD* returned, DWORD& error) override
  {
    if (returned)
      *returned = 0;
    OtdrDevice& device = *driver_.Device();
    switch (code) {
    case OtdrDriver::kIoctlReset:
      device.LineReset(win::GetClock()->TickMs());
      return TRUE;
    case OtdrDriver::kIoctlLedOn:
      device.SetLed(true);
      return TRUE;
    case OtdrDriver::kIoctlLedOff:
      device.SetLed(false);
      return TRUE;
    case OtdrDriver::kIoctlPrepare1:
    case OtdrDriver::kIoctlPrepare2:
    case OtdrDriver::kIoctlPrepare3:
    case OtdrDriver::kIoctlPrepare4:
      return TRUE;
    default:
      error = ERROR_NOT_SUPPORTED;
      return FALSE;
    }
  }

private:
  std::shared_ptr<OtdrDriver> holder_;  // an open outlives an unregistered driver
  OtdrDriver& driver_;
};

}  // namespace

OtdrDriver::OtdrDriver(std::shared_ptr<OtdrDevice> device) : device_(std::move(device)) {}

std::unique_ptr<win::DeviceOpen> OtdrDriver::Open(DWORD, DWORD, DWORD&)
{
  return std::make_unique<OtdrOpen>(shared_from_this());
}

void OtdrDriver::ChargeLine(size_t bytes, bool chunk)
{
  uint32_t ms = 0;
  {
    // Whole milliseconds are slept and the rest stays owed: a 1500-byte chunk owes 8000 + 50 us,
    // so 8 ms are slept and 50 us carry over. The sleep comes after the lock is released, so other
    // callers can add their debt meanwhile.
    std::lock_guard guard(lock_);
    owedUs_ += static_cast<double>(bytes) * 8.0 * 1e6 / kLineBitsPerSecond;
    if (chunk)
      owedUs_ += kChunkTurnaroundUs;
    if (owedUs_ >= 1000.0) {
      ms = static_cast<uint32_t>(owedUs_ / 1000.0);
      owedUs_ -= ms * 1000.0;
    }
  }
  if (ms)
    win::GetClock()->Sleep(ms);
}

std::shared_ptr<OtdrDriver> RegisterOtdrDevice(std::shared_ptr<OtdrDevice> device, std::u16string_view name)
{
  auto driver = std::make_shared<OtdrDriver>(std::move(device));
  if (!win::RegisterStreamDriver(name, driver))
    return nullptr;
  return driver;
}
