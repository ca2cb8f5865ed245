// The upload client of the cloud data service: the files of one upload, the
// user's collections, the Atom documents and batch bodies that carry them,
// and the packing of each file into a zip archive.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "vcl/UnicodeString.h"
#include "win/msxml6.h"

extern const char FileBodyEntryTemplate[];
extern const char SorFileEntryTemplate[];
extern const char PdfFileEntryTemplate[];
extern const char TagEntryTemplate[];
extern const char UriDocumentTemplate[];
extern const char SorFileUrlFormat[];
extern const char PdfFileUrlFormat[];

// The current UTC time as "2026-12-17T07:41:05Z".
std::string FormatUtcTimestamp();
// A document of the text with the Atom selection namespaces.
bool LoadAtomDocument(IXMLDOMDocument2** document, const std::string& xml);
// The DOS time and date words of the file's last write, in local time.
bool GetFileDosDateTime(const std::string& path, uint16_t& dosTime, uint16_t& dosDate);

class TFileUploader {
public:
  class TEntry {
  public:
    virtual std::string BuildEntryXml(const std::string& id);
    virtual std::string BuildUriXml(const std::string& id, const std::string& server);
    virtual ~TEntry() = default;

    std::vector<uint8_t> Data;
    std::string FileName;
    std::string Name;  // UTF-8
    std::string CollectionName;
    std::string EntryTemplate;
    std::string EntityUrlFormat;
    std::string UriTemplate;
  };
  class TSorFileEntry : public TEntry {
  public:
    TSorFileEntry();
  };
  class TPdfFileEntry : public TEntry {
  public:
    TPdfFileEntry();
  };
  struct TLumivexCollection {
    std::string Name;  // UTF-8
    std::string Id;
  };

  TFileUploader(const std::string& host, int port);
  TFileUploader(const TFileUploader&) = delete;
  TFileUploader& operator=(const TFileUploader&) = delete;
  ~TFileUploader();

  // Host, and ":" with the port unless it is 443 or 80.
  std::string GetServerAddress() const;
  int GetCollectionCount() const { return static_cast<int>(Collections.size()); }
  // Letter case is ignored in ASCII and Latin-1 letters alike.
  bool CollectionExists(const std::string& name) const;
  bool FindCollectionId(const std::string& name, std::string& id) const;
  void ClearEntries();

  static std::string NewGuid();
  std::string BuildFileBodyEntry(const std::string& entryTemplate, const std::string& data, const std::string& id);
  std::string BuildTagEntry(const std::string& entryTemplate, const std::string& name, const std::string& id);
  std::string BuildCreateTagBatchBody(const std::string& batchId, const std::string& changesetId,
                                      const std::string& name, const std::string& collectionId);
  std::string BuildLinkBatchBody(TEntry* entry, const std::string& batchId, const std::string& changesetId,
                                 const std::string& fileId, const std::string& collectionId);
  // The batch of the file body and the file entry; false with
  // "Zip compression error." when the file cannot be packed.
  bool MakeUploadBody(TEntry* entry, const std::string& batchId, std::string& fileId, std::string& body);
  // Packs the bytes as the one member of a new archive in the program's
  // temporary folder; the place holds its path even on failure.
  bool ZipToTempFile(const uint8_t* bytes, size_t count, const std::string& memberName, std::string& path);
  // The inner status lines of a batch answer: true when there is one and all
  // carry 201 or 202.
  bool ScanBatchAnswer(const std::string& answer);

  std::string Host;
  int Port;
  std::vector<TLumivexCollection> Collections;
  vcl::UnicodeString LastError;
  std::vector<TEntry*> Entries;
  int CurrentIndex = 0;
};

// The body of one batch with one change set holding the operations.
struct TBatchOperation {
  std::string Url;
  std::string ContentType;
  std::string Payload;
};
std::string FormatBatchBody(const std::string& batchId, const std::string& changesetId,
                            const std::vector<TBatchOperation>& operations);
