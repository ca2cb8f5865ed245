// What the upload screen needs to turn its traces into upload entries: the
// trace-name rules (the known extensions) and the entry builder.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "Fupload.h"
#include "TRwTraceData.h"
#include "vcl/Exception.h"
#include "vcl/UnicodeString.h"

class TSorData;

// Its message is the collection name that is already taken.
class ECollectionAlreadyExists : public vcl::Exception {
public:
  using vcl::Exception::Exception;
};

// Case-blind; the extension comes back as the table writes it, or "".
vcl::UnicodeString GetKnownExtension(const vcl::UnicodeString& name);
vcl::UnicodeString StripKnownExtension(const vcl::UnicodeString& name);
vcl::UnicodeString ReplaceTitle(const vcl::UnicodeString& name, const vcl::UnicodeString& title);

// The whole trace as a trace file.
std::vector<uint8_t> TraceToSorBytes(TSorData& trace);

// The entry for one trace, or none when its name has no known extension
// (compared exactly, letter case included). A trace-file entry carries the
// trace's bytes; a report entry reads the file at the trace's FilePath.
std::unique_ptr<TFileUploader::TEntry> MakeUploadEntry(const TRwTraceData& trace, const vcl::UnicodeString& collection);
