// The exported functions: argument checks, ownership, and the exception
// boundary (every failure becomes 0 or NULL).
#define REPORTGEN_BUILDING 1
#include "reportgen/reportgen.h"

#include <cstring>

#include "MfcTraceRenderer/MfcTraceRenderer.h"
#include "ReportgenObjects.h"
#include "rengine/RengineException.h"
#include "sor/SorBytes.h"
#include "sor/TLenUnit.h"
#include "tracerender/ExternalDataTraceRenderer.h"
#include "tracerender/NullTraceRenderer.h"
#include "tracereport/ResourceDll.h"

using namespace reportgen;

namespace {

// A handle is an object pointer reinterpreted as a handle type, and these overloads reverse that.
// The cast checks nothing, so a handle has to be made from exactly the pointer type named here.
// The overload is picked by the handle's type.
TraceReporterObject* Obj(TraceReporterHandle h) { return reinterpret_cast<TraceReporterObject*>(h); }
TracesList* Obj(TracesListHandle h) { return reinterpret_cast<TracesList*>(h); }
treport::TraceRenderer* Obj(TraceRendererHandle h) { return reinterpret_cast<treport::TraceRenderer*>(h); }
TraceImage* Obj(TraceImageHandle h) { return reinterpret_cast<TraceImage*>(h); }
PdfEmbeddedFilesDocument* Obj(PdfDocumentHandle h) { return reinterpret_cast<PdfEmbeddedFilesDocument*>(h); }
ByteBuffer* Obj(ByteBufferHandle h) { return reinterpret_cast<ByteBuffer*>(h); }

// Runs body; a standard exception is written and gives fallback, any other
// exception gives fallback too.
template <class R, class F>
R Boundary(R fallback, F body)
{
  // Callers name R explicitly, so a plain nullptr or 0 can serve as the fallback and whatever body
  // returns is converted to R. Only an exception leads to the fallback line; an early return
  // inside body is passed on as it is.
  try {
    return body();
  } catch (const std::exception& e) {
    PrintException(e);
  } catch (...) {}
  return fallback;
}

// Shared by both public constructors, which differ only in how they fill font. The reporter stays
// in a unique_ptr until the wrapper object takes it, so an exception on the way frees it.
TraceReporterHandle MakeReporter(const treport::FontParams& font, unsigned plotResolution, int landscape)
{
  return Boundary<TraceReporterHandle>(nullptr, [&] {
    auto reporter = std::make_unique<treport::TraceReporter>(font, plotResolution, landscape != 0);
    return reinterpret_cast<TraceReporterHandle>(new TraceReporterObject(std::move(reporter)));
  });
}

// Relies on entries and items being parallel: entry i holds the trace and the attach flag, item i
// the name the file gets in the PDF. A trace that serializes to no bytes is skipped without
// failing the report.
void AttachTracesToPdf(TracesList& list, treport::TraceReporter& reporter)
{
  for (size_t i = 0; i < list.entries.size(); ++i) {
    TracesEntry& entry = list.entries[i];
    if (!entry.attach) {
      continue;
    }
    const std::vector<uint8_t> bytes = WriteSorBytes(*entry.trace);
    if (!bytes.empty()) {
      reporter.AttachFile(bytes.data(), bytes.size(), list.items[i].name);
    }
  }
}

// Common path of the full and the brief report. The list is only read and stays with the caller,
// while the reporter keeps the result for the serializing functions.
int Generate(TraceReporterHandle handle, TracesListHandle listHandle, bool full)
{
  if (!handle || !listHandle) {
    return 0;
  }
  return Boundary<int>(0, [&] {
    TraceReporterObject& object = *Obj(handle);
    // One report per builder: a second one would be laid out over a
    // document that may already be finished.
    if (object.generated) {
      return 0;
    }
    // Set before any work starts, so a generation that throws also uses up the reporter: the next
    // call returns 0 instead of continuing on a half-built document.
    object.generated = true;
    TLenUnit units;
    // Traces are attached before the report is laid out, so an exception here ends the call with
    // no page generated.
    AttachTracesToPdf(*Obj(listHandle), *object.reporter);
    if (full) {
      object.reporter->GenerateFullReport(Obj(listHandle)->items, units);
    } else {
      object.reporter->GenerateBriefReport(Obj(listHandle)->items, units);
    }
    return 1;
  });
}

// The image of a rendering when it is usable, else NULL.
TraceImageHandle AcceptImage(const treport::RenderedTrace& rendered)
{
  const treport::ImageData& image = rendered.image;
  // Three bytes per pixel without row padding: 300 by 200 must give exactly 180000 bytes. The
  // product is formed in size_t so that large sizes do not wrap in unsigned.
  const size_t expected = static_cast<size_t>(image.GetWidth()) * image.GetHeight() * 3;
  // The test for empty data is needed as well, because a 0 by 0 image has an expected size of 0
  // and would pass the comparison.
  if (image.GetData().empty() || image.GetData().size() != expected) {
    return nullptr;
  }
  auto result = new TraceImage;
  result->width = static_cast<int32_t>(image.GetWidth());
  result->height = static_cast<int32_t>(image.GetHeight());
  // The pixels are copied, so the image handle outlives both the rendering and the renderer that
  // made it.
  result->pixels = image.GetData();
  return reinterpret_cast<TraceImageHandle>(result);
}

}  // namespace

