/* The report library's flat interface, called from C as its users call it:
   every export, with the argument checks and the edge cases of the
   interface. Arguments: trace file, second trace file, caption library,
   font file. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "reportgen/reportgen.h"

/* Checks only add to this count and the run goes on, so one run can show several failures; main
   turns the count into the exit code. */
static int failures = 0;

/* The condition is evaluated exactly once and, unlike assert, does not vanish under NDEBUG, so
   calls that load, remove or serialize can stand inside it. The do/while form makes it a single
   statement that takes a semicolon, also in an if without braces. */
#define CHECK(cond)                                                            \
  do {                                                                         \
    if (!(cond)) {                                                             \
      fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #cond); \
      ++failures;                                                              \
    }                                                                          \
  } while (0)

/* Returns a malloc buffer that the caller frees. When the file cannot be opened or fully read it
   returns NULL and leaves *size untouched. */
static unsigned char* ReadFile(const char* path, unsigned* size)
{
  FILE* f = fopen(path, "rb");
  long n;
  unsigned char* bytes;
  if (!f) {
    return NULL;
  }
  /* The length is found by seeking to the end, so the position must go back to the start before
     the read. */
  fseek(f, 0, SEEK_END);
  n = ftell(f);
  fseek(f, 0, SEEK_SET);
  bytes = (unsigned char*)malloc((size_t)n);
  if (fread(bytes, 1, (size_t)n, f) != (size_t)n) {
    free(bytes);
    fclose(f);
    return NULL;
  }
  fclose(f);
  *size = (unsigned)n;
  return bytes;
}

/* A report of the two traces, the first embedded; its bytes and size. */
static unsigned char* MakeReport(const char* font, const unsigned char* a, unsigned aSize, const unsigned char* b,
                                 unsigned bSize, int full, unsigned* size)
{
  TraceReporterHandle reporter = MakeTraceReporter(font, 2, 200000, 0);
  TracesListHandle list = MakeTracesList();
  /* Three bytes per pixel, rows without padding: 2 x 2 x 3 = 12. */
  unsigned char logo[2 * 2 * 3] = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255};
  unsigned char* pdf;
  unsigned needed;
  CHECK(reporter != NULL);
  CHECK(list != NULL);
  CHECK(SetLogoImageData(reporter, logo, 2, 2) == 1);
  /* The name holds a colon and a backslash on purpose. Both come back as slashes, and TestReading
     expects "first/ a/b.sor". */
  CHECK(AddTraceToTracesList(list, a, aSize, "first: a\\b.sor", 1, MakeMfcTraceRenderer()) == 1);
  /* attach 2 is not 1: listed, not embedded */
  CHECK(AddTraceToTracesList(list, b, bSize, "second.sor", 2, NULL) == 1);
  CHECK((full ? GenerateFullReport(reporter, list) : GenerateBriefReport(reporter, list)) == 1);
  /* one report per builder */
  CHECK(GenerateFullReport(reporter, list) == 0);
  /* Asked for after the refused second generation, so it also shows that the refusal leaves the
     first report in place. */
  needed = GetBufferSizeRequiredToSerialization(reporter);
  CHECK(needed > 0);
  pdf = (unsigned char*)malloc(needed);
  /* one byte short: nothing written */
  memset(pdf, 0xAB, needed);
  CHECK(SerializeTraceReport(reporter, pdf, needed - 1) == 0);
  /* The fill byte differs from '%', with which the PDF begins, so a write that started before the
     size was checked would show here. */
  CHECK(pdf[0] == 0xAB);
  CHECK(SerializeTraceReport(reporter, pdf, needed) == needed);
  CHECK(memcmp(pdf, "%PDF", 4) == 0);
  FreeTracesList(list);
  FreeTraceReporter(reporter);
  *size = needed;
  return pdf;
}

/* Null handles must give 0 or NULL, and the free functions must accept them. The remaining
   arguments are mostly usable ones, such as the real trace bytes or a one-byte buffer, so that the
   refusal is due to the null or zero argument under test. */
