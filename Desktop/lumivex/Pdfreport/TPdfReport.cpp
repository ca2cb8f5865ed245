#include "TPdfReport.h"

#include <cstring>
#include <string>

#include "Opentraces/TRef.h"
#include "Opentraces/TRefList.h"
#include "SerializeTrace.h"
#include "rengine/ImageData.h"
#include "standin/path.h"
#include "utility/HostFile.h"
#include "vcl/Exception.h"
#include "vcl/FileUtils.h"

namespace {

constexpr int SubsetFont = 2;                 // only the glyphs used are embedded
constexpr unsigned PlotResolution = 0xC0000;  // 1024 x 768 pixels per trace plot
constexpr int AttachTrace = 1;                // the trace file goes into the PDF
constexpr size_t NameBufferSize = 260;

// The report library reads its paths and names as UTF-8; ours are narrow
// texts of the system code page.
std::string AnsiToUtf8(const vcl::AnsiString& text) { return text.ToUnicode().ToUtf8(); }

// The font file goes to the PDF library as a file of this machine; our
// names are the program's Windows names.
std::string FontFileForLibrary(const vcl::AnsiString& fontsFile)
{
  if (fontsFile.IsEmpty())
    return std::string();
  return win::ToHostPath(fontsFile.ToUnicode().u16()).string();
}

// The UTF-8 name within the library's 260-byte name buffer with its
// terminating zero, cut before a character that would not fit whole.
std::string ShortenedUtf8Name(std::string utf8)
{
  if (utf8.size() < NameBufferSize)
    return utf8;
  size_t end = NameBufferSize - 1;
  while (end > 0 && (static_cast<unsigned char>(utf8[end]) & 0xC0) == 0x80)
    --end;
  utf8.resize(end);
  return utf8;
}

}  // namespace

TPdfReport::TPdfReport(const vcl::AnsiString& resourceDll, const vcl::AnsiString& fontsFile)
    : resourceDll_(resourceDll), fontsFile_(fontsFile)
{
  if (LoadResourceDll(AnsiToUtf8(resourceDll_).c_str()) == 0)
    throw vcl::Exception(u"Could not load report resource library");
}

TPdfReport::~TPdfReport()
{
  try {
    FreeReport();
    if (IsResourceDllLoaded() != 0)
      UnloadResourceDll();
  } catch (...) {}
}

void TPdfReport::FreeReport()
{
  if (list_ != nullptr)
    FreeTracesList(list_);
  if (reporter_ != nullptr)
    FreeTraceReporter(reporter_);
  list_ = nullptr;
  reporter_ = nullptr;
}

template <class AddAll>
void TPdfReport::Build(const treport::ImageData* logo, int landscape, bool full, AddAll addTraces)
{
  FreeReport();
  reporter_ = MakeTraceReporter(FontFileForLibrary(fontsFile_).c_str(), SubsetFont, PlotResolution, landscape);
  // A null builder (no usable font file) and a missing logo give 0 alike.
  const int logoSet = logo == nullptr
                          ? 0
                          : SetLogoImageData(reporter_, logo->GetData().data(), static_cast<int>(logo->GetWidth()),
                                             static_cast<int>(logo->GetHeight()));
  if (logoSet == 0)
    throw vcl::Exception(u"Can't load header image.");
  list_ = MakeTracesList();
  addTraces();
  int generated = 0;
  if (reporter_ != nullptr && list_ != nullptr)
    generated = full ? GenerateFullReport(reporter_, list_) : GenerateBriefReport(reporter_, list_);
  if (generated == 0)
    throw vcl::Exception(u"Report generation error.");
}

void TPdfReport::Generate(TRefList* refs, const treport::ImageData* logo, int landscape, bool full)
{
  Build(logo, landscape, full, [&] { AddTraces(refs); });
}

void TPdfReport::Generate(const TRwTraceDataList& traces, const treport::ImageData* logo, int landscape, bool full)
{
  Build(logo, landscape, full, [&] { AddTraces(traces); });
}

// Two or more own traces: the own ones in window order, without the copies;
// otherwise only the current trace, copy or not.
void TPdfReport::AddTraces(TRefList* refs)
{
  if (refs == nullptr)
    return;
  const auto nameOf = [](const TRef* ref) { return vcl::AnsiString(vcl::ExtractFileName(ref->FileName)); };
  try {
    if (refs->OwnCount() >= 2) {
      for (int i = 0; i < refs->OwnCount(); ++i) {
        TRef* ref = refs->GetOwn(i);
        AddTrace(ref->Data.get(), nameOf(ref));
      }
    } else if (refs->Count() > 0) {
      TRef* current = refs->Items(refs->CurrentIndex);
      if (current != nullptr)
        AddTrace(current->Data.get(), nameOf(current));
    }
  } catch (const vcl::Exception&) {
    // A refused trace ends the adding; the report holds the ones before it.
  }
}

void TPdfReport::AddTraces(const TRwTraceDataList& traces)
{
  if (traces.empty())
    throw vcl::Exception(u"No data to attach.");
  try {
    for (const TRwTraceData& entry : traces)
      AddTrace(entry.SorData, vcl::AnsiString(entry.FileName));
  } catch (const vcl::Exception&) {
    // As above: the traces added so far stay.
  }
}

void TPdfReport::AddTrace(TSorData* trace, const vcl::AnsiString& name)
{
  const std::vector<uint8_t> bytes = GetSorBytes(trace);
  char utf8Name[NameBufferSize] = {};
  const std::string shortened = ShortenedUtf8Name(AnsiToUtf8(name));
  std::memcpy(utf8Name, shortened.data(), shortened.size());
  TraceRendererHandle renderer = MakeMfcTraceRenderer();
  // The list takes the renderer over, also when it refuses the trace.
  if (AddTraceToTracesList(list_, bytes.data(), static_cast<unsigned>(bytes.size()), utf8Name, AttachTrace, renderer) ==
      0)
    throw vcl::Exception(u"Could not attach trace to report.");
}

// No trace gives no bytes, which the library refuses.
std::vector<uint8_t> TPdfReport::GetSorBytes(TSorData* trace) { return SerializeTrace(trace); }

void TPdfReport::SaveToFile(const vcl::AnsiString& fileName)
{
  if (reporter_ == nullptr || list_ == nullptr)
    return;
  const unsigned size = GetBufferSizeRequiredToSerialization(reporter_);
  if (size == 0)
    throw vcl::Exception(u"Invalid report");
  std::vector<uint8_t> buffer(size, 0);
  if (SerializeTraceReport(reporter_, buffer.data(), size) == 0)
    throw vcl::Exception(u"Report write error");
  // An earlier file is kept until the new one is whole.
  if (!devutil::WriteFileReplacing(fileName.c_str(), buffer.data(), buffer.size()))
    throw vcl::Exception(u"Report write error");
}
