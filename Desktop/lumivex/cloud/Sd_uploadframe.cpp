#include "Sd_uploadframe.h"

#include <array>
#include <string_view>

#include "Stringutils.h"
#include "sor/TSorData.h"
#include "sor/TSorFile.h"
#include "vcl/AnsiString.h"

namespace {

// Table order matters: the first one a name ends with is its extension.
constexpr std::array<std::u16string_view, 3> KnownExtensions = {u".sor", u".sor.pdf", u".pdf"};

char16_t FoldAscii(char16_t c) { return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c - u'A' + u'a') : c; }

bool EndsWith(std::u16string_view name, std::u16string_view ext, bool ignoreCase)
{
  if (name.size() < ext.size())
    return false;
  std::u16string_view tail = name.substr(name.size() - ext.size());
  for (size_t i = 0; i < ext.size(); ++i) {
    char16_t a = ignoreCase ? FoldAscii(tail[i]) : tail[i];
    if (a != ext[i])
      return false;
  }
  return true;
}

std::u16string_view FindExtension(std::u16string_view name, bool ignoreCase)
{
  for (std::u16string_view ext : KnownExtensions)
    if (EndsWith(name, ext, ignoreCase))
      return ext;
  return {};
}

std::string ToUtf8(const std::u16string& text)
{
  return WideToUtf8(reinterpret_cast<const WCHAR*>(text.data()), static_cast<int>(text.size()));
}

}  // namespace

vcl::UnicodeString GetKnownExtension(const vcl::UnicodeString& name)
{
  return vcl::UnicodeString(FindExtension(name.u16(), true));
}

vcl::UnicodeString StripKnownExtension(const vcl::UnicodeString& name)
{
  std::u16string_view ext = FindExtension(name.u16(), true);
  return vcl::UnicodeString(name.u16().substr(0, name.u16().size() - ext.size()));
}

vcl::UnicodeString ReplaceTitle(const vcl::UnicodeString& name, const vcl::UnicodeString& title)
{
  return vcl::UnicodeString(title.u16() + std::u16string(FindExtension(name.u16(), true)));
}

std::vector<uint8_t> TraceToSorBytes(TSorData& trace)
{
  TSorFile stream("m");
  trace.Write(stream);
  return std::vector<uint8_t>(stream.GetBuffer(), stream.GetBuffer() + stream.GetBufferSize());
}

std::unique_ptr<TFileUploader::TEntry> MakeUploadEntry(const TRwTraceData& trace, const vcl::UnicodeString& collection)
{
  std::u16string name = vcl::AnsiString(trace.FileName).ToUnicode().u16();
  std::u16string_view ext = FindExtension(name, false);
  if (ext.empty())
    return nullptr;
  std::unique_ptr<TFileUploader::TEntry> entry;
  if (ext == u".sor")
    entry = std::make_unique<TFileUploader::TSorFileEntry>();
  else
    entry = std::make_unique<TFileUploader::TPdfFileEntry>();
  std::u16string stem = name.substr(0, name.size() - ext.size());
  // A report entry carries the report: the client reads it from the path.
  // Only a trace-file entry carries the trace itself.
  if (ext == u".sor" && trace.SorData != nullptr)
    entry->Data = TraceToSorBytes(*trace.SorData);
  entry->FileName = trace.FilePath;
  entry->Name = ToUtf8(stem);
  entry->CollectionName = ToUtf8(collection.u16());
  return entry;
}