static void TestNullArguments(const unsigned char* a, unsigned aSize)
{
  unsigned char byte = 0;
  CHECK(MakeTraceReporter(NULL, 2, 1000, 0) == NULL);
  CHECK(MakeTraceReporter("", 2, 1000, 0) == NULL);
  CHECK(MakeTraceReporterWithoutEmbeddedFont(NULL, 1000, 0) == NULL);
  CHECK(MakeTraceReporterWithoutEmbeddedFont("", 1000, 0) == NULL);
  FreeTraceReporter(NULL);
  CHECK(SetLogoImageData(NULL, &byte, 1, 1) == 0);
  CHECK(LoadTraceReporterSepcificResourceDll(NULL, "x") == 0);
  CHECK(GenerateFullReport(NULL, NULL) == 0);
  CHECK(GenerateBriefReport(NULL, NULL) == 0);
  CHECK(GetBufferSizeRequiredToSerialization(NULL) == 0);
  CHECK(SerializeTraceReport(NULL, &byte, 1) == 0);
  CHECK(AddTraceToTracesList(NULL, a, aSize, "x", 1, NULL) == 0);
  FreeTracesList(NULL);
  CHECK(MakeExternalDataTraceRendererWithoutMetrics(NULL, 1, 1) == NULL);
  CHECK(MakeExternalDataTraceRendererWithoutMetrics(&byte, 0, 1) == NULL);
  CHECK(RenderTrace(NULL, a, aSize, 10, 10) == NULL);
  CHECK(RenderTraces(NULL, 10, 10) == NULL);
  CHECK(RenderBidir(NULL, a, aSize, a, aSize, 10, 10) == NULL);
  CHECK(GetImageWidth(NULL) == 0);
  CHECK(GetImageHeight(NULL) == 0);
  CHECK(GetImageDataSize(NULL) == 0);
  CHECK(ExtractImageData(NULL, &byte, 1) == 0);
  FreeImage(NULL);
  CHECK(LoadResourceDll(NULL) == 0);
  CHECK(ParsePdfFile(NULL, 10) == NULL);
  /* Here the pointer is good and the length of 0 is the reason for the refusal. */
  CHECK(ParsePdfFile(a, 0) == NULL);
  CHECK(GetEmbeddedFilesNum(NULL) == 0);
  CHECK(GetEmbeddedFileName(NULL, 0) == NULL);
  CHECK(GetEmbeddedFileSize(NULL, 0) == 0);
  CHECK(ExtractEmbeddedFile(NULL, 0, &byte, 1) == 0);
  CHECK(RemoveEmbeddedFile(NULL, 0) == 0);
  CHECK(SerializeDocument(NULL) == NULL);
  FreePdfDocument(NULL);
  CHECK(GetBufferSize(NULL) == 0);
  CHECK(ExtractBufferData(NULL, &byte, 1) == 0);
  FreeBuffer(NULL);
}

static void TestBuilders(const char* font)
{
  TraceReporterHandle r;
  /* a plot resolution of 0 is refused */
  CHECK(MakeTraceReporter(font, 2, 0, 0) == NULL);
  /* a font file that does not exist */
  CHECK(MakeTraceReporter("/nonexistent/font.ttf", 1, 1000, 0) == NULL);
  /* Without embedding, the font is given by name and no font file is asked for, so this works
     where a path that does not exist fails. */
  r = MakeTraceReporterWithoutEmbeddedFont("DejaVu Sans", 1000, 1);
  CHECK(r != NULL);
  /* A caption library that cannot be loaded gives 0, and the builder remains valid and still has
     to be freed. */
  CHECK(LoadTraceReporterSepcificResourceDll(r, "Z:/nonexistent/captions.so") == 0);
  FreeTraceReporter(r);
}

static void TestTraceList(const unsigned char* a, unsigned aSize)
{
  TracesListHandle list = MakeTracesList();
  TraceRendererHandle renderer = MakeMfcTraceRenderer();
  /* The text is exactly 16 characters long, so the array holds no terminating zero, which C
     permits. The length is passed separately, so none is needed. */
  unsigned char garbage[16] = "not a trace file";
  TraceImageHandle image;
  CHECK(AddTraceToTracesList(list, a, aSize, NULL, 1, NULL) == 0);
  CHECK(AddTraceToTracesList(list, a, 0, "x", 1, NULL) == 0);
  /* bytes that do not parse: refused, the renderer is destroyed */
  CHECK(AddTraceToTracesList(list, garbage, sizeof garbage, "x", 1, MakeMfcTraceRenderer()) == 0);
  /* From here on the renderer belongs to the list and goes with FreeTracesList; the test must not
     use it for another list. */
  CHECK(AddTraceToTracesList(list, a, aSize, "one", 1, renderer) == 1);
  /* the same renderer twice: refused, the first entry still renders */
  CHECK(AddTraceToTracesList(list, a, aSize, "two", 1, renderer) == 0);
  image = RenderTraces(list, 300, 200);
  CHECK(image != NULL);
  CHECK(GetImageWidth(image) == 300 && GetImageHeight(image) == 200);
  /* Three bytes per pixel and no padding at the row ends: 300 x 200 x 3 = 180000. */
  CHECK(GetImageDataSize(image) == 300u * 200u * 3u);
  FreeImage(image);
  /* The list still holds its trace, so a width of 0 is the only reason for the NULL. */
  CHECK(RenderTraces(list, 0, 200) == NULL);
  FreeTracesList(list);
  list = MakeTracesList();
  CHECK(RenderTraces(list, 10, 10) == NULL); /* empty list */
  FreeTracesList(list);
}

