/*
 * Reads a PDF into memory, has the report library parse it and keeps each embedded file that opens
 * as a trace, with a cleaned name. Extract must run first; it fills the entries that ReadTrace and
 * EntryName index. Failures inside travel as exceptions and end in Extract, which turns them into
 * false and a text for LastError.
 */
#include "TPdfSorExtractor.h"

#include <cstdio>
#include <stdexcept>

#include "Opentraces/TRef.h"
#include "reportgen/reportgen.h"
#include "sor/TSorData.h"
#include "sor/TSorFile.h"
#include "win/wstdio.h"

namespace {

// Marks the failures whose text is meant for LastError; apart from std::bad_alloc, other
// exceptions pass through Extract to its caller.
class ExtractError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// Frees the parsed document on every way out.
class PdfDocumentHandleGuard {
public:
  // Takes the handle over, null included; copying is deleted so that the document is freed once.
  explicit PdfDocumentHandleGuard(PdfDocumentHandle document) : document_(document) {}
  PdfDocumentHandleGuard(const PdfDocumentHandleGuard&) = delete;
  PdfDocumentHandleGuard& operator=(const PdfDocumentHandleGuard&) = delete;
  ~PdfDocumentHandleGuard()
  {
    if (document_ != nullptr)
      FreePdfDocument(document_);
  }
  PdfDocumentHandle Get() const { return document_; }

private:
  PdfDocumentHandle document_;
};

constexpr uint64_t LargestTraceFile = 64ull << 20;
constexpr int MaxNameLength = 260;

}  // namespace

// A maxBytes of 0 sets no limit. The size is checked before the buffer is allocated, and each
// throw after opening closes the file first.
std::vector<uint8_t> ReadFileBytes(const char16_t* path, uint64_t maxBytes)
{
  FILE* file = _wfopen(reinterpret_cast<const WCHAR*>(path), reinterpret_cast<const WCHAR*>(u"rb"));
  if (file == nullptr)
    throw ExtractError("can't read file");
  std::fseek(file, 0, SEEK_END);
  const long size = std::ftell(file);
  std::rewind(file);
  if (size == 0) {
    std::fclose(file);
    throw ExtractError("size has null size");
  }
  // ftell gives -1 when it fails, so the sign is tested before the cast to unsigned.
  if (size < 0 || (maxBytes != 0 && static_cast<uint64_t>(size) > maxBytes)) {
    std::fclose(file);
    throw ExtractError("can't read file");
  }
  std::vector<uint8_t> bytes(static_cast<size_t>(size));
  const size_t got = std::fread(bytes.data(), 1, bytes.size(), file);
  std::fclose(file);
  if (got == 0)
    throw ExtractError("can't read file");
  // A short read is accepted: the result holds only the bytes that arrived.
  bytes.resize(got);
  return bytes;
}

TPdfSorExtractor::TPdfSorExtractor(const vcl::UnicodeString& path, uint64_t maxPdfBytes)
    : path_(path), maxPdfBytes_(maxPdfBytes)
{}

// Defined here, where TSorFile is a complete type, because the entries' unique_ptr members need
// that to delete their streams.
TPdfSorExtractor::~TPdfSorExtractor() = default;

uint64_t TPdfSorExtractor::EmbeddedSizeLimit(uint64_t pdfLength)
{
  // A PDF of 1,000 bytes allows 1,032,000 bytes; from 65,028 bytes on, the 64 MiB ceiling applies
  // instead.
  const uint64_t packed = pdfLength * 1032;
  return packed < LargestTraceFile ? packed : LargestTraceFile;
}

vcl::UnicodeString TPdfSorExtractor::PlainFileName(const vcl::UnicodeString& name)
{
  const std::u16string text = name.u16();
  const size_t cut = text.find_last_of(u"\\/:");
  std::u16string plain = cut == std::u16string::npos ? text : text.substr(cut + 1);
  // Control characters have no place in a file name.
  std::u16string clean;
  for (char16_t c : plain)
    if (c >= 0x20)
      clean += c;
  // Tested after the control characters are gone, so a name that shrinks to nothing or to dots is
  // caught too. "C:\data\a.sor" comes out as "a.sor", and "data\.." as "trace.sor".
  if (clean.empty() || clean == u"." || clean == u"..")
    clean = u"trace.sor";
  return vcl::UnicodeString(clean);
}

bool TPdfSorExtractor::Extract()
{
  // Entries and error text of an earlier run are dropped, so the object can be used again.
  entries_.clear();
  lastError_ = "";
  try {
    const std::vector<uint8_t> pdf = ReadFileBytes(path_.c_str(), maxPdfBytes_);
    ExtractEntries(pdf);
    return true;
  } catch (const ExtractError& e) {
    // The five texts are fixed; keep the one that ended the extraction.
    static thread_local std::string message;
    message = e.what();
    lastError_ = message.c_str();
    return false;
  } catch (const std::bad_alloc&) {
    lastError_ = "Can't retreive embedded file";
    return false;
  }
}

void TPdfSorExtractor::ExtractEntries(const std::vector<uint8_t>& pdf)
{
  PdfDocumentHandleGuard document(ParsePdfFile(pdf.data(), static_cast<unsigned>(pdf.size())));
  if (document.Get() == nullptr)
    throw ExtractError("Can't parse pdf file");
  const uint64_t limit = EmbeddedSizeLimit(pdf.size());
  const unsigned n = GetEmbeddedFilesNum(document.Get());
  for (unsigned i = 0; i < n; ++i) {
    const char* name = GetEmbeddedFileName(document.Get(), i);
    const unsigned size = GetEmbeddedFileSize(document.Get(), i);
    // A claimed size beyond what the PDF can hold is a broken or hostile
    // file, not something to allocate.
    if (name == nullptr || size == 0 || size > limit)
      throw ExtractError("Can't retreive embedded file");
    std::vector<uint8_t> buffer(size, 0);
    const unsigned got = ExtractEmbeddedFile(document.Get(), i, buffer.data(), size);
    if (got != size)
      throw ExtractError("Wrong number of bytes extracted from pdf");
    auto stream = std::make_unique<TSorFile>("m", static_cast<const char*>(nullptr));
    stream->LoadBuffer(static_cast<int32_t>(size), buffer.data());
    // An attachment that isn't a readable trace is passed over without an error, so entry numbers
    // can differ from the PDF's own numbering and GetCount may be 0 after success.
    if (stream->GetStatus() != SorStatusOk)
      continue;
    std::u16string wide = vcl::UnicodeString(name).u16();
    if (wide.size() > MaxNameLength)
      wide.resize(MaxNameLength);
    entries_.push_back({std::move(stream), PlainFileName(vcl::UnicodeString(wide))});
  }
}

void TPdfSorExtractor::ReadTrace(int i, TRef* trace)
{
  // An index outside the entries throws std::out_of_range before the trace is touched.
  ExtractedFileEntry& entry = entries_.at(static_cast<size_t>(i));
  trace->FileName = entry.FileName;
  // Back to the start, so that an entry can be read more than once.
  entry.Stream->Seek(0);
  trace->Data->Read(*entry.Stream);
  trace->NotFromFile = 1;
}
