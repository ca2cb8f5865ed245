// The exported functions: handle and argument checks, ownership and the
// exception boundary. A refusal gives 0 or NULL with its reason in
// GetLastError; nothing thrown inside leaves a function.
#define REPORTSCREEN_BUILDING 1
#include "reportscreen/reportscreen.h"

#include <cstdio>
#include <memory>

#include "rengine/RengineException.h"
#include "reportscreen/HandleRegistry.h"
#include "reportscreen/TracePreview.h"
#include "reportscreen/TracesList.h"
#include "tracereport/ResourceDll.h"
#include "tracereport/TreportException.h"
#include "win/error.h"
#include "win/gdi.h"

using namespace reportscreen;

namespace {

// The cell a preview handle points to.
struct PreviewCell {
  std::unique_ptr<TracePreview> preview;
  // Set when the first report is started, and left set if that attempt fails.
  bool generated = false;
};

// Only the two exception types tested here add a message of their own to what(); any other
// exception prints what() alone.
void PrintException(const std::exception& e)
{
  const char* detail = "";
  if (const auto* report = dynamic_cast<const treport::TreportException*>(&e))
    detail = report->GetMessage().c_str();
  else if (const auto* engine = dynamic_cast<const rengine::RengineException*>(&e))
    detail = engine->GetMessage().c_str();
  // The second colon appears only when there is a detail: "reportscreen: what: detail", otherwise
  // "reportscreen: what".
  std::fprintf(stderr, "reportscreen: %s%s%s\n", e.what(), *detail ? ": " : "", detail);
  std::fflush(stderr);
}

// Runs body; an exception gives fallback with ERROR_GEN_FAILURE.
template <class R, class F>
R Boundary(R fallback, F body)
{
  try {
    return body();
  } catch (const std::exception& e) {
    PrintException(e);
  } catch (...) {
    std::fprintf(stderr, "reportscreen: unknown exception\n");
  }
  // Set after the printing, because the output calls may themselves change the thread's last
  // error.
  SetLastError(ERROR_GEN_FAILURE);
  return fallback;
}

// The live preview behind a handle, or null (with the reason set).
PreviewCell* Preview(void* handle)
{
  // The lookup compares the address alone, so a stale or foreign pointer is refused without being
  // read. The cast below is reached only for addresses that RwCreateTracePreview has registered.
  if (!handle || !PreviewHandles().Contains(handle)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return static_cast<PreviewCell*>(handle);
}

// The counterpart of Preview for lists. It asks the list registry, so a preview handle passed as a
// list is refused with ERROR_INVALID_HANDLE and not cast to the wrong type.
TracesList* List(void* handle)
{
  if (!handle || !ListHandles().Contains(handle)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return static_cast<TracesList*>(handle);
}

bool IsDc(HDC dc)
{
  // GetObjectType gives 0 for null or for something that is not a GDI object, so those fail here
  // too, as do metafile DCs, which have type codes of their own.
  const DWORD type = GetObjectType(dc);
  return type == OBJ_DC || type == OBJ_MEMDC;
}

// Lets a failed check set its reason and return 0 in one statement. It also works inside a
// Boundary body, since a normal return from there leaves the last error as it was set.
int Refuse(DWORD error)
{
  SetLastError(error);
  return 0;
}

// Shared by the brief and the full report, which differ only in the flag passed on.
int Generate(void* previewHandle, void* listHandle, bool full)
{
  PreviewCell* cell = Preview(previewHandle);
  // The list is looked up only after the preview is found, so the last error belongs to the first
  // bad handle.
  TracesList* list = cell ? List(listHandle) : nullptr;
  if (!cell || !list)
    return 0;
  // One report per preview: a second one would be drawn over the first.
  if (cell->generated)
    return Refuse(ERROR_ALREADY_EXISTS);
  // Marked before the work starts: if generation throws, the preview may already hold some drawn
  // pages, and a further attempt is refused with ERROR_ALREADY_EXISTS. A new report then needs a
  // new preview.
  cell->generated = true;
  return Boundary<int>(0, [&] {
    cell->preview->Generate(*list, full);
    return 1;
  });
}

}  // namespace

extern "C" {

int RwLoadResourceDll(const char* path)
{
  if (!path)
    return Refuse(ERROR_INVALID_PARAMETER);
  return Boundary<int>(0, [&] { return treport::LoadProcessResourceDll(path) ? 1 : 0; });
}

int RwUnloadResourceDll(void)
{
  return Boundary<int>(0, [] { return treport::UnloadProcessResourceDll() ? 1 : 0; });
}

int RwIsResourceDllLoaded(void) { return treport::IsProcessResourceDllLoaded() ? 1 : 0; }

void* RwCreateTracePreview(const char* fontName, int plotResolution, int landscape, HDC referenceDc)
{
  if (!fontName || plotResolution <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (!IsDc(referenceDc)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return Boundary<void*>(nullptr, [&]() -> void* {
    auto cell = std::make_unique<PreviewCell>();
    cell->preview = std::make_unique<TracePreview>(fontName, plotResolution, landscape != 0, referenceDc);
    // Registered while the unique_ptr still owns the cell: if Add throws, the cell is freed and
    // the caller gets null. release() comes last and hands ownership to the caller until
    // RwFreeReportPreview.
    PreviewHandles().Add(cell.get());
    return cell.release();
  });
}

int RwLoadReportPreviewSpecificResourceDll(void* preview, const char* path)
{
  PreviewCell* cell = Preview(preview);
  if (!cell)
    return 0;
  if (!path)
    return Refuse(ERROR_INVALID_PARAMETER);
  return Boundary<int>(0, [&] { return cell->preview->LoadResourceDll(path) ? 1 : 0; });
}

void RwFreeReportPreview(void* preview)
{
  // Freeing null does nothing and leaves the last error alone.
  if (!preview)
    return;
  // Taken out of the registry before the delete, so a second free of the same handle is refused
  // here and does not reach the delete.
  if (!PreviewHandles().Remove(preview)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return;
  }
  Boundary<int>(0, [&] {
    delete static_cast<PreviewCell*>(preview);
    return 0;
  });
}

int RwGenerateBriefReport(void* preview, void* list) { return Generate(preview, list, false); }

int RwGenerateFullReport(void* preview, void* list) { return Generate(preview, list, true); }

int RwSetLogoImageData(void* preview, const unsigned char* pixels, int width, int height)
{
  PreviewCell* cell = Preview(preview);
  if (!cell)
    return 0;
  if (!pixels || width <= 0 || height <= 0)
    return Refuse(ERROR_INVALID_PARAMETER);
  return Boundary<int>(0, [&] {
    cell->preview->SetLogo(pixels, width, height);
    return 1;
  });
}

void* RwCreateTracesList(void)
{
  return Boundary<void*>(nullptr, []() -> void* {
    auto list = std::make_unique<TracesList>();
    // The same order as for previews: register first, then give up ownership, so a throwing Add
    // leaks nothing.
    ListHandles().Add(list.get());
    return list.release();
  });
}

void RwFreeTracesList(void* list)
{
  if (!list)
    return;
  if (!ListHandles().Remove(list)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return;
  }
  Boundary<int>(0, [&] {
    delete static_cast<TracesList*>(list);
    return 0;
  });
}

int RwAddTraceToTracesList(void* list, const unsigned char* sor, int length, const char* name)
{
  TracesList* traces = List(list);
  if (!traces)
    return 0;
  if (!sor || length <= 0 || !name)
    return Refuse(ERROR_INVALID_PARAMETER);
  // A trace that Add turns down gives ERROR_BAD_FORMAT, while one that makes it throw gives
  // ERROR_GEN_FAILURE; both return 0.
  return Boundary<int>(
      0, [&] { return traces->Add(sor, static_cast<size_t>(length), name) ? 1 : Refuse(ERROR_BAD_FORMAT); });
}

int RwGetPreviewPagesCount(void* preview)
{
  PreviewCell* cell = Preview(preview);
  if (!cell)
    return 0;
  return Boundary<int>(0, [&] { return cell->preview->Backend().GetPagesCount(); });
}

int RwCopyPageBitmap(void* preview, int page, HDC dc, double scale)
{
  PreviewCell* cell = Preview(preview);
  if (!cell)
    return 0;
  if (!IsDc(dc))
    return Refuse(ERROR_INVALID_HANDLE);
  return Boundary<int>(0, [&] {
    rengine::PrinterScreenBackend& backend = cell->preview->Backend();
    if (page < 0 || page >= backend.GetPagesCount())
      return Refuse(ERROR_INVALID_PARAMETER);
    // The page index is already checked, so a false here means that the scaled size is not finite
    // or does not fit an int. That is reported as a bad parameter, like a bad page number.
    return rengine::DrawPreviewPage(dc, scale, backend, page) ? 1 : Refuse(ERROR_INVALID_PARAMETER);
  });
}

}  // extern "C"
