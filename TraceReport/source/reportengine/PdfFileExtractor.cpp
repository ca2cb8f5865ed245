/*
 * Lists, reads and removes the files embedded in a PDF that is held in memory. Load parses the
 * document once and collects its Filespec dictionaries; the public methods then work on the named
 * ones, by name or by index. Reading follows a Filespec to its stream and decodes it under a limit
 * per file and one for all reads together. Removal changes the document in memory, and Serialize
 * writes out the result. Errors of the PDF library reach the caller as RengineException.
 */
#include "rengine/PdfFileExtractor.h"

#include <podofo/podofo.h>

#include <algorithm>
#include <cstring>
#include <optional>

#include "BoundedStreamDecoder.h"
#include "EmbeddedFilesTree.h"
#include "PdfPrescan.h"
#include "PodofoSupport.h"
#include "rengine/ReadWholeFile.h"
#include "rengine/ReportAssert.h"

namespace rengine {

using namespace PoDoFo;
using impl::TranslateLibraryErrors;

namespace {

// Largest decoded embedded file: far above any trace file, far below what
// a hostile stream could make the process allocate.
constexpr size_t MaxEmbeddedFileSize = size_t(128) << 20;
// All files of one document together: many files may name one stream, so
// the per-file cap alone lets a small PDF inflate to gigabytes.
constexpr size_t MaxInflatedTotal = size_t(256) << 20;

const char* const OpenError = "Error during opening or parsing pdf file";

// The object must be a dictionary, which callers check first. An entry that is a reference is not
// followed and does not match.
bool IsNamed(const PdfObject* object, const char* type, const char* value)
{
  const PdfObject* entry = object->GetDictionary().GetKey(type);
  return entry && entry->IsName() && entry->GetName() == PdfName(value);
}

}  // namespace

struct PdfFileExtractor::Impl {
  PdfMemDocument document;
  // Filespec dictionaries in document object order.
  std::vector<PdfObject*> fileSpecs;
  // Those that have a name, with their names: found once, so that a report
  // of thousands of entries is read in linear time.
  std::vector<std::pair<PdfObject*, std::string>> named;
  // Bytes decoded so far, counted against MaxInflatedTotal.
  mutable size_t inflated = 0;

