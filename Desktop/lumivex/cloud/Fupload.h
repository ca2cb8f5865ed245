// The upload client of the cloud data service: the files of one upload, the
// user's collections, the Atom documents and batch bodies that carry them,
// and the packing of each file into a zip archive.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <atomic>
#include <functional>
#include <memory>

#include "Authenticationprovider.h"
#include "vcl/Exception.h"
#include "vcl/TThread.h"
#include "vcl/UnicodeString.h"
#include "win/msxml6.h"
#include "win/wininet.h"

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

// A failed collection list request.
class EWinInetRequest : public vcl::Exception {
public:
  explicit EWinInetRequest(const vcl::UnicodeString& message) : vcl::Exception(message) {}
};

namespace vcl {
class TObject;
}

// The system's text for an error code, with its line end; "" when it has none.
vcl::UnicodeString SystemErrorText(DWORD code);

class TFileUploader {
public:
  using TNotifier = std::function<void()>;
  using TTextEvent = std::function<void(vcl::TObject* Sender, const vcl::UnicodeString& text)>;
  using TFileEvent = std::function<void(vcl::TObject* Sender, int index, const vcl::UnicodeString& text)>;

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

  // Signs in (stored, cached, then asked-for credentials) and reads the
  // collections; false when not signed in.
  bool LoginAndLoadCollections();
  // Takes over the entries and uploads them; 0 when not signed in.
  int StartUpload(const std::vector<TEntry*>& entries);
  int AskCredentials(std::string& userName, std::string& password, bool& remember);

  bool UploadEntries();
  bool DownloadCollections();
  void ParseCollections(const std::string& xml);
  bool UploadFile(TEntry* entry, std::string& fileId);
  bool AddBatchHeaders(HINTERNET request, const std::string& batchId, int length);
  bool CreateCollection(const std::string& name, std::string& id);
  bool AddFileToCollection(TEntry* entry, std::string fileId, std::string collectionId);

  void NotifyFileUploadStarted();
  void NotifyFileUploaded();
  void NotifyUploadFailed();
  void NotifyCollectionsLoaded();
  void NotifyCollectionsFailed();

  TAuthenticationProvider* GetAuthenticationProvider() { return &Provider; }
  std::string GetUserName() const { return Provider.GetUserName(); }
  vcl::UnicodeString GetCollectionName(int index) const;
  std::string GetStatusText(HINTERNET request);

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

  struct TRequest {
    const char* Verb;
    const char* Object;
    std::vector<const char*> AcceptTypes;
    std::vector<std::string> HeaderLines;  // used when AddHeaders is empty
    std::function<bool(HINTERNET)> AddHeaders;
    const std::string* Body = nullptr;
    long ExpectedStatus;
    int Sends;
    std::vector<DWORD> CertificateErrors;
    const char* CertificateText;
    bool HeaderFailureEnds;
    bool UnreadableStatusEndsQuietly;
    bool ReadAnswer;
  };
  enum class TOutcome { Failed, Succeeded, NoAnswer };
  TOutcome SendRequest(const TRequest& request, std::string& answer);

  TNotifier FileUploadedNotifier;
  TNotifier FileStartedNotifier;
  TNotifier UploadFailedNotifier;
  TAuthenticationProvider Provider;
  HINTERNET Internet = nullptr;
  HINTERNET Connection = nullptr;
  std::string Host;
  int Port;
  std::vector<TLumivexCollection> Collections;
  TTextEvent OnLoginFailed;
  TFileEvent OnFileUploadStarted;
  TFileEvent OnFileUploaded;
  TFileEvent OnUploadFailed;
  TTextEvent OnCollectionsLoaded;
  TTextEvent OnCollectionsFailed;
  vcl::UnicodeString LastError;
  std::vector<TEntry*> Entries;
  int CurrentIndex = 0;
  // Set when the uploader goes away: the upload stops before the next file.
  std::atomic<bool> Cancelled{false};

private:
  bool WorkerRunning() const;
  void FinishWorker();
  void StartWorker(std::unique_ptr<vcl::TThread> worker);

  // The one worker; the uploader waits for it rather than letting it free
  // itself, so that it never outlives the uploader.
  std::unique_ptr<vcl::TThread> Worker;
};

class TUploadingThread : public vcl::TThread {
public:
  explicit TUploadingThread(TFileUploader* uploader);
  ~TUploadingThread() override;

protected:
  void Execute() override;

private:
  vcl::UnicodeString ErrorText;
  TFileUploader* Uploader;
};

class TDownloadingThread : public vcl::TThread {
public:
  explicit TDownloadingThread(TFileUploader* uploader);
  ~TDownloadingThread() override;

protected:
  void Execute() override;

private:
  TFileUploader* Uploader;
};

// The body of one batch with one change set holding the operations.
struct TBatchOperation {
  std::string Url;
  std::string ContentType;
  std::string Payload;
};
std::string FormatBatchBody(const std::string& batchId, const std::string& changesetId,
                            const std::vector<TBatchOperation>& operations);
