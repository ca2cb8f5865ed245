// The scope's camera: opening the driver "CAM1:", its formats and model,
// the streaming thread that decodes motion-JPEG frames and has them
// analysed, and the frame decoding itself.
#pragma once

#include <memory>

#include "BitmapDocument.h"
#include "cam/CameraIoctl.h"

// The context the last successful InitCamera made (null before).
std::shared_ptr<CameraContext> CurrentCameraContext();
// Forgets the current context, so the next start opens the driver again.
void ForgetCameraContext();

bool InitCamera();
// 0 when the platform has a JPEG decoder, 50 when it has none, else the
// HRESULT of what failed.
HRESULT CheckJpegDecoder(const wchar_t* unused = nullptr);
DWORD GetFormatInformation(CameraContext& context, WORD category, WORD index, FORMATPROPS& record);
// Reads the formats of category 1 from index 1 up to `count`, stopping at
// the first failure; `count` becomes the number read.
DWORD ListFormats(CameraContext& context, FORMATPROPS* table, int& count);
DWORD QueryModel(CameraContext& context, DWORD& model);

DWORD StartStreaming(CBitmapDocument& document, int32_t scopeType, const std::shared_ptr<CameraContext>& context,
                     WORD category, WORD index, DWORD frameInterval, LONG left, LONG top, LONG width, LONG height);
void StopStreaming(CBitmapDocument& document);

// One motion-JPEG frame of the document's scope type decoded into a new
// bitmap (null when there is none): 0 or S_OK with a bitmap, 0 and no bitmap
// for a frame beginning with 0, -2 for a frame too short or with a first
// segment longer than 96 bytes, -3 for an unknown scope type.
HRESULT GetBMI(CBitmapDocument& document, const BYTE* frame, DWORD length, IBitmapImage** bitmap);

// Decodes the stream into a new bitmap of the picture's size and format
// (Decode repeated after 100 ms while it answers E_PENDING). A failed
// bitmap creation remakes the imaging factory, and so does a failed end of
// decoding when `remakeOnDecodeFailure`. The stream is released.
HRESULT DecodeToNewBitmap(CBitmapDocument& document, IStream* stream, bool remakeOnDecodeFailure,
                          IBitmapImage** bitmap);

// The header put before a frame: start of image, JFIF segment, the
// standard Huffman tables (440 bytes).
extern const BYTE kJpegHeader[440];
