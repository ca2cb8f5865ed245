// The scope camera "CAM1:" through the device calls a program makes.
#include <gtest/gtest.h>

// The system's types name INT32 already, as basetsd.h does.
#define _BASETSD_H_
#include <jpeglib.h>

#include <cstring>
#include <memory>

#include "cam/CameraDriver.h"
#include "cam/CameraIoctl.h"
#include "standin/clock.h"
#include "win/TempMachine.h"
#include "win/fileapi.h"
#include "win/handle.h"

namespace {

// Goes through the system calls a program makes, under the driver's real name. The manual clock
// turns the driver's waits into exact steps that the tests can compare.
class Camera : public ::testing::Test {
protected:
  void SetUp() override
  {
    win::RegisterStreamDriver(u"CAM1:", std::make_shared<CameraDriver>());
    clock_ = std::make_shared<win::ManualClock>();
    win::SetClock(clock_);
  }
  void TearDown() override
  {
    // Settings, driver name and clock belong to the whole process and would carry over into the
    // next test.
    SetCameraSettings(nullptr);
    win::UnregisterStreamDriver(u"CAM1:");
    win::SetClock(nullptr);
  }

  static HANDLE OpenCamera()
  {
    return CreateFileW(u"CAM1:", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  }

  // Starts at 1000000 units of 100 ns, one frame every 100 ms.
  static BOOL Start(HANDLE camera, WORD index = 3)
  {
    CAMERA_STREAM_START start{sizeof start, 0, 1, index, 1000000, 5, 512, 0};
    DWORD bytes = 0;
    return DeviceIoControl(camera, IOCTL_CAMERA_DEVICE_STREAM_START, &start, sizeof start, nullptr, 0, &bytes, nullptr);
  }

  // A previous address of 0 marks the first request. The 10000 ms time-out is the wait that
  // InjectedFaults measures.
  static BOOL Next(HANDLE camera, ULONG_PTR previous, CAMERA_NEXT_FRAME_RESULT& result)
  {
    CAMERA_NEXT_FRAME_REQUEST request{sizeof request, previous ? CAMERA_FRAME_NEXT : CAMERA_FRAME_FIRST, 10000, 0,
                                      previous};
    DWORD bytes = 0;
    return DeviceIoControl(camera, IOCTL_CAMERA_DEVICE_NEXT_FRAME, &request, sizeof request, &result, sizeof result,
                           &bytes, nullptr);
  }

  win::testing::TempMachine machine_{win::MachineKind::Instrument, "cam"};
  std::shared_ptr<win::ManualClock> clock_;
};

// Width and height a full JPEG decodes to, or 0 x 0.
std::pair<int, int> JpegSize(const std::vector<uint8_t>& bytes)
{
  jpeg_decompress_struct info{};
  jpeg_error_mgr error{};
  // The error handler must be in place before the decompressor is created. The standard one ends
  // the process on a fatal error, so pass only complete JPEG files.
  info.err = jpeg_std_error(&error);
  jpeg_create_decompress(&info);
  // The decoder reads from the caller's bytes, which must stay alive until it is destroyed.
  jpeg_mem_src(&info, bytes.data(), static_cast<unsigned long>(bytes.size()));
  std::pair<int, int> size{0, 0};
  // The header alone gives the size; no pixels are decoded.
  if (jpeg_read_header(&info, TRUE) == JPEG_HEADER_OK)
    size = {static_cast<int>(info.image_width), static_cast<int>(info.image_height)};
  jpeg_destroy_decompress(&info);
  return size;
}

TEST_F(Camera, ReportsTheFileModelAndFormats)
{
  // Must be written before the open, which is when the file is read.
  machine_.Write("Windows/Drivers/camera.txt", "model=3141\nscene=core-spot\n");
  HANDLE camera = OpenCamera();
  ASSERT_NE(camera, INVALID_HANDLE_VALUE);
  DWORD model = 0, bytes = 0;
  ASSERT_TRUE(DeviceIoControl(camera, IOCTL_CAMERA_DEVICE_MODEL_ID, nullptr, 0, &model, 4, &bytes, nullptr));
  EXPECT_EQ(model, 3141u);
  // Index 4 lies one past the last format and must be refused.
  for (WORD index = 1; index <= 4; ++index) {
    CAMERA_FORMAT_REQUEST request{8, 1, index};
    FORMATPROPS props{};
    const BOOL ok = DeviceIoControl(camera, IOCTL_CAMERA_DEVICE_GETVIDEOFORMAT, &request, sizeof request, &props,
                                    sizeof props, &bytes, nullptr);
    EXPECT_EQ(ok != FALSE, index <= 3) << index;
    if (ok) {
      EXPECT_EQ(bytes, 68u);
    }
  }
  CloseHandle(camera);
}

TEST_F(Camera, UnpluggedCannotBeOpened)
{
  machine_.Write("Windows/Drivers/camera.txt", "plugged=0\n");
  EXPECT_EQ(OpenCamera(), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DEV_NOT_EXIST));
}

TEST_F(Camera, FramesComeAtTheIntervalInTheModelsForm)
{
  for (DWORD model : {2760u, 3141u}) {
    SCOPED_TRACE(model);
    auto settings = std::make_shared<CameraSettings>();
    settings->model = model;
    SetCameraSettings(settings);
    HANDLE camera = OpenCamera();
    ASSERT_NE(camera, INVALID_HANDLE_VALUE);
    CAMERA_NEXT_FRAME_RESULT result{};
    // The stream hasn't started yet, so the request is refused.
    EXPECT_FALSE(Next(camera, 0, result));
    ASSERT_TRUE(Start(camera));
    // Taken after the start, when the first frame is already due, so only the second and third
    // requests wait.
    const uint64_t t0 = clock_->TickMs();
    ULONG_PTR previous = 0;
    for (int i = 0; i < 3; ++i) {
      ASSERT_TRUE(Next(camera, previous, result));
      previous = result.pFrame;
    }
    // Three frames at 100 ms: the third is due 200 ms after the first.
    EXPECT_EQ(clock_->TickMs() - t0, 200u);
    const auto* bytes = reinterpret_cast<const uint8_t*>(result.pFrame);
    std::vector<uint8_t> frame(bytes, bytes + result.dwLength);
    ASSERT_GT(frame.size(), 100u);
    const uint8_t dht[] = {0xFF, 0xC4};
    // Inside scan data, a 0xFF is followed by a zero or a restart marker, so this pair points to a
    // Huffman table segment.
    const bool huffman = std::search(frame.begin(), frame.end(), std::begin(dht), std::end(dht)) != frame.end();
    EXPECT_EQ(huffman, model == 3141);
    // The name stands behind the start marker, the segment marker and the length, two bytes each.
    EXPECT_EQ(std::memcmp(frame.data() + 6, model == 3141 ? "JFIF" : "AVI1", 4), 0);
    if (model == 3141) {
      EXPECT_EQ(JpegSize(frame), (std::pair<int, int>{320, 240}));
    }
    CloseHandle(camera);
  }
}

TEST_F(Camera, InjectedFaults)
{
  auto settings = std::make_shared<CameraSettings>();
  // Three frames show each case once: the first is whole, the second cut, the third blanked; the
  // fourth request times out.
  settings->brokenEvery = 2;
  settings->blankEvery = 3;
  settings->timeoutAfter = 3;
  SetCameraSettings(settings);
  HANDLE camera = OpenCamera();
  ASSERT_TRUE(Start(camera));
  CAMERA_NEXT_FRAME_RESULT result{};
  std::vector<DWORD> lengths;
  std::vector<uint8_t> firstBytes;
  ULONG_PTR previous = 0;
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(Next(camera, previous, result));
    previous = result.pFrame;
    lengths.push_back(result.dwLength);
    // Must be read now, since the next request gives this frame back and frees its bytes.
    firstBytes.push_back(*reinterpret_cast<const uint8_t*>(result.pFrame));
  }
  EXPECT_GT(lengths[0], 100u);
  EXPECT_EQ(lengths[1], 4u);
  EXPECT_EQ(firstBytes[2], 0);
  const uint64_t before = clock_->TickMs();
  EXPECT_FALSE(Next(camera, previous, result));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_TIMEOUT));
  // The whole time-out passes before the failure, not just one frame interval.
  EXPECT_EQ(clock_->TickMs() - before, 10000u);
  CloseHandle(camera);
}

TEST(CameraSettingsText, ReadsEveryName)
{
  // Mixes both line endings and adds an unknown name, which must not disturb the others.
  const CameraSettings s = ParseCameraSettings("model=9\r\nscene=clean,shake\nscene_frames=5\nplugged=1\nbogus=3\n");
  EXPECT_EQ(s.model, 9u);
  // Exactly two entries: the list has replaced the default scene.
  EXPECT_EQ(s.scenes, (std::vector<std::string>{"clean", "shake"}));
  EXPECT_EQ(s.sceneFrames, 5);
  EXPECT_TRUE(s.plugged);
  // An unknown scene gives no bytes rather than a default picture.
  EXPECT_TRUE(MakeCameraFrame(2760, "nothing", 0).empty());
}

}  // namespace
