// The camera stream driver "CAM1:" of the inspection scope: its control
// codes and records, as the board support package declares them. The
// frame addresses are pointer-sized, so the two frame records are 24 bytes
// here.
#pragma once

#include <cstddef>

#include "win/types.h"

#define IOCTL_CAMERA_DEVICE_GETVIDEOFORMAT 0x230410u
#define IOCTL_CAMERA_DEVICE_STREAM_START 0x230414u
#define IOCTL_CAMERA_DEVICE_NEXT_FRAME 0x230418u
#define IOCTL_CAMERA_DEVICE_STREAM_STOP 0x230420u
#define IOCTL_CAMERA_DEVICE_MODEL_ID 0x23044Cu

// Request kinds of IOCTL_CAMERA_DEVICE_NEXT_FRAME.
#define CAMERA_FRAME_FIRST 8u
#define CAMERA_FRAME_NEXT 10u

struct CAMERA_FORMAT_REQUEST {
  DWORD cbSize;  // 8
  WORD wCategory;
  WORD wIndex;
};

// The driver's video-format record; callers rely only on its size.
struct FORMATPROPS {
  DWORD cbSize;
  WORD wCategory;
  WORD wIndex;
  DWORD dwFourCC;  // 'MJPG'
  LONG lWidth;
  LONG lHeight;
  DWORD dwBitCount;
  DWORD dwFrameIntervalMin;  // 100 ns
  DWORD dwFrameIntervalMax;
  BYTE reserved[36];
};

struct CAMERA_STREAM_START {
  DWORD cbSize;  // 28
  DWORD dwReserved;
  WORD wCategory;
  WORD wIndex;
  DWORD dwFrameInterval;  // 100 ns
  DWORD dwBuffers;        // 5
  DWORD dwBufferSize;     // 512
  DWORD dwFlags;          // 0
};

struct CAMERA_NEXT_FRAME_REQUEST {
  DWORD cbSize;
  DWORD dwKind;     // CAMERA_FRAME_FIRST or CAMERA_FRAME_NEXT
  DWORD dwTimeout;  // ms
  DWORD dwReserved;
  ULONG_PTR pPrevious;  // the last frame handed out, given back; 0 for the first
};

struct CAMERA_NEXT_FRAME_RESULT {
  DWORD cbSize;
  DWORD dwReserved;
  ULONG_PTR pFrame;  // the frame's bytes, valid until given back
  DWORD dwLength;
  DWORD dwPadding;
};

static_assert(sizeof(FORMATPROPS) == 68);
static_assert(sizeof(CAMERA_STREAM_START) == 28);
static_assert(offsetof(CAMERA_NEXT_FRAME_REQUEST, pPrevious) == 16);
static_assert(offsetof(CAMERA_NEXT_FRAME_RESULT, dwLength) == 8 + sizeof(ULONG_PTR));