/* Goes through the three kinds of renderer: none, stored pixels and the real plot. Renderers are
   handed over with the call, so a new one is made each time and none is freed here. */
static void TestRendering(const unsigned char* a, unsigned aSize, const unsigned char* b, unsigned bSize)
{
  unsigned char pixels[2 * 2 * 3] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  unsigned char out[64];
  TraceImageHandle image;
  TracesListHandle list;
  /* the null renderer: 1 x 1 of three zero bytes whatever is asked */
  list = MakeTracesList();
  CHECK(AddTraceToTracesList(list, a, aSize, "n", 0, NULL) == 1);
  image = RenderTraces(list, 800, 300);
  CHECK(image != NULL && GetImageWidth(image) == 1 && GetImageHeight(image) == 1);
  /* The return value is the number of bytes copied, not the 64 that the buffer has room for. */
  CHECK(ExtractImageData(image, out, sizeof out) == 3);
  CHECK(out[0] == 0 && out[1] == 0 && out[2] == 0);
  FreeImage(image);
  FreeTracesList(list);
  /* stored pixels come back as they are */
  image = RenderTrace(MakeExternalDataTraceRendererWithoutMetrics(pixels, 2, 2), a, aSize, 800, 300);
  /* The size is that of the stored pixels; the requested 800 x 300 has no effect. */
  CHECK(image != NULL && GetImageWidth(image) == 2 && GetImageHeight(image) == 2);
  /* One byte short of the 12 needed gives 0 and no partial copy count. */
  CHECK(ExtractImageData(image, out, 11) == 0);
  CHECK(ExtractImageData(image, out, 12) == 12);
  CHECK(memcmp(out, pixels, 12) == 0);
  FreeImage(image);
  /* ... and they have no bidirectional rendering */
  CHECK(RenderBidir(MakeExternalDataTraceRendererWithoutMetrics(pixels, 2, 2), a, aSize, b, bSize, 80, 30) == NULL);
  /* a plot of 3 x 2 pixels: 18 bytes, the top-left one white background */
  image = RenderTrace(MakeMfcTraceRenderer(), a, aSize, 3, 2);
  /* Such a narrow image also shows that rows are not padded: rows of 9 bytes rounded up to 12
     would give 24 and not 18. */
  CHECK(image != NULL && GetImageDataSize(image) == 18);
  FreeImage(image);
  image = RenderTrace(MakeMfcTraceRenderer(), a, aSize, 400, 200);
  CHECK(image != NULL && GetImageDataSize(image) == 400u * 200u * 3u);
  FreeImage(image);
  image = RenderBidir(MakeMfcTraceRenderer(), a, aSize, b, bSize, 400, 200);
  CHECK(image != NULL && GetImageWidth(image) == 400);
  FreeImage(image);
  /* an image too large to draw is refused, not fatal */
  CHECK(RenderTrace(MakeMfcTraceRenderer(), a, aSize, 100000, 100000) == NULL);
}

/* Needs a process without captions at the start and leaves the library loaded at the end. The
   reports that main makes afterwards depend on that, as does its last check, which expects the
   unload to succeed. */
static void TestCaptions(const char* captions)
{
  char path[4096];
  snprintf(path, sizeof path, "Z:%s", captions);
  CHECK(IsResourceDllLoaded() == 0);
  /* Unloading when nothing is loaded is reported as 0, not as success. */
  CHECK(UnloadResourceDll() == 0);
  CHECK(LoadResourceDll("Z:/nonexistent/captions.so") == 0);
  CHECK(LoadResourceDll(path) == 1);
  CHECK(LoadResourceDll(path) == 0); /* one already loaded: it stays */
  CHECK(IsResourceDllLoaded() == 1);
  CHECK(UnloadResourceDll() == 1);
  CHECK(IsResourceDllLoaded() == 0);
  CHECK(LoadResourceDll(path) == 1);
}

/* Has to run before TestCaptions, which leaves a process-wide library loaded; the first two
   reports would then no longer fail. */
static void TestNoCaptions(const char* font, const char* captions, const unsigned char* a, unsigned aSize)
{
  char path[4096];
  /* without any caption library both reports fail */
  TraceReporterHandle reporter = MakeTraceReporter(font, 2, 20000, 0);
  TracesListHandle list = MakeTracesList();
  CHECK(AddTraceToTracesList(list, a, aSize, "a", 1, NULL) == 1);
  CHECK(GenerateFullReport(reporter, list) == 0);
  FreeTraceReporter(reporter);
  /* A new builder is made for each attempt, while the one list serves all three: generating a
     report, failed or not, leaves it usable. */
  reporter = MakeTraceReporter(font, 2, 20000, 0);
  CHECK(GenerateBriefReport(reporter, list) == 0);
  FreeTraceReporter(reporter);
  /* a builder with a caption library of its own needs no process-wide one */
  snprintf(path, sizeof path, "Z:%s", captions);
  reporter = MakeTraceReporter(font, 2, 20000, 0);
  CHECK(LoadTraceReporterSepcificResourceDll(reporter, path) == 1);
  CHECK(GenerateBriefReport(reporter, list) == 1);
  FreeTraceReporter(reporter);
  FreeTracesList(list);
}

