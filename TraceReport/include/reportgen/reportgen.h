/* The flat interface of the report library: report builders, trace lists,
   rendered trace images, the caption library and the files embedded in a
   PDF. Every object is an opaque handle that the library makes and frees;
   results are 1 or 0, counts, handles or NULL. No exception leaves it. */
#ifndef REPORTGEN_REPORTGEN_H
#define REPORTGEN_REPORTGEN_H

#ifdef __cplusplus
extern "C" {
#endif

#if defined(REPORTGEN_BUILDING)
#define REPORTGEN_API __attribute__((visibility("default")))
#else
#define REPORTGEN_API
#endif

typedef struct ReportgenTraceReporter* TraceReporterHandle;
typedef struct ReportgenTracesList* TracesListHandle;
typedef struct ReportgenTraceRenderer* TraceRendererHandle;
typedef struct ReportgenTraceImage* TraceImageHandle;
typedef struct ReportgenPdfDocument* PdfDocumentHandle;
typedef struct ReportgenByteBuffer* ByteBufferHandle;

/* Report builders. Font kind 1 embeds the font file whole, 2 a subset,
   anything else not at all. */
REPORTGEN_API TraceReporterHandle MakeTraceReporter(const char* fontPath, int fontKind, unsigned plotResolution,
                                                    int landscape);
REPORTGEN_API TraceReporterHandle MakeTraceReporterWithoutEmbeddedFont(const char* fontName, unsigned plotResolution,
                                                                       int landscape);
REPORTGEN_API void FreeTraceReporter(TraceReporterHandle reporter);
/* width x height x 3 bytes, red, green, blue, top row first. */
REPORTGEN_API int SetLogoImageData(TraceReporterHandle reporter, const unsigned char* pixels, int width, int height);
REPORTGEN_API int LoadTraceReporterSepcificResourceDll(TraceReporterHandle reporter, const char* utf8Path);
REPORTGEN_API int GenerateFullReport(TraceReporterHandle reporter, TracesListHandle list);
REPORTGEN_API int GenerateBriefReport(TraceReporterHandle reporter, TracesListHandle list);
REPORTGEN_API unsigned GetBufferSizeRequiredToSerialization(TraceReporterHandle reporter);
REPORTGEN_API unsigned SerializeTraceReport(TraceReporterHandle reporter, unsigned char* buffer, unsigned length);

/* Trace lists. Attach 1 embeds the trace in the PDF; a NULL renderer draws
   nothing. The list takes the renderer over. */
REPORTGEN_API TracesListHandle MakeTracesList(void);
REPORTGEN_API int AddTraceToTracesList(TracesListHandle list, const unsigned char* bytes, unsigned length,
                                       const char* utf8Name, int attach, TraceRendererHandle renderer);
REPORTGEN_API void FreeTracesList(TracesListHandle list);

/* Renderers and images. RenderTrace and RenderBidir take the renderer over
   once the trace bytes have parsed. */
REPORTGEN_API TraceRendererHandle MakeMfcTraceRenderer(void);
REPORTGEN_API TraceRendererHandle MakeExternalDataTraceRendererWithoutMetrics(const unsigned char* pixels, int width,
                                                                              int height);
REPORTGEN_API TraceImageHandle RenderTrace(TraceRendererHandle renderer, const unsigned char* bytes, unsigned length,
                                           int width, int height);
REPORTGEN_API TraceImageHandle RenderTraces(TracesListHandle list, int width, int height);
REPORTGEN_API TraceImageHandle RenderBidir(TraceRendererHandle renderer, const unsigned char* firstBytes,
                                           unsigned firstLength, const unsigned char* secondBytes,
                                           unsigned secondLength, int width, int height);
REPORTGEN_API int GetImageWidth(TraceImageHandle image);
REPORTGEN_API int GetImageHeight(TraceImageHandle image);
REPORTGEN_API unsigned GetImageDataSize(TraceImageHandle image);
REPORTGEN_API unsigned ExtractImageData(TraceImageHandle image, unsigned char* buffer, unsigned length);
REPORTGEN_API void FreeImage(TraceImageHandle image);

/* The process-wide caption library. */
REPORTGEN_API int LoadResourceDll(const char* utf8Path);
REPORTGEN_API int UnloadResourceDll(void);
REPORTGEN_API int IsResourceDllLoaded(void);

/* Files embedded in a PDF held in memory. */
REPORTGEN_API PdfDocumentHandle ParsePdfFile(const unsigned char* bytes, unsigned length);
REPORTGEN_API unsigned GetEmbeddedFilesNum(PdfDocumentHandle document);
REPORTGEN_API const char* GetEmbeddedFileName(PdfDocumentHandle document, unsigned index);
REPORTGEN_API unsigned GetEmbeddedFileSize(PdfDocumentHandle document, unsigned index);
REPORTGEN_API unsigned ExtractEmbeddedFile(PdfDocumentHandle document, unsigned index, unsigned char* buffer,
                                           unsigned length);
REPORTGEN_API int RemoveEmbeddedFile(PdfDocumentHandle document, unsigned index);
REPORTGEN_API ByteBufferHandle SerializeDocument(PdfDocumentHandle document);
REPORTGEN_API void FreePdfDocument(PdfDocumentHandle document);
REPORTGEN_API unsigned GetBufferSize(ByteBufferHandle buffer);
REPORTGEN_API unsigned ExtractBufferData(ByteBufferHandle buffer, unsigned char* destination, unsigned length);
REPORTGEN_API void FreeBuffer(ByteBufferHandle buffer);

#ifdef __cplusplus
}
#endif

#endif
