// The flat interface of the report screen library: report pages drawn into
// bitmaps for preview and printing. Previews and traces lists are opaque
// handles made and freed only here; results are 1 or 0, counts, handles or
// NULL, and a refusal leaves its reason in GetLastError (ERROR_INVALID_HANDLE
// for a handle the library did not hand out or already freed,
// ERROR_INVALID_PARAMETER for a bad argument or page number). No exception
// leaves the library.
#pragma once

#include "win/types.h"

#if defined(REPORTSCREEN_BUILDING)
#define REPORTSCREEN_API __attribute__((visibility("default")))
#else
#define REPORTSCREEN_API
#endif

extern "C" {

// The caption library of the whole process (paths UTF-8).
REPORTSCREEN_API int RwLoadResourceDll(const char* path);
REPORTSCREEN_API int RwUnloadResourceDll(void);
REPORTSCREEN_API int RwIsResourceDllLoaded(void);

// A preview with one empty page, its resolution and colour format those of
// referenceDc; plotResolution is the pixel count of every trace plot.
REPORTSCREEN_API void* RwCreateTracePreview(const char* fontName, int plotResolution, int landscape, HDC referenceDc);
REPORTSCREEN_API int RwLoadReportPreviewSpecificResourceDll(void* preview, const char* path);
REPORTSCREEN_API void RwFreeReportPreview(void* preview);
// One report per preview.
REPORTSCREEN_API int RwGenerateBriefReport(void* preview, void* list);
REPORTSCREEN_API int RwGenerateFullReport(void* preview, void* list);
// width x height x 3 bytes, red, green, blue, top row first, no row padding.
REPORTSCREEN_API int RwSetLogoImageData(void* preview, const unsigned char* pixels, int width, int height);

REPORTSCREEN_API void* RwCreateTracesList(void);
REPORTSCREEN_API void RwFreeTracesList(void* list);
// The bytes of one trace file; they and the name are copied.
REPORTSCREEN_API int RwAddTraceToTracesList(void* list, const unsigned char* sor, int length, const char* name);

REPORTSCREEN_API int RwGetPreviewPagesCount(void* preview);
// Page (from 0) drawn at (0, 0) of dc, its pixel size times scale.
REPORTSCREEN_API int RwCopyPageBitmap(void* preview, int page, HDC dc, double scale);

}  // extern "C"