  void Load(const uint8_t* data, size_t dataLen);
  // Follows a single reference; null stays null, and a reference to an object that does not exist
  // gives null as well.
  PdfObject* Resolve(PdfObject* object) const
  {
    if (object && object->IsReference())
      return document.GetObjects().GetObject(object->GetReference());
    return object;
  }
  std::optional<std::string> NameOf(const PdfObject* spec) const;
  void FindNames();
  PdfObject* FindByName(const std::string& name) const;
  std::vector<uint8_t> ContentsOf(PdfObject* spec) const;
  bool Remove(PdfObject* spec);
};

void PdfFileExtractor::Impl::Load(const uint8_t* data, size_t dataLen)
{
  impl::QuietLibrary();
  // A non-empty answer rejects the data before the library parses any of it.
  if (!impl::PrescanPdf(data, dataLen).empty())
    throw RengineException(OpenError);
  try {
    document.LoadFromBuffer(reinterpret_cast<const char*>(data), static_cast<long>(dataLen));
    std::vector<PdfObject*> objects(document.GetObjects().begin(), document.GetObjects().end());
    // Sorting a copy of the pointers by reference fixes the order of the files, and with it the
    // indices callers use, without touching the document.
    std::sort(objects.begin(), objects.end(),
              [](const PdfObject* a, const PdfObject* b) { return a->Reference() < b->Reference(); });
    for (PdfObject* object : objects) {
      if (object && object->IsDictionary() && IsNamed(object, "Type", "Filespec"))
        fileSpecs.push_back(object);
    }
    FindNames();
  } catch (const PdfError&) {
    throw RengineException(OpenError);
  } catch (const std::exception&) {
    // Out of memory on a hostile size, for one.
    throw RengineException(OpenError);
  }
}

// UF, the Unicode name, is preferred to F whenever the key is present. A spec whose chosen entry
// is no string has no name and cannot be reached through the public methods.
std::optional<std::string> PdfFileExtractor::Impl::NameOf(const PdfObject* spec) const
{
  const PdfDictionary& dict = spec->GetDictionary();
  const PdfObject* entry = dict.HasKey("UF") ? dict.GetKey("UF") : dict.GetKey("F");
  entry = Resolve(const_cast<PdfObject*>(entry));
  if (!entry || !(entry->IsString() || entry->IsHexString()))
    return std::nullopt;
  return entry->GetString().GetStringUtf8();
}

// Has to run after each change to fileSpecs, because named holds raw pointers to the same objects.
// Specs without a name are skipped, so an index into named is not an index into fileSpecs.
void PdfFileExtractor::Impl::FindNames()
{
  named.clear();
  for (PdfObject* spec : fileSpecs) {
    if (std::optional<std::string> name = NameOf(spec))
      named.emplace_back(spec, *name);
  }
}

// Where several files share a name, the first in object order wins; the others can be reached by
// index.
PdfObject* PdfFileExtractor::Impl::FindByName(const std::string& name) const
{
  for (const auto& [spec, specName] : named) {
    if (specName == name)
      return spec;
  }
  return nullptr;
}

// Gives an empty vector when the spec leads to no embedded stream, which looks the same as an
// embedded file of no bytes. Damaged data, an exceeded limit or a wrong declared size throw.
std::vector<uint8_t> PdfFileExtractor::Impl::ContentsOf(PdfObject* spec) const
{
  PdfObject* ef = Resolve(spec->GetDictionary().GetKey("EF"));
  if (!ef || !ef->IsDictionary() || ef->GetDictionary().GetKeys().empty())
    return {};
  // The key that sorts first (a map of names keeps them so).
  const PdfObject* first = ef->GetDictionary().GetKeys().begin()->second;
  if (!first || !first->IsReference())
    return {};
  PdfObject* stream = document.GetObjects().GetObject(first->GetReference());
  if (!stream || !stream->IsDictionary() || !IsNamed(stream, "Type", "EmbeddedFile") || !stream->HasStream())
    return {};
  // Cannot wrap, since each decode adds at most what was left. The count lasts as long as the
  // extractor, so reading one file twice counts twice.
  const size_t left = MaxInflatedTotal - inflated;
  impl::DecodedStream decoded =
      TranslateLibraryErrors([&] { return impl::DecodeBounded(*stream, std::min(MaxEmbeddedFileSize, left)); });
  // What was decoded before a refusal counts too.
  inflated += decoded.bytes.size();
  // When less than the per-file limit was left, the total is what stopped the decoding: after 200
  // MiB the next file may take 56 MiB, not 128.
  if (decoded.refused && left < MaxEmbeddedFileSize)
    throw RengineException("Embedded files are larger than " + std::to_string(MaxInflatedTotal) + " bytes in total");
  if (decoded.refused)
    throw RengineException("Embedded file is larger than " + std::to_string(MaxEmbeddedFileSize) + " bytes");
  // A stream that decodes to another size than the one its file declares is
  // not the file that was embedded.
  PdfObject* params = Resolve(stream->GetDictionary().GetKey("Params"));
  PdfObject* size = params && params->IsDictionary() ? Resolve(params->GetDictionary().GetKey("Size")) : nullptr;
  if (size && size->IsNumber() && size->GetNumber() != static_cast<pdf_int64>(decoded.bytes.size()))
    throw RengineException("Embedded file holds " + std::to_string(decoded.bytes.size()) + " bytes where " +
                           std::to_string(size->GetNumber()) + " are declared");
  // decoded.bytes is a member, which a plain return would copy; the move avoids that for up to 128
  // MiB.
  return std::move(decoded.bytes);
}

// The order matters: the references are read from the spec while it exists, the name tree and both
// lists let go of it, and then it is deleted. The spec pointer is invalid afterwards.
bool PdfFileExtractor::Impl::Remove(PdfObject* spec)
{
  return TranslateLibraryErrors([&] {
    PdfVecObjects& objects = document.GetObjects();
    const PdfReference specRef = spec->Reference();
    std::vector<PdfReference> streams;
    if (PdfObject* ef = Resolve(spec->GetDictionary().GetKey("EF")); ef && ef->IsDictionary()) {
      for (const auto& entry : ef->GetDictionary().GetKeys()) {
        if (entry.second && entry.second->IsReference())
          streams.push_back(entry.second->GetReference());
      }
    }

    impl::RemoveEmbeddedFileEntries(document, specRef);
    fileSpecs.erase(std::remove(fileSpecs.begin(), fileSpecs.end(), spec), fileSpecs.end());
    FindNames();
    // RemoveObject hands the object over to the caller, hence the delete; true marks its number as
    // free.
    delete objects.RemoveObject(specRef, true);

    // A stream goes with its file unless another file still names it.
    for (const PdfReference& ref : streams) {
      // The removed spec has already left fileSpecs, so any match is another file. Specs without a
      // name count too.
      const bool shared = std::any_of(fileSpecs.begin(), fileSpecs.end(), [&](PdfObject* other) {
        PdfObject* ef = Resolve(other->GetDictionary().GetKey("EF"));
        if (!ef || !ef->IsDictionary())
          return false;
        for (const auto& entry : ef->GetDictionary().GetKeys()) {
          if (entry.second && entry.second->IsReference() && entry.second->GetReference() == ref)
            return true;
        }
        return false;
      });
      // EF often names one stream under both F and UF, so the same reference can come up twice;
      // the lookup skips the second, whose object is already gone.
      if (!shared && objects.GetObject(ref))
        delete objects.RemoveObject(ref, true);
    }
    return true;
  });
}

PdfFileExtractor::PdfFileExtractor(const uint8_t* data, size_t dataLen) : _impl(std::make_unique<Impl>())
{
  // clang-format off
  RENGINE_ASSERT(data && ( dataLen > 0 ));
  // clang-format on
  _impl->Load(data, dataLen);
}

PdfFileExtractor::PdfFileExtractor(const std::string& path) : _impl(std::make_unique<Impl>())
{
  const std::vector<uint8_t> bytes = ReadWholeFile(path);
  // No bytes means an exception here, where the other constructor asserts.
  if (bytes.empty())
    throw RengineException("Can't read pdf file");
  _impl->Load(bytes.data(), bytes.size());
}

// Defined here because the unique_ptr needs the complete Impl to delete it.
PdfFileExtractor::~PdfFileExtractor() = default;

// A name's place in the list is the index for GetEmbeddedFileAt and RemoveEmbeddedFileAt.
// Duplicates are kept, and a removal moves the later names down by one.
std::vector<std::string> PdfFileExtractor::GetEmbeddedFilesNames() const
{
  return TranslateLibraryErrors([&] {
    std::vector<std::string> names;
    names.reserve(_impl->named.size());
    for (const auto& entry : _impl->named)
      names.push_back(entry.second);
    return names;
  });
}

std::vector<uint8_t> PdfFileExtractor::GetEmbeddedFile(const std::string& name) const
{
  // The lambda's return type is spelled out for the conditional's two sources; an unknown name
  // gives an empty vector, not an error.
  return TranslateLibraryErrors([&]() -> std::vector<uint8_t> {
    PdfObject* spec = _impl->FindByName(name);
    return spec ? _impl->ContentsOf(spec) : std::vector<uint8_t>();
  });
}

std::vector<uint8_t> PdfFileExtractor::GetEmbeddedFileAt(size_t index) const
{
  return TranslateLibraryErrors([&]() -> std::vector<uint8_t> {
    const auto& named = _impl->named;
    // An index past the end gives an empty vector.
    return index < named.size() ? _impl->ContentsOf(named[index].first) : std::vector<uint8_t>();
  });
}

bool PdfFileExtractor::RemoveEmbeddedFile(const std::string& name)
{
  PdfObject* spec = TranslateLibraryErrors([&] { return _impl->FindByName(name); });
  // False means that no file has this name. With duplicates one call removes one file, and the
  // next call finds the following one.
  return spec && _impl->Remove(spec);
}

bool PdfFileExtractor::RemoveEmbeddedFileAt(size_t index)
{
  // To remove several files by index, go from the highest down, since each removal shifts those
  // behind it.
  return index < _impl->named.size() && _impl->Remove(_impl->named[index].first);
}

// Writes the document as it stands now, into memory; the file it was read from is not touched, so
// removals show up just in these bytes.
std::vector<uint8_t> PdfFileExtractor::Serialize() const
{
  return TranslateLibraryErrors([&] {
    // The device writes into buffer, so buffer is declared first and outlives it.
    PdfRefCountedBuffer buffer;
    PdfOutputDevice device(&buffer);
    _impl->document.Write(&device);
    const size_t size = device.GetLength();
    std::vector<uint8_t> bytes(size);
    if (size)
      std::memcpy(bytes.data(), buffer.GetBuffer(), size);
    return bytes;
  });
}

}  // namespace rengine