/* Expects a PDF from MakeReport, with one embedded file, since the second trace was listed with
   attach 2. It reads the file, removes it, writes the document out and parses the result again. */
static void TestReading(const unsigned char* pdf, unsigned pdfSize)
{
  PdfDocumentHandle document = ParsePdfFile(pdf, pdfSize);
  unsigned char* content;
  unsigned size;
  ByteBufferHandle buffer;
  unsigned char* bytes;
  PdfDocumentHandle again;
  CHECK(document != NULL);
  CHECK(GetEmbeddedFilesNum(document) == 1);
  CHECK(strcmp(GetEmbeddedFileName(document, 0), "first/ a/b.sor") == 0);
  /* Index 1 is just past the only file, so name and size must come back as NULL and 0. */
  CHECK(GetEmbeddedFileName(document, 1) == NULL);
  CHECK(GetEmbeddedFileSize(document, 1) == 0);
  size = GetEmbeddedFileSize(document, 0);
  CHECK(size > 0);
  content = (unsigned char*)malloc(size);
  CHECK(ExtractEmbeddedFile(document, 0, content, size - 1) == 0);
  CHECK(ExtractEmbeddedFile(document, 0, content, size) == size);
  /* The size is right here, so the null destination alone causes the 0. */
  CHECK(ExtractEmbeddedFile(document, 0, NULL, size) == 0);
  free(content);
  /* A refused removal must leave the file in place, which the successful removal on the next line
     confirms. */
  CHECK(RemoveEmbeddedFile(document, 1) == 0);
  CHECK(RemoveEmbeddedFile(document, 0) == 1);
  CHECK(GetEmbeddedFilesNum(document) == 0);
  buffer = SerializeDocument(document);
  CHECK(buffer != NULL);
  size = GetBufferSize(buffer);
  bytes = (unsigned char*)malloc(size);
  CHECK(ExtractBufferData(buffer, bytes, size - 1) == 0);
  CHECK(ExtractBufferData(buffer, bytes, size) == size);
  again = ParsePdfFile(bytes, size);
  /* Parsing the written bytes again shows that the removal is in the saved document and not only
     in the one held in memory. */
  CHECK(again != NULL && GetEmbeddedFilesNum(again) == 0);
  FreePdfDocument(again);
  free(bytes);
  FreeBuffer(buffer);
  FreePdfDocument(document);
  /* not a PDF */
  CHECK(ParsePdfFile((const unsigned char*)"hello world", 11) == NULL);
}

/* Exits with 0 when all checks pass, 1 when some failed, and 2 when the arguments are wrong or the
   traces cannot be read, so a faulty setup can be told from a failed check. */
int main(int argc, char** argv)
{
  unsigned aSize = 0;
  unsigned bSize = 0;
  unsigned pdfSize = 0;
  unsigned char* a;
  unsigned char* b;
  unsigned char* pdf;
  if (argc != 5) {
    fprintf(stderr, "usage: %s A.sor B.sor CAPTIONS.so FONT.ttf\n", argv[0]);
    return 2;
  }
  a = ReadFile(argv[1], &aSize);
  b = ReadFile(argv[2], &bSize);
  if (!a || !b) {
    fprintf(stderr, "cannot read the traces\n");
    return 2;
  }
  TestNullArguments(a, aSize);
  TestBuilders(argv[4]);
  TestTraceList(a, aSize);
  TestRendering(a, aSize, b, bSize);
  /* The order matters: this needs a process with no captions, TestCaptions then loads them for
     good, and both MakeReport calls below rely on them. */
  TestNoCaptions(argv[4], argv[3], a, aSize);
  TestCaptions(argv[3]);
  pdf = MakeReport(argv[4], a, aSize, b, bSize, 1, &pdfSize);
  TestReading(pdf, pdfSize);
  free(pdf);
  /* The brief report goes through the same reading test, so both kinds must embed the first trace
     alike. */
  pdf = MakeReport(argv[4], a, aSize, b, bSize, 0, &pdfSize);
  TestReading(pdf, pdfSize);
  free(pdf);
  /* A return of 1 shows that the library loaded by TestCaptions stayed loaded through both
     reports. */
  CHECK(UnloadResourceDll() == 1);
  free(a);
  free(b);
  if (failures) {
    fprintf(stderr, "%d checks failed\n", failures);
    return 1;
  }
  printf("all checks passed\n");
  return 0;
}
