/*
 * Plays a camera that draws end-face pictures, encodes them as JPEG and hands out their addresses
 * at the pace of the stream. Opening takes one snapshot of the settings, from the process or the
 * text file, and the handle keeps it, so later changes reach only later opens. A caller starts the
 * stream, then requests frames and gives the previous one back with each request. The running
 * frame number picks the scene, seeds the noise and places the injected faults, so equal settings
 * give the same sequence on every open.
 */
#include "cam/CameraDriver.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <fstream>
#include <mutex>
#include <sstream>

#include "cam/CameraIoctl.h"
#include "endface/EndFaceImage.h"
#include "standin/clock.h"
#include "standin/jpeg_encoder.h"
#include "standin/path.h"
#include "win/error.h"
#include "win/timeapi.h"

namespace {

// Guards the pointer only; the settings behind it are const and can be read without the lock once
// the pointer is copied.
std::mutex g_settingsLock;
std::shared_ptr<const CameraSettings> g_settings;

struct FormatSize {
  LONG width;
  LONG height;
};
// The order is part of the interface: wIndex is the position plus one, so 3 means 320x240.
constexpr FormatSize kFormats[] = {{160, 120}, {640, 480}, {320, 240}};

// Takes a leading number ("12abc" gives 12); text without one, or a number beyond int, gives the
// fallback.
int ToInt(const std::string& text, int fallback)
{
  try {
    return std::stoi(text);
  } catch (...) {
    return fallback;
  }
}

// Settings set in the process win over the file. A missing file reads as empty text and so gives
// the defaults.
std::shared_ptr<const CameraSettings> CurrentSettings()
{
  {
    std::lock_guard guard(g_settingsLock);
    if (g_settings)
      return g_settings;
  }
  std::ifstream in(win::ToHostPath(u"\\Windows\\Drivers\\camera.txt"));
  std::stringstream text;
  text << in.rdbuf();
  return std::make_shared<CameraSettings>(ParseCameraSettings(text.str()));
}

// The picture under the scope; the fibre is smaller in the model 3141's view.
bool Describe(DWORD model, const std::string& scene, uint64_t index, endface::EndFaceScene& s)
{
  const bool small = model == 3141;
  // Scales distances from the picture's centre (160, 120) along with the cladding radius, so a
  // defect keeps its place relative to the fibre.
  const double k = small ? 20.0 / 45.0 : 1.0;
  s.claddingRadius = small ? 20.0 : 45.0;
  s.coreRadius = small ? 2.0 : 4.5;
  s.blurRadius = 0.5;
  s.noise = 2.0;
  // Gives each frame its own noise, yet the same noise whenever that index is drawn again.
  s.seed = index + 1;
  if (scene == "clean")
    return true;
  if (scene == "core-spot") {
    // About 1.4 pixels off centre, which is inside the core even at its small radius of 2, so no
    // scaling is needed.
    s.spots.push_back({161, 119, 1.5, 50});
  } else if (scene == "contact-spot") {
    // Outside the cladding in both views: 70 against a radius of 45, or about 31 against 20.
    s.spots.push_back({160, 120 + 70 * k, 3, 60});
  } else if (scene == "cladding-scratch") {
    s.scratches.push_back({160 - 20 * k, 120 - 20 * k, 160 - 10 * k, 120 + 15 * k, 1.5, 50});
  } else if (scene == "blurred") {
    s.blurRadius = 2.5;
  } else if (scene == "no-fibre") {
    s.fibre = false;
  } else if (scene == "off-centre") {
    s.centreX = 160 - 90 * k;
  } else if (scene == "shake") {
    // Odd frames move by one pixel, so any two neighbouring frames differ in position.
    s.shiftX = (index % 2) ? 1.0 : 0.0;
  } else {
    return false;
  }
  return true;
}

std::vector<uint8_t> EncodeJpeg(const endface::EndFaceImage& image)
{
  std::vector<uint8_t> out;
  jpeg::EncodeJpeg(
      static_cast<int>(image.width()), static_cast<int>(image.height()), jpeg::JpegRows::Bgr, 90,
      [&](int y) { return image.row(static_cast<uint32_t>(y)); }, out);
  return out;
}

// Motion-JPEG form: an "AVI1" segment first, the Huffman tables left out.
std::vector<uint8_t> ToMotionJpeg(const std::vector<uint8_t>& jpeg)
{
  // The length field 0x0010 counts itself but not the marker: 16 + 2 = 18 bytes in all.
  static const uint8_t avi1[] = {0xFF, 0xE0, 0x00, 0x10, 'A', 'V', 'I', '1', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  std::vector<uint8_t> out{0xFF, 0xD8};
  out.insert(out.end(), avi1, avi1 + sizeof avi1);
  size_t at = 2;
  // Walks the header segments from behind the two-byte start marker. Each step is the marker plus
  // a length that includes its own two bytes.
  while (at + 4 <= jpeg.size() && jpeg[at] == 0xFF) {
    const uint8_t marker = jpeg[at + 1];
    const size_t length = (jpeg[at + 2] << 8) | jpeg[at + 3];
    // Start of scan: the picture data behind it has no length field, so the rest is copied whole
    // and the walk ends.
    if (marker == 0xDA) {
      out.insert(out.end(), jpeg.begin() + static_cast<ptrdiff_t>(at), jpeg.end());
      return out;
    }
    if (marker != 0xE0 && marker != 0xC4)
      out.insert(out.end(), jpeg.begin() + static_cast<ptrdiff_t>(at),
                 jpeg.begin() + static_cast<ptrdiff_t>(std::min(jpeg.size(), at + 2 + length)));
    at += 2 + length;
  }
  // The segments ran out before a scan, so there is no picture to send.
  return {};
}

// The stream of one open handle. It owns the frames it hands out, so their addresses die with it
// at the latest.
class CameraOpen : public win::DeviceOpen {
public:
  explicit CameraOpen(std::shared_ptr<const CameraSettings> settings) : settings_(std::move(settings)) {}

  BOOL IoControl(DWORD code, void* in, DWORD inSize, void* out, DWORD outSize, DWORD* returned, DWORD& error) override
  {
    *returned = 0;
    // Held through the waits in NextFrame too, so a stop from another thread takes effect only
    // after a pending request.
    std::lock_guard guard(lock_);
    switch (code) {
    case IOCTL_CAMERA_DEVICE_GETVIDEOFORMAT:
      return GetFormat(in, inSize, out, outSize, returned, error);
    case IOCTL_CAMERA_DEVICE_STREAM_START:
      return Start(in, inSize, error);
    case IOCTL_CAMERA_DEVICE_NEXT_FRAME:
      return NextFrame(in, inSize, out, outSize, returned, error);
    case IOCTL_CAMERA_DEVICE_STREAM_STOP:
      // Held frames and the frame count stay, so a new start goes on with the next frame number.
      streaming_ = false;
      return TRUE;
    case IOCTL_CAMERA_DEVICE_MODEL_ID:
      if (!out || outSize < 4)
        return Fail(error, ERROR_INSUFFICIENT_BUFFER);
      std::memcpy(out, &settings_->model, 4);
      *returned = 4;
      return TRUE;
    default:
      return Fail(error, ERROR_NOT_SUPPORTED);
    }
  }

private:
  static BOOL Fail(DWORD& error, DWORD code)
  {
    error = code;
    return FALSE;
  }

  BOOL GetFormat(void* in, DWORD inSize, void* out, DWORD outSize, DWORD* returned, DWORD& error)
  {
    CAMERA_FORMAT_REQUEST request{};
    if (!in || inSize < sizeof request)
      return Fail(error, ERROR_INVALID_PARAMETER);
    std::memcpy(&request, in, sizeof request);
    if (request.wCategory != 1 || request.wIndex < 1 || request.wIndex > std::size(kFormats))
      return Fail(error, ERROR_INVALID_PARAMETER);
    if (!out || outSize < sizeof(FORMATPROPS))
      return Fail(error, ERROR_INSUFFICIENT_BUFFER);
    FORMATPROPS props{};
    props.cbSize = sizeof props;
    props.wCategory = request.wCategory;
    props.wIndex = request.wIndex;
    props.dwFourCC = 0x47504A4D;  // "MJPG"
    props.lWidth = kFormats[request.wIndex - 1].width;
    props.lHeight = kFormats[request.wIndex - 1].height;
    props.dwBitCount = 24;
    // In 100 ns units: about 33.3 ms to 1 s.
    props.dwFrameIntervalMin = 333333;
    props.dwFrameIntervalMax = 10000000;
    std::memcpy(out, &props, sizeof props);
    *returned = sizeof props;
    return TRUE;
  }

  BOOL Start(void* in, DWORD inSize, DWORD& error)
  {
    CAMERA_STREAM_START start{};
    if (!in || inSize < sizeof start)
      return Fail(error, ERROR_INVALID_PARAMETER);
    std::memcpy(&start, in, sizeof start);
    if (start.wCategory != 1 || start.wIndex < 1 || start.wIndex > std::size(kFormats) || start.dwFrameInterval == 0)
      return Fail(error, ERROR_INVALID_PARAMETER);
    interval100ns_ = start.dwFrameInterval;
    streaming_ = true;
    // Makes the first frame due at once.
    nextDue_ = win::GetClock()->PerformanceCounter();
    return TRUE;
  }

  BOOL NextFrame(void* in, DWORD inSize, void* out, DWORD outSize, DWORD* returned, DWORD& error)
  {
    CAMERA_NEXT_FRAME_REQUEST request{};
    if (!in || inSize < sizeof request)
      return Fail(error, ERROR_INVALID_PARAMETER);
    std::memcpy(&request, in, sizeof request);
    if (!out || outSize < sizeof(CAMERA_NEXT_FRAME_RESULT))
      return Fail(error, ERROR_INSUFFICIENT_BUFFER);
    // Checked before the previous frame is released, so a request refused up to here leaves that
    // frame valid.
    if (!streaming_)
      return Fail(error, ERROR_NOT_READY);
    // The frame given back is free again.
    if (request.pPrevious != 0)
      for (auto it = frames_.begin(); it != frames_.end(); ++it)
        if (reinterpret_cast<ULONG_PTR>(it->data()) == request.pPrevious) {
          // Erasing may move the other vectors within the deque, but a moved vector keeps its
          // buffer, so addresses already handed out stay good.
          frames_.erase(it);
          break;
        }
    // A negative limit turns this off and must be tested before the unsigned cast; 0 times out
    // from the first request.
    if (settings_->timeoutAfter >= 0 && delivered_ >= static_cast<uint64_t>(settings_->timeoutAfter)) {
      Sleep(request.dwTimeout);
      return Fail(error, ERROR_TIMEOUT);
    }
    const uint64_t now = win::GetClock()->PerformanceCounter();
    // Rounds up to whole milliseconds, so the frame never comes early: 1 unit left gives (1 +
    // 9999) / 10000 = 1 ms.
    if (nextDue_ > now)
      Sleep(static_cast<DWORD>((nextDue_ - now + 9999) / 10000));
    // A late caller gets no burst of overdue frames. With interval 1000000, due 5000000 and now
    // 7500000, the next is due at 8500000, not 6000000.
    nextDue_ = std::max(nextDue_, now) + interval100ns_;
    frames_.push_back(Frame(delivered_++));
    // A caller that never gives frames back holds at most the last few.
    if (frames_.size() > kHeldFrames)
      frames_.pop_front();
    const std::vector<uint8_t>& frame = frames_.back();
    CAMERA_NEXT_FRAME_RESULT result{};
    result.cbSize = sizeof result;
    // The address doubles as the name under which the caller gives the frame back.
    result.pFrame = reinterpret_cast<ULONG_PTR>(frame.data());
    result.dwLength = static_cast<DWORD>(frame.size());
    std::memcpy(out, &result, sizeof result);
    *returned = sizeof result;
    return TRUE;
  }

  std::vector<uint8_t> Frame(uint64_t index) const
  {
    const CameraSettings& s = *settings_;
    const size_t sceneCount = std::max<size_t>(1, s.scenes.size());
    const size_t perScene = static_cast<size_t>(std::max(1, s.sceneFrames));
    // With two scenes of 20 frames, 0 to 19 show the first and 20 onwards the second; index 500
    // gives 25, capped to 1.
    const std::string scene = s.scenes.empty() ? "clean" : s.scenes[std::min<size_t>(index / perScene, sceneCount - 1)];
    std::vector<uint8_t> frame = MakeCameraFrame(s.model, scene, index);
    // Counts from one, so brokenEvery = 2 hits the second frame and not the very first.
    const uint64_t n = index + 1;
    // A frame due for both faults is first cut, then blanked: 4 bytes beginning with zero.
    if (s.brokenEvery > 0 && n % static_cast<uint64_t>(s.brokenEvery) == 0)
      frame.resize(std::min<size_t>(frame.size(), 4));
    if (s.blankEvery > 0 && n % static_cast<uint64_t>(s.blankEvery) == 0 && !frame.empty())
      frame[0] = 0;
    return frame;
  }

  std::shared_ptr<const CameraSettings> settings_;
  std::mutex lock_;
  bool streaming_ = false;
  uint64_t interval100ns_ = 1000000;
  uint64_t nextDue_ = 0;
  uint64_t delivered_ = 0;
  static constexpr size_t kHeldFrames = 4;
  // Oldest first; the fifth frame held at once drops the oldest and ends its address.
  std::deque<std::vector<uint8_t>> frames_;
};

}  // namespace

// The last line of a name wins. Only a trailing carriage return is stripped, so names must match
// exactly, blanks included.
CameraSettings ParseCameraSettings(const std::string& text)
{
  CameraSettings s;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    if (!line.empty() && line.back() == '\r')
      line.pop_back();
    const size_t eq = line.find('=');
    if (eq == std::string::npos)
      continue;
    const std::string name = line.substr(0, eq);
    const std::string value = line.substr(eq + 1);
    if (name == "plugged")
      s.plugged = ToInt(value, 1) != 0;
    else if (name == "model")
      s.model = static_cast<DWORD>(ToInt(value, 2760));
    else if (name == "scene") {
      // The list replaces the default "clean" instead of adding to it. An empty value leaves no
      // scene, which Frame shows as "clean".
      s.scenes.clear();
      std::istringstream names(value);
      std::string one;
      while (std::getline(names, one, ','))
        if (!one.empty())
          s.scenes.push_back(one);
    } else if (name == "scene_frames")
      s.sceneFrames = ToInt(value, 20);
    else if (name == "timeout_after")
      s.timeoutAfter = ToInt(value, -1);
    else if (name == "broken_every")
      s.brokenEvery = ToInt(value, 0);
    else if (name == "blank_every")
      s.blankEvery = ToInt(value, 0);
  }
  return s;
}

void SetCameraSettings(std::shared_ptr<const CameraSettings> settings)
{
  std::lock_guard guard(g_settingsLock);
  g_settings = std::move(settings);
}

std::vector<uint8_t> MakeCameraFrame(DWORD model, const std::string& scene, uint64_t index)
{
  endface::EndFaceScene description;
  if (!Describe(model, scene, index, description))
    return {};
  const std::vector<uint8_t> jpeg = EncodeJpeg(endface::render(description, endface::PixelFormat::Bgr24));
  // An empty result passes through as it is; only model 3141 keeps the complete file.
  if (jpeg.empty() || model == 3141)
    return jpeg;
  return ToMotionJpeg(jpeg);
}

std::unique_ptr<win::DeviceOpen> CameraDriver::Open(DWORD, DWORD, DWORD& error)
{
  auto settings = CurrentSettings();
  if (!settings->plugged) {
    error = ERROR_DEV_NOT_EXIST;
    return nullptr;
  }
  return std::make_unique<CameraOpen>(std::move(settings));
}

bool RegisterCameraDriver() { return win::RegisterStreamDriver(u"CAM1:", std::make_shared<CameraDriver>()); }
