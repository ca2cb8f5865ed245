/*
 * Drives the report library from caption loading to the finished file. The traces go into a list,
 * the reporter lays the list out, and the result is serialized to memory before it is written to
 * disk. The first failure text makes the later steps fall through to the common release at the
 * end.
 */
#include "PdfReportWriter.h"

#include "reportgen/reportgen.h"
#include "standin/replacing_file.h"

namespace {

constexpr unsigned PlotResolution = 786432;

}  // namespace

std::string WritePdfReport(const std::vector<TReportTrace>& traces, bool brief, const std::string& captions,
                           const std::string& font, const std::string& pdfPath)
{
  // Nothing has been made yet, so this is the one failure that can return directly.
  if (!LoadResourceDll(captions.c_str())) {
    return "cannot load the caption library " + captions;
  }
  TraceReporterHandle reporter = MakeTraceReporter(font.c_str(), 2, PlotResolution, 0);
  TracesListHandle list = MakeTracesList();
  std::string failure;
  if (!reporter || !list) {
    failure = "cannot make the report";
  }
  for (size_t i = 0; failure.empty() && i < traces.size(); ++i) {
    const TReportTrace& t = traces[i];
    if (!AddTraceToTracesList(list, t.bytes.data(), static_cast<unsigned>(t.bytes.size()), t.name.c_str(), 1,
                              MakeMfcTraceRenderer())) {
      failure = t.name + " is not a readable trace file";
    }
  }
  if (failure.empty() && !(brief ? GenerateBriefReport(reporter, list) : GenerateFullReport(reporter, list))) {
    failure = "the report failed";
  }
  if (failure.empty()) {
    // The buffer is sized by the library first; a size of 0 skips serialization and counts as a
    // failed write.
    std::vector<unsigned char> pdf(GetBufferSizeRequiredToSerialization(reporter));
    const unsigned written =
        pdf.empty() ? 0 : SerializeTraceReport(reporter, pdf.data(), static_cast<unsigned>(pdf.size()));
    std::string error;
    if (written == 0)
      failure = "cannot write " + pdfPath;
    else if (!win::WriteFileReplacing(pdfPath, pdf.data(), written, &error))
      failure = error;
  }
  if (list)
    FreeTracesList(list);
  if (reporter)
    FreeTraceReporter(reporter);
  UnloadResourceDll();
  return failure;
}