extern "C" {

// Returns NULL for a missing or empty path. Only fontKind 1 and 2 embed the font, whole or as a
// subset; any other value, negative ones included, selects the kind that is not embedded.
TraceReporterHandle MakeTraceReporter(const char* fontPath, int fontKind, unsigned plotResolution, int landscape)
{
  if (!fontPath || !*fontPath) {
    return nullptr;
  }
  treport::FontParams font;
  font.path = fontPath;
  font.kind = fontKind == 1   ? treport::FontKindEmbedded
              : fontKind == 2 ? treport::FontKindSubset
                              : treport::FontKindNotEmbedded;
  return MakeReporter(font, plotResolution, landscape);
}

TraceReporterHandle MakeTraceReporterWithoutEmbeddedFont(const char* fontName, unsigned plotResolution, int landscape)
{
  if (!fontName || !*fontName) {
    return nullptr;
  }
  treport::FontParams font;
  // Only the name is filled in; path and kind keep the defaults of FontParams.
  font.name = fontName;
  return MakeReporter(font, plotResolution, landscape);
}

void FreeTraceReporter(TraceReporterHandle reporter)
{
  Boundary<int>(0, [&] {
    delete Obj(reporter);
    return 0;
  });
}

int SetLogoImageData(TraceReporterHandle reporter, const unsigned char* pixels, int width, int height)
{
  // Zero and negative sizes are refused before the casts below, where a width of -1 would turn
  // into 4294967295. No length comes with the pixels, so the caller must supply as many as width
  // and height call for.
  if (!reporter || !pixels || width <= 0 || height <= 0) {
    return 0;
  }
  return Boundary<int>(0, [&] {
    Obj(reporter)->reporter->SetLogo(
        treport::ImageData(pixels, static_cast<unsigned>(width), static_cast<unsigned>(height), 24));
    return 1;
  });
}

int LoadTraceReporterSepcificResourceDll(TraceReporterHandle reporter, const char* utf8Path)
{
  if (!reporter || !utf8Path) {
    return 0;
  }
  return Boundary<int>(0, [&] { return Obj(reporter)->reporter->LoadResourceDll(utf8Path) ? 1 : 0; });
}

int GenerateFullReport(TraceReporterHandle reporter, TracesListHandle list) { return Generate(reporter, list, true); }

int GenerateBriefReport(TraceReporterHandle reporter, TracesListHandle list) { return Generate(reporter, list, false); }

// Gives the length to allocate before SerializeTraceReport. The value 0 stands for failure.
unsigned GetBufferSizeRequiredToSerialization(TraceReporterHandle reporter)
{
  if (!reporter) {
    return 0;
  }
  return Boundary<unsigned>(0, [&] {
    const size_t size = Obj(reporter)->reporter->GetSerializedSize();
    // A size above 32 bits is reported as 0 rather than cut off, since a truncated value would
    // make the caller allocate too small a buffer.
    return size > 0xFFFFFFFFu ? 0u : static_cast<unsigned>(size);
  });
}

unsigned SerializeTraceReport(TraceReporterHandle reporter, unsigned char* buffer, unsigned length)
{
  if (!reporter || !buffer || length == 0) {
    return 0;
  }
  return Boundary<unsigned>(0, [&] {
    std::vector<uint8_t> bytes;
    // The report is first written to a local vector, so a buffer that is too short is left
    // untouched and the call returns 0. After the comparison the size is known to fit in unsigned.
    Obj(reporter)->reporter->SerializeTo(bytes);
    if (bytes.size() > length) {
      return 0u;
    }
    std::memcpy(buffer, bytes.data(), bytes.size());
    return static_cast<unsigned>(bytes.size());
  });
}

TracesListHandle MakeTracesList(void)
{
  return Boundary<TracesListHandle>(nullptr, [] { return reinterpret_cast<TracesListHandle>(new TracesList); });
}

// Reads the trace, then stores it with its renderer in the list. On failure the list keeps its old
// contents. The renderer changes hands in nearly all cases, so the caller must not free it after a
// refusal; the exception is one this list already owns.
int AddTraceToTracesList(TracesListHandle listHandle, const unsigned char* bytes, unsigned length, const char* utf8Name,
                         int attach, TraceRendererHandle rendererHandle)
{
  std::unique_ptr<treport::TraceRenderer> renderer;
  try {
    treport::TraceRenderer* raw = Obj(rendererHandle);
    if (raw && listHandle) {
      // One the list already holds is not taken twice.
      for (const TracesEntry& entry : Obj(listHandle)->entries) {
        if (entry.renderer.get() == raw) {
          // At this point renderer is still empty, so returning does not delete the object that
          // the list owns. Taking it first would free it under the existing entry.
          return 0;
        }
      }
    }
    // Taken over also when the trace is refused, as the caller expects.
    renderer.reset(raw);
    if (!listHandle || !bytes || !utf8Name || length == 0) {
      return 0;
    }
    TracesList& list = *Obj(listHandle);
    if (!renderer) {
      // Gives every stored entry a renderer, which lets RenderTraces use the first entry's without
      // a null test.
      renderer = std::make_unique<treport::NullTraceRenderer>();
    }
    std::unique_ptr<TSorData> trace = ReadSorBytes(bytes, length);
    if (!trace) {
      return 0;
    }
    TracesEntry entry;
    entry.trace = std::move(trace);
    // Only the exact value 1 attaches the trace to the PDF; other non-zero values do not.
    entry.attach = attach == 1;
    // The item borrows raw pointers to the trace and the renderer, while the entry owns them. Both
    // are heap objects, so the pointers stay valid when the entry is moved or the vectors grow.
    treport::TraceItem item{entry.trace.get(), utf8Name, renderer.get()};
    // Both vectors get their room before anything is stored. If memory runs out here, neither has
    // changed; afterwards the two push_back calls need no reallocation, so entries and items
    // cannot end up with different lengths.
    list.items.reserve(list.items.size() + 1);
    list.entries.reserve(list.entries.size() + 1);
    entry.renderer = std::move(renderer);
    list.entries.push_back(std::move(entry));
    list.items.push_back(std::move(item));
    return 1;
  } catch (...) {
    return 0;
  }
}

void FreeTracesList(TracesListHandle list)
{
  Boundary<int>(0, [&] {
    delete Obj(list);
    return 0;
  });
}

TraceRendererHandle MakeMfcTraceRenderer(void)
{
  return Boundary<TraceRendererHandle>(nullptr, [] {
    // The cast to the base comes first because Obj turns the handle back into a TraceRenderer
    // pointer. Reinterpreting the derived pointer directly would be wrong wherever the base part
    // has a different address.
    return reinterpret_cast<TraceRendererHandle>(static_cast<treport::TraceRenderer*>(new treport::MfcTraceRenderer));
  });
}

TraceRendererHandle MakeExternalDataTraceRendererWithoutMetrics(const unsigned char* pixels, int width, int height)
{
  if (!pixels || width <= 0 || height <= 0) {
    return nullptr;
  }
  return Boundary<TraceRendererHandle>(nullptr, [&] {
    treport::ImageData image(pixels, static_cast<unsigned>(width), static_cast<unsigned>(height), 24);
    return reinterpret_cast<TraceRendererHandle>(
        static_cast<treport::TraceRenderer*>(new treport::ExternalDataTraceRenderer(std::move(image))));
  });
}

// Renders one trace with a renderer that serves for this call only. NULL means refused arguments,
// an unreadable trace, an exception or an image that AcceptImage turns down.
TraceImageHandle RenderTrace(TraceRendererHandle rendererHandle, const unsigned char* bytes, unsigned length, int width,
                             int height)
{
  if (!rendererHandle || !bytes || length == 0 || width == 0 || height == 0) {
    return nullptr;
  }
  return Boundary<TraceImageHandle>(nullptr, [&]() -> TraceImageHandle {
    std::unique_ptr<TSorData> trace = ReadSorBytes(bytes, length);
    if (!trace) {
      return nullptr;
    }
    // Ownership passes here, once the trace has been read. From this line on the renderer is
    // deleted on every way out, so its handle must not be used again; on the earlier returns it
    // still belongs to the caller.
    std::unique_ptr<treport::TraceRenderer> renderer(Obj(rendererHandle));
    TLenUnit units;
    treport::RenderedTrace rendered;
    renderer->RenderTrace(width, height, true, *trace, units, rendered);
    return AcceptImage(rendered);
  });
}

// Draws all traces of the list into one image. Unlike RenderTrace it consumes nothing: the
// renderer stays in the list, and the call can be repeated.
TraceImageHandle RenderTraces(TracesListHandle listHandle, int width, int height)
{
  if (!listHandle || width == 0 || height == 0 || Obj(listHandle)->entries.empty()) {
    return nullptr;
  }
  return Boundary<TraceImageHandle>(nullptr, [&] {
    TracesList& list = *Obj(listHandle);
    std::vector<const TSorData*> traces;
    for (const TracesEntry& entry : list.entries) {
      traces.push_back(entry.trace.get());
    }
    TLenUnit units;
    treport::RenderedTrace rendered;
    // The first entry's renderer draws for the whole list, and those of later entries are not
    // consulted. The check for an empty list above is what makes front() valid.
    list.entries.front().renderer->RenderTraces(width, height, true, traces, units, rendered);
    return AcceptImage(rendered);
  });
}

TraceImageHandle RenderBidir(TraceRendererHandle rendererHandle, const unsigned char* firstBytes, unsigned firstLength,
                             const unsigned char* secondBytes, unsigned secondLength, int width, int height)
{
  if (!rendererHandle || !firstBytes || firstLength == 0 || !secondBytes || secondLength == 0 || width == 0 ||
      height == 0) {
    return nullptr;
  }
  return Boundary<TraceImageHandle>(nullptr, [&]() -> TraceImageHandle {
    std::unique_ptr<TSorData> first = ReadSorBytes(firstBytes, firstLength);
    if (!first) {
      return nullptr;
    }
    std::unique_ptr<TSorData> second = ReadSorBytes(secondBytes, secondLength);
    if (!second) {
      return nullptr;
    }
    // As in RenderTrace, the renderer is taken only after both traces have been read; if either is
    // unreadable, the caller keeps it.
    std::unique_ptr<treport::TraceRenderer> renderer(Obj(rendererHandle));
    TLenUnit units;
    treport::RenderedTrace rendered;
    renderer->RenderBidir(width, height, true, *first, *second, units, rendered);
    return AcceptImage(rendered);
  });
}

int GetImageWidth(TraceImageHandle image) { return image ? Obj(image)->width : 0; }

int GetImageHeight(TraceImageHandle image) { return image ? Obj(image)->height : 0; }

unsigned GetImageDataSize(TraceImageHandle image)
{
  return image ? static_cast<unsigned>(Obj(image)->pixels.size()) : 0;
}

// Copies the whole image or nothing: a buffer shorter than GetImageDataSize gives 0 and stays
// unchanged.
unsigned ExtractImageData(TraceImageHandle image, unsigned char* buffer, unsigned length)
{
  if (!image || !buffer || length == 0 || length < Obj(image)->pixels.size()) {
    return 0;
  }
  std::memcpy(buffer, Obj(image)->pixels.data(), Obj(image)->pixels.size());
  return static_cast<unsigned>(Obj(image)->pixels.size());
}

void FreeImage(TraceImageHandle image) { delete Obj(image); }

int LoadResourceDll(const char* utf8Path)
{
  if (!utf8Path) {
    return 0;
  }
  return Boundary<int>(0, [&] { return treport::LoadProcessResourceDll(utf8Path) ? 1 : 0; });
}

int UnloadResourceDll(void)
{
  return Boundary<int>(0, [] { return treport::UnloadProcessResourceDll() ? 1 : 0; });
}

int IsResourceDllLoaded(void) { return treport::IsProcessResourceDllLoaded() ? 1 : 0; }

// Reads the embedded files of a PDF into memory and keeps the extractor open for later removal and
// serialization.
PdfDocumentHandle ParsePdfFile(const unsigned char* bytes, unsigned length)
{
  if (!bytes || length == 0) {
    return nullptr;
  }
  return Boundary<PdfDocumentHandle>(nullptr, [&] {
    auto document = std::make_unique<PdfEmbeddedFilesDocument>();
    try {
      document->extractor = std::make_unique<rengine::PdfFileExtractor>(bytes, length);
      const std::vector<std::string> names = document->extractor->GetEmbeddedFilesNames();
      for (size_t i = 0; i < names.size(); ++i) {
        // By index: two files may share one name.
        std::vector<uint8_t> content = document->extractor->GetEmbeddedFileAt(i);
        if (!names[i].empty() && !content.empty()) {
          // Files without a name or content are left out, so the public index and the extractor's
          // index can differ. With the names "a", "" and "b", all with content, the list holds a
          // at 0 with extractorIndex 0 and b at 1 with extractorIndex 2.
          document->files.push_back(PdfEmbeddedFile{names[i], std::move(content), i});
        }
      }
    } catch (const rengine::RengineException&) {
      // Replaces the engine's exception by this layer's own, which Boundary then prints and turns
      // into NULL.
      throw reportgen::Exception();
    }
    return reinterpret_cast<PdfDocumentHandle>(document.release());
  });
}

unsigned GetEmbeddedFilesNum(PdfDocumentHandle document)
{
  return document ? static_cast<unsigned>(Obj(document)->files.size()) : 0;
}

const char* GetEmbeddedFileName(PdfDocumentHandle document, unsigned index)
{
  if (!document || index >= Obj(document)->files.size()) {
    return nullptr;
  }
  // The pointer refers to the string inside the document. It must not be used after the document
  // is freed or after RemoveEmbeddedFile, which shifts the stored entries.
  return Obj(document)->files[index].name.c_str();
}

unsigned GetEmbeddedFileSize(PdfDocumentHandle document, unsigned index)
{
  if (!document || index >= Obj(document)->files.size()) {
    return 0;
  }
  return static_cast<unsigned>(Obj(document)->files[index].bytes.size());
}

// Copies all of the file or nothing; 0 stands for a wrong index and for a buffer that is too short
// alike.
unsigned ExtractEmbeddedFile(PdfDocumentHandle document, unsigned index, unsigned char* buffer, unsigned length)
{
  if (!document || !buffer || index >= Obj(document)->files.size()) {
    return 0;
  }
  const std::vector<uint8_t>& bytes = Obj(document)->files[index].bytes;
  if (bytes.empty() || length < bytes.size()) {
    return 0;
  }
  std::memcpy(buffer, bytes.data(), bytes.size());
  return static_cast<unsigned>(bytes.size());
}

int RemoveEmbeddedFile(PdfDocumentHandle document, unsigned index)
{
  if (!document || index >= Obj(document)->files.size()) {
    return 0;
  }
  return Boundary<int>(0, [&] {
    PdfEmbeddedFilesDocument& d = *Obj(document);
    const size_t at = d.files[index].extractorIndex;
    // The extractor goes first: if it refuses or throws, the list still matches it and the call
    // returns 0.
    if (!d.extractor->RemoveEmbeddedFileAt(at)) {
      return 0;
    }
    d.files.erase(d.files.begin() + index);
    // The extractor's later files move down by one, so the stored indices must follow. With
    // extractor indices 0, 2, 3, removing public index 1 takes out 2 and leaves 0 and 2. Without
    // this step the next removal would hit the wrong file.
    for (PdfEmbeddedFile& f : d.files) {
      if (f.extractorIndex > at) {
        --f.extractorIndex;
      }
    }
    return 1;
  });
}

// Returns the document, with removals applied, as a buffer of its own that must be freed with
// FreeBuffer and does not depend on the document afterwards. An empty result counts as failure.
ByteBufferHandle SerializeDocument(PdfDocumentHandle document)
{
  if (!document) {
    return nullptr;
  }
  return Boundary<ByteBufferHandle>(nullptr, [&]() -> ByteBufferHandle {
    auto buffer = std::make_unique<ByteBuffer>();
    buffer->bytes = Obj(document)->extractor->Serialize();
    if (buffer->bytes.empty()) {
      return nullptr;
    }
    return reinterpret_cast<ByteBufferHandle>(buffer.release());
  });
}

void FreePdfDocument(PdfDocumentHandle document) { delete Obj(document); }

unsigned GetBufferSize(ByteBufferHandle buffer)
{
  return buffer ? static_cast<unsigned>(Obj(buffer)->bytes.size()) : 0;
}

unsigned ExtractBufferData(ByteBufferHandle buffer, unsigned char* destination, unsigned length)
{
  if (!buffer || !destination || length < Obj(buffer)->bytes.size()) {
    return 0;
  }
  std::memcpy(destination, Obj(buffer)->bytes.data(), Obj(buffer)->bytes.size());
  return static_cast<unsigned>(Obj(buffer)->bytes.size());
}

void FreeBuffer(ByteBufferHandle buffer) { delete Obj(buffer); }

}  // extern "C"
