/*
 * Packs files into zip archives, posts them to an OData service through WinINet and links each to
 * a named collection. StartUpload and LoginAndLoadCollections wait for the previous worker, sign
 * in on the caller's thread and then start a new one. For each entry the upload worker calls
 * UploadFile, CreateCollection and AddFileToCollection in that order; each fills XML templates,
 * wraps them in a batch body and goes through SendRequest. LastError, CurrentIndex and Collections
 * are shared with the notifications, which the worker hands over through Synchronize. The requests
 * carry Provider's session cookie, so signing in has to come first.
 */
#include "Fupload.h"

#include <minizip/zip.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "Cryptutils.h"
#include "Sd_authenticationdialog.h"
#include "Stringutils.h"
#include "Vcl_util/LumivexGlobals.h"
#include "Vcl_util/TStringResource.h"
#include "Xmlutils.h"
#include "standin/path.h"
#include "vcl/AnsiString.h"
#include "vcl/TApplication.h"
#include "win/codepage.h"
#include "win/error.h"
#include "win/fileapi.h"
#include "win/formatmsg.h"
#include "win/heap.h"
#include "win/objbase.h"
#include "win/timeapi.h"
#include "win/userctl.h"

// The type is joined to the text around it by the compiler, so it has to be a string literal. The
// entry is cut into three macros because the updated line between the first two differs from
// template to template.
#define ENTRY_HEAD(type)                                                              \
  "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"                                    \
  "<entry xmlns=\"http://www.w3.org/2005/Atom\" "                                     \
  "xmlns:d=\"http://schemas.microsoft.com/ado/2007/08/dataservices\" "                \
  "xmlns:m=\"http://schemas.microsoft.com/ado/2007/08/dataservices/metadata\">\r\n"   \
  "  <category term=\"LumivexWeb.Site.DataAccessLayer.Context." type                  \
  "\" scheme=\"http://schemas.microsoft.com/ado/2007/08/dataservices/scheme\" />\r\n" \
  "  <id />\r\n"                                                                      \
  "  <title />\r\n"
#define ENTRY_AUTHOR_TO_PROPERTIES           \
  "  <author>\r\n"                           \
  "\t<name />\r\n"                           \
  "  </author>\r\n"                          \
  "  <content type=\"application/xml\">\r\n" \
  "\t<m:properties>\r\n"
#define ENTRY_TAIL        \
  "\t</m:properties>\r\n" \
  "  </content>\r\n"      \
  "</entry>"

const char FileBodyEntryTemplate[] = ENTRY_HEAD("FileBody") "  <updated></updated>\r\n" ENTRY_AUTHOR_TO_PROPERTIES
                                                            "\t  <d:Data m:type=\"Edm.Binary\"></d:Data>\r\n"
                                                            "\t  <d:Id m:type=\"Edm.Guid\"></d:Id>\r\n" ENTRY_TAIL;

// BuildEntryXml sets the name, the id and the updated time; LastModified, LMax, LMin and
// UiParameters go out with the values written here.
const char SorFileEntryTemplate[] =
    ENTRY_HEAD("SorFile") "  <updated></updated>\r\n" ENTRY_AUTHOR_TO_PROPERTIES
                          "\t  <d:Id m:type=\"Edm.Guid\"></d:Id>\r\n"
                          "\t  <d:LastModified m:type=\"Edm.DateTime\">0001-01-01T00:00:00</d:LastModified>\r\n"
                          "\t  <d:LMax m:type=\"Edm.Double\">0</d:LMax>\r\n"
                          "\t  <d:LMin m:type=\"Edm.Double\">0</d:LMin>\r\n"
                          "\t  <d:Name></d:Name>\r\n"
                          "\t  <d:UiParameters m:null=\"true\" />\r\n" ENTRY_TAIL;

const char PdfFileEntryTemplate[] = ENTRY_HEAD(
    "PdfFile") "  <updated>2013-04-05T08:44:00Z</updated>\r\n" ENTRY_AUTHOR_TO_PROPERTIES
               "\t  <d:Id m:type=\"Edm.Guid\"></d:Id>\r\n"
               "\t  <d:LastModified m:type=\"Edm.DateTime\">0001-01-01T00:00:00</d:LastModified>\r\n"
               "\t  <d:Name></d:Name>\r\n"
               "\t  <d:UiParameters m:null=\"true\" />\r\n"
               "\t  <d:UserId m:type=\"Edm.Guid\">00000000-0000-0000-0000-000000000000</d:UserId>\r\n" ENTRY_TAIL;

const char TagEntryTemplate[] = ENTRY_HEAD("Tag") "  <updated></updated>\r\n" ENTRY_AUTHOR_TO_PROPERTIES
                                                  "\t  <d:Id m:type=\"Edm.Guid\"></d:Id>\r\n"
                                                  "\t  <d:Name></d:Name>\r\n" ENTRY_TAIL;

const char UriDocumentTemplate[] =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
    "<uri xmlns=\"http://schemas.microsoft.com/ado/2007/08/dataservices/metadata\"></uri>";

// The first %s takes the server and the second the file's id, in the order BuildUriXml passes
// them.
const char SorFileUrlFormat[] =
    "https://%s/Services/LumivexWebDataService.svc/Files(guid'%s')/LumivexWeb.Site.DataAccessLayer.Context.SorFile";
const char PdfFileUrlFormat[] =
    "https://%s/Services/LumivexWebDataService.svc/Files(guid'%s')/LumivexWeb.Site.DataAccessLayer.Context.PdfFile";

namespace {

// The entries use Atom as their default namespace, without a prefix. XPath has no default
// namespace, so a query for a bare "entry" would find nothing; the prefix a is bound here for that
// reason.
const char kAtomNamespaces[] =
    "xmlns:a='http://www.w3.org/2005/Atom' xmlns:d='http://schemas.microsoft.com/ado/2007/08/dataservices' "
    "xmlns:m='http://schemas.microsoft.com/ado/2007/08/dataservices/metadata'";
// Here a stands for the metadata namespace, not for Atom, so a document must be queried with the
// set that belongs to it.
const char kUriNamespaces[] = "xmlns:a='http://schemas.microsoft.com/ado/2007/08/dataservices/metadata'";
const char kServicePath[] = "/Services/LumivexWebDataService.svc";

// printf with %s only, into a string that grows as needed: a long server
// name or collection name must not be cut.
std::string FormatText(const char* format, std::initializer_list<std::string> values)
{
  std::string out;
  auto value = values.begin();
  for (const char* at = format; *at; ++at) {
    // Inserted values are not scanned again, so a percent sign inside one stays as it is. A %s for
    // which no value is left is copied literally.
    if (at[0] == '%' && at[1] == 's' && value != values.end()) {
      out += *value++;
      ++at;
    } else {
      out += *at;
    }
  }
  return out;
}

bool SetSelectionNamespaces(IXMLDOMDocument2* document, const char* namespaces)
{
  VARIANT value;
  VariantInit(&value);
  value.vt = VT_BSTR;
  // The variant owns this string, and VariantClear frees it; the property name is a separate
  // string and is freed on its own.
  value.bstrVal = StringToBstr(namespaces);
  BSTR name = SysAllocString(u"SelectionNamespaces");
  HRESULT hr = document->setProperty(name, value);
  SysFreeString(name);
  VariantClear(&value);
  return SUCCEEDED(hr);
}

struct TTarget {
  const WCHAR* Path;
  std::string Value;
};

// Loads the template, sets the targets in order (a missing one is passed
// over) and writes the document back; "" when the template does not load.
std::string FillTemplate(const std::string& entryTemplate, const std::vector<TTarget>& targets)
{
  // COM is opened and closed per call, since this runs on whichever thread builds the entry. The
  // document has to be released before CoUninitialize.
  CoInitialize(nullptr);
  IXMLDOMDocument2* document = nullptr;
  std::string xml;
  if (LoadAtomDocument(&document, entryTemplate)) {
    for (const TTarget& target : targets)
      SetNodeTextByPath(document, target.Path, target.Value);
    // Read back even if a target was missing, so the result may still hold the template's own
    // value there.
    xml = GetDocumentXml(document);
  }
  if (document)
    document->Release();
  CoUninitialize();
  return xml;
}

// Without setlocale: the C library's locale is the process's, so switching
// it here would race other threads and change how numbers print.
bool SameNameIgnoringCase(const std::string& a, const std::string& b)
{
  // The names are UTF-8, so they are widened first; comparing bytes without case would miss
  // letters outside ASCII.
  return win::EqualNoCase(Utf8ToWide(a.data(), static_cast<int>(a.size())),
                          Utf8ToWide(b.data(), static_cast<int>(b.size())));
}

std::filesystem::path HostPathOfAnsi(const std::string& path)
{
  return win::ToHostPath(win::MultiByteToWide(CP_ACP, path));
}

// The program's folder under the user's temporary folder, readable by the
// user alone: the archive is written over a file made there, and nobody
// else may swap that file in between.
std::string ProgramTempFolder()
{
  char temp[MAX_PATH + 1] = {};
  GetTempPathA(MAX_PATH, temp);
  // GetTempPathA's result ends in a backslash, so none is added here. CreateDirectoryA makes one
  // level at a time, hence two calls; one that finds its folder already there fails, and that is
  // ignored.
  std::string company = std::string(temp) + "Quendor";
  std::string program = company + "\\Lumivex";
  CreateDirectoryA(company.c_str(), nullptr);
  CreateDirectoryA(program.c_str(), nullptr);
  std::error_code ec;
  std::filesystem::permissions(HostPathOfAnsi(program), std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::replace, ec);
  return program;
}

bool ReadWholeFile(const std::filesystem::path& path, std::string& bytes)
{
  std::ifstream in(path, std::ios::binary);
  if (!in)
    return false;
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

}  // namespace

vcl::UnicodeString SystemErrorText(DWORD code)
{
  char* text = nullptr;
  // With ALLOCATE_BUFFER the function stores a pointer to its own buffer through the address
  // passed, hence the cast and the LocalFree. IGNORE_INSERTS leaves marks such as %1 alone, as no
  // arguments are given. A code without a system text yields an empty string, which SendRequest
  // allows for.
  DWORD n = FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                           nullptr, code, 0, reinterpret_cast<LPSTR>(&text), 0, nullptr);
  std::string result = n && text ? std::string(text, n) : std::string();
  if (text)
    LocalFree(text);
  return vcl::AnsiString(result).ToUnicode();
}

std::string FormatUtcTimestamp()
{
  SYSTEMTIME now{};
  GetSystemTime(&now);
  char text[64];
  // The form is that of Edm.DateTime with a Z for UTC: 5 April 2013, 8:44 gives
  // 2013-04-05T08:44:00Z.
  std::snprintf(text, sizeof text, "%d-%02d-%02dT%02d:%02d:%02dZ", now.wYear, now.wMonth, now.wDay, now.wHour,
                now.wMinute, now.wSecond);
  return text;
}

bool LoadAtomDocument(IXMLDOMDocument2** document, const std::string& xml)
{
  // False can still leave a document behind, when it was created but the namespaces were refused.
  // Callers therefore release any pointer that is not null, whatever the result.
  return CreateXmlDocument(document, xml) && SetSelectionNamespaces(*document, kAtomNamespaces);
}

bool GetFileDosDateTime(const std::string& path, uint16_t& dosTime, uint16_t& dosDate)
{
  WIN32_FIND_DATAA found{};
  HANDLE search = FindFirstFileA(path.c_str(), &found);
  if (search == INVALID_HANDLE_VALUE)
    return false;
  FILETIME local{};
  // Zip members carry local time in DOS form, while the file system gives UTC, so the time is
  // shifted before it is packed. On failure neither output is touched.
  FileTimeToLocalFileTime(&found.ftLastWriteTime, &local);
  WORD date = 0, time = 0;
  FileTimeToDosDateTime(&local, &date, &time);
  dosDate = date;
  dosTime = time;
  FindClose(search);
  return true;
}

std::string FormatBatchBody(const std::string& batchId, const std::string& changesetId,
                            const std::vector<TBatchOperation>& operations)
{
  // An estimate that saves regrowing a body that holds a whole Base64 archive: 256 bytes stand for
  // the fixed lines of each operation. If it is too small the string grows as usual.
  size_t size = 256;
  for (const TBatchOperation& operation : operations)
    size += operation.Url.size() + operation.ContentType.size() + operation.Payload.size() + 256;
  std::string body;
  body.reserve(size);
  // The empty line ends the part's headers. The boundary named here has to match the --changeset_
  // lines below, just as --batch_ has to match the boundary AddBatchHeaders sends.
  body += "--batch_" + batchId + "\r\nContent-Type: multipart/mixed; boundary=changeset_" + changesetId + "\r\n\r\n";
  int number = 1;
  for (const TBatchOperation& operation : operations) {
    body += "--changeset_" + changesetId + "\r\n";
    body += "Content-Type: application/http\r\nContent-Transfer-Encoding: binary\r\n\r\n";
    body += "POST " + operation.Url + " HTTP/1.1\r\n";
    body += "Content-ID: " + std::to_string(number++) + "\r\n";
    body += "Content-Type: " + operation.ContentType + "\r\n";
    body += "DataServiceVersion: 1.0;NetFx\r\nMaxDataServiceVersion: 3.0;NetFx\r\n\r\n";
    // In multipart text the line break before a boundary belongs to the boundary, so it is not
    // part of the payload.
    body += operation.Payload + "\r\n";
  }
  // Two trailing hyphens close a boundary. The changeset lies inside the batch, so it is closed
  // first.
  body += "--changeset_" + changesetId + "--\r\n--batch_" + batchId + "--";
  return body;
}

// Entries

std::string TFileUploader::TEntry::BuildEntryXml(const std::string& id)
{
  return FillTemplate(EntryTemplate, {{u"//d:Name", Name}, {u"//d:Id", id}, {u"//a:updated", FormatUtcTimestamp()}});
}

std::string TFileUploader::TEntry::BuildUriXml(const std::string& id, const std::string& server)
{
  // The link names the file by its full address, so the server text has to carry the port where
  // GetServerAddress adds one.
  std::string url = FormatText(EntityUrlFormat.c_str(), {server, id});
  CoInitialize(nullptr);
  IXMLDOMDocument2* document = nullptr;
  std::string xml;
  if (CreateXmlDocument(&document, UriTemplate) && SetSelectionNamespaces(document, kUriNamespaces)) {
    SetNodeTextByPath(document, u"//a:uri", url);
    xml = GetDocumentXml(document);
  }
  if (document)
    document->Release();
  CoUninitialize();
  return xml;
}

// The kinds of file differ just in these three texts; BuildEntryXml and BuildUriXml of the base do
// the work from them. A new kind has to set all three.
TFileUploader::TSorFileEntry::TSorFileEntry()
{
  EntryTemplate = SorFileEntryTemplate;
  EntityUrlFormat = SorFileUrlFormat;
  UriTemplate = UriDocumentTemplate;
}

TFileUploader::TPdfFileEntry::TPdfFileEntry()
{
  EntryTemplate = PdfFileEntryTemplate;
  EntityUrlFormat = PdfFileUrlFormat;
  UriTemplate = UriDocumentTemplate;
}

// The uploader

TFileUploader::TFileUploader(const std::string& host, int port) : Provider(host, port), Host(host), Port(port)
{
  // Provider calls this when it needs to prompt. The lambda holds this, so the uploader must stay
  // at one address for its whole life.
  Provider.OnCredentialsNeeded = [this](std::string& user, std::string& password, bool& remember) {
    return AskCredentials(user, password, remember);
  };
  Internet = InternetOpenA("Lumivex", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
  if (Internet) {
    // The requests ask for gzip or deflate; what comes so is decoded.
    BOOL decode = TRUE;
    InternetSetOptionA(Internet, INTERNET_OPTION_HTTP_DECODING, &decode, sizeof decode);
    // If this fails Connection is null: the three upload requests then return false, and
    // DownloadCollections returns true without sending.
    Connection = InternetConnectA(Internet, Host.c_str(), static_cast<INTERNET_PORT>(Port), nullptr, nullptr,
                                  INTERNET_SERVICE_HTTP, 0, 0);
  }
}

TFileUploader::~TFileUploader()
{
  // A running worker stops after its current request and is waited for;
  // its notifications reach nobody any more.
  if (Worker) {
    // The handlers go first because waiting for the worker may still serve its hand-overs, and
    // those would reach a caller that is tearing this object down.
    OnFileUploadStarted = nullptr;
    OnFileUploaded = nullptr;
    OnUploadFailed = nullptr;
    OnCollectionsLoaded = nullptr;
    OnCollectionsFailed = nullptr;
    // Not Terminate: a worker that has not begun would then skip its run and
    // leave the session open; it sees Cancelled and only signs out.
    Cancelled = true;
    if (Worker->Started() && !Worker->Finished())
      Worker->WaitFor();
    Worker.reset();
  }
  // The worker reads the entries and sends over Connection, so both outlast it. The connection is
  // closed before the session it was opened from.
  ClearEntries();
  if (Connection)
    InternetCloseHandle(Connection);
  if (Internet)
    InternetCloseHandle(Internet);
}

std::string TFileUploader::GetServerAddress() const
{
  // Ports 443 and 80 are left out; any other is appended, so port 8443 gives "name:8443". This
  // text is for addresses and the prompt, while the connection itself is made from Host and Port.
  if (Port == 443 || Port == 80)
    return Host;
  return Host + ":" + std::to_string(Port);
}

bool TFileUploader::CollectionExists(const std::string& name) const
{
  std::string id;
  return FindCollectionId(name, id);
}

bool TFileUploader::FindCollectionId(const std::string& name, std::string& id) const
{
  // Cleared first, so a name that is not found leaves no earlier id behind. If two collections
  // differ just in case, the first listed wins.
  id.clear();
  for (const TLumivexCollection& collection : Collections) {
    if (SameNameIgnoringCase(collection.Name, name)) {
      id = collection.Id;
      return true;
    }
  }
  return false;
}

void TFileUploader::ClearEntries()
{
  // The uploader owns the entries given to StartUpload. A null one, which UploadEntries reports as
  // failed, does no harm here.
  for (TEntry* entry : Entries)
    delete entry;
  Entries.clear();
}

std::string TFileUploader::NewGuid()
{
  GUID guid{};
  if (FAILED(CoCreateGuid(&guid)))
    return {};
  LPOLESTR text = nullptr;
  if (FAILED(StringFromCLSID(guid, &text)) || !text)
    return {};
  std::u16string braced(text);
  CoTaskMemFree(text);
  // The text has the form {8-4-4-4-12}: 36 characters and two braces. The braces are cut off
  // because the addresses and entries use the bare form; any failure gives an empty string.
  if (braced.size() != 38)
    return {};
  return WideToString(braced.substr(1, 36).c_str());
}

std::string TFileUploader::BuildFileBodyEntry(const std::string& entryTemplate, const std::string& data,
                                              const std::string& id)
{
  // The Base64 text is most of a body: it goes into the written document
  // in place of a marker rather than through the DOM, which would copy it
  // several times over. Base64 needs no escaping, so the text is the same.
  static const char kMarker[] = "@@FileBodyData@@";
  std::string xml =
      FillTemplate(entryTemplate, {{u"//a:updated", FormatUtcTimestamp()}, {u"//d:Data", kMarker}, {u"//d:Id", id}});
  size_t at = xml.find(kMarker);
  // The marker has 16 characters and sizeof counts the closing zero too, hence the minus one. If
  // the template did not load there is no marker, and the empty text is returned.
  if (at != std::string::npos)
    xml.replace(at, sizeof kMarker - 1, data);
  return xml;
}

std::string TFileUploader::BuildTagEntry(const std::string& entryTemplate, const std::string& name,
                                         const std::string& id)
{
  return FillTemplate(entryTemplate, {{u"//d:Name", name}, {u"//d:Id", id}, {u"//a:updated", FormatUtcTimestamp()}});
}

std::string TFileUploader::BuildCreateTagBatchBody(const std::string& batchId, const std::string& changesetId,
                                                   const std::string& name, const std::string& collectionId)
{
  // The new collection's id is made on this side and written into the entry, so CreateCollection
  // knows it without reading the server's answer.
  std::string url = "https://" + GetServerAddress() + kServicePath + "/Tags";
  return FormatBatchBody(batchId, changesetId,
                         {{url, "application/atom+xml", BuildTagEntry(TagEntryTemplate, name, collectionId)}});
}

std::string TFileUploader::BuildLinkBatchBody(TEntry* entry, const std::string& batchId, const std::string& changesetId,
                                              const std::string& fileId, const std::string& collectionId)
{
  // The address names the collection, and the payload is a small uri document naming the file:
  // together they ask for a link between two things that already exist.
  std::string url =
      "https://" + GetServerAddress() + kServicePath + "/Tags(guid'" + collectionId + "')/$links/ChildFiles";
  return FormatBatchBody(batchId, changesetId,
                         {{url, "application/xml", entry->BuildUriXml(fileId, GetServerAddress())}});
}

bool TFileUploader::MakeUploadBody(TEntry* entry, const std::string& batchId, std::string& fileId, std::string& body)
{
  std::string path;
  // The result is kept rather than acted on, because a failed pack can still leave a file whose
  // path is set. An empty path means that no file was made.
  bool packed = ZipToTempFile(entry->Data.data(), entry->Data.size(), entry->Name, path);
  // The archive is read back and removed on every path: nothing of the
  // user's trace stays in the temporary folder.
  std::string archive;
  bool readBack = false;
  if (!path.empty()) {
    std::filesystem::path host = HostPathOfAnsi(path);
    readBack = ReadWholeFile(host, archive);
    std::error_code ec;
    std::filesystem::remove(host, ec);
  }
  if (!packed || !readBack) {
    LastError = u"Zip compression error.";
    return false;
  }
  std::string data = Base64Encode(archive);
  // Swapping with a temporary frees the memory at once, which clear() need not do. Archive, Base64
  // text and body would otherwise all be held together.
  std::string().swap(archive);
  std::string changesetId = NewGuid();
  // One id serves both the file body and the file entry, and that is what ties them together. It
  // goes out through fileId after success, so a failure leaves the caller's value alone.
  std::string newFileId = NewGuid();
  std::string fileBody = BuildFileBodyEntry(FileBodyEntryTemplate, data, newFileId);
  std::string().swap(data);
  std::string fileEntry = entry->BuildEntryXml(newFileId);
  std::string server = "https://" + GetServerAddress() + kServicePath;
  std::vector<TBatchOperation> operations;
  // Both posts share one changeset, which OData carries out as a whole or not at all, so no entry
  // is left without its body.
  operations.push_back({server + "/FileBodies", "application/atom+xml", std::move(fileBody)});
  operations.push_back({server + "/Files", "application/atom+xml", std::move(fileEntry)});
  body = FormatBatchBody(batchId, changesetId, operations);
  fileId = newFileId;
  return true;
}

bool TFileUploader::ZipToTempFile(const uint8_t* bytes, size_t count, const std::string& memberName, std::string& path)
{
  path.clear();
  std::string folder = ProgramTempFolder();
  char name[MAX_PATH + 1] = {};
  // With 0 as the number, Windows picks a free name and creates an empty file under it. From here
  // on there is something to remove, which is why path is set straight after.
  if (GetTempFileNameA(folder.c_str(), "~", 0, name) == 0) {
    // Fetched before any other call can overwrite the thread's last error.
    DWORD code = GetLastError();
    LastError = SystemErrorText(code);
    std::string text = vcl::AnsiString(LastError).str();
    std::string message =
        "Could not create temporary zip file in folder\n\"" + folder + "\"" + text + ": " + std::to_string(code) + ".";
    MessageBoxA(nullptr, message.c_str(), nullptr, MB_ICONERROR);
    return false;
  }
  path = name;

  // Minizip opens files by the host's path, while the Windows-style calls here take the ANSI path.
  std::string host = HostPathOfAnsi(path).string();
  zipFile archive = zipOpen(host.c_str(), APPEND_STATUS_CREATE);
  if (!archive)
    return false;
  zip_fileinfo info{};
  uint16_t dosTime = 0, dosDate = 0;
  // The date fills the upper 16 bits and the time the lower. 5 April 2013 is 0x4285 and 8:44 is
  // 0x4580, giving 0x42854580. The time is that of the temporary file just made, so it marks the
  // packing and not the user's file.
  if (GetFileDosDateTime(path, dosTime, dosDate))
    info.dosDate = (static_cast<uLong>(dosDate) << 16) | dosTime;
  // Every step counts: a member that did not open or close, or a directory
  // that was not written, would send a cut archive.
  bool ok = zipOpenNewFileInZip(archive, memberName.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                Z_DEFAULT_COMPRESSION) == ZIP_OK;
  ok = ok && zipWriteInFileInZip(archive, bytes, static_cast<unsigned>(count)) == ZIP_OK;
  // The call stands before "&& ok" so that it runs even after an earlier failure; the other way
  // round, the archive would stay open and its file could not be tidied up properly.
  ok = zipCloseFileInZip(archive) == ZIP_OK && ok;
  ok = zipClose(archive, nullptr) == ZIP_OK && ok;
  return ok;
}

bool TFileUploader::ScanBatchAnswer(const std::string& answer)
{
  bool result = false;
  size_t start = 0;
  // Goes through the text line by line and picks out the status line of each operation. All of
  // them have to be 201 or 202: the first other one ends the scan with false, even after
  // successes. With no status line at all the result is false and LastError stays as it was.
  for (size_t end = answer.find("\r\n"); end != std::string::npos; start = end + 2, end = answer.find("\r\n", start)) {
    std::string line = answer.substr(start, end - start);
    if (line.find("HTTP/1.1") == std::string::npos)
      continue;
    // The number follows "HTTP/1.1 ", which is nine characters long. From "HTTP/1.1 201 Created"
    // the cut is "201 Created", and atol stops at the space. A shorter line counts as 0 and so as
    // a failure.
    long status = line.size() > 9 ? std::atol(line.substr(9, 12).c_str()) : 0;
    if (status == 201 || status == 202) {
      result = true;
      LastError = u"Uploaded successfully";
    } else {
      LastError = vcl::AnsiString(line).ToUnicode();
      return false;
    }
  }
  return result;
}

// Requests

namespace {

const char kBatchObject[] = "/Services/LumivexWebDataService.svc/$batch";
const char kTagsObject[] = "/Services/LumivexWebDataService.svc/Tags";
// Every failure of the server's certificate ends a request at once: sending
// the body again to a server that could not be verified would hand it the
// session cookie and the user's trace.
const std::vector<DWORD> kCertificateErrors = {ERROR_INTERNET_INVALID_CA, ERROR_INTERNET_SEC_CERT_CN_INVALID,
                                               ERROR_INTERNET_SEC_CERT_DATE_INVALID};

}  // namespace

std::string TFileUploader::GetStatusText(HINTERNET request)
{
  std::string text(2000, '\0');
  DWORD length = static_cast<DWORD>(text.size());
  if (!HttpQueryInfoA(request, HTTP_QUERY_STATUS_TEXT, text.data(), &length, nullptr))
    return "Unknown error";
  // On return the length no longer counts the closing zero, so this trims the 2000 characters to
  // the text itself.
  text.resize(std::min<size_t>(length, text.size()));
  return text;
}

TFileUploader::TOutcome TFileUploader::SendRequest(const TRequest& request, std::string& answer)
{
  answer.clear();
  std::vector<LPCSTR> accept(request.AcceptTypes.begin(), request.AcceptTypes.end());
  // WinINet reads the list up to a null pointer. The pointers are borrowed from the request, which
  // must outlive the call.
  accept.push_back(nullptr);
  HINTERNET handle =
      HttpOpenRequestA(Connection, request.Verb, request.Object, "HTTP/1.1", nullptr, accept.data(),
                       INTERNET_FLAG_SECURE | INTERNET_FLAG_KEEP_CONNECTION | INTERNET_FLAG_NO_COOKIES, 0);
  if (!handle) {
    LastError = SystemErrorText(GetLastError());
    return TOutcome::Failed;
  }
  // Closes the request handle on the failing ways out. LastError has to be set before it is
  // called, since closing may change what GetLastError returns.
  auto fail = [&]() {
    InternetCloseHandle(handle);
    return TOutcome::Failed;
  };

  if (request.AddHeaders) {
    request.AddHeaders(handle);
  } else {
    for (const std::string& line : request.HeaderLines) {
      if (!HttpAddRequestHeadersA(handle, line.c_str(), static_cast<DWORD>(line.size()), HTTP_ADDREQ_FLAG_ADD)) {
        // Without HeaderFailureEnds a refused line just ends the adding, and the request goes out
        // with the lines before it.
        if (request.HeaderFailureEnds) {
          LastError = SystemErrorText(GetLastError());
          return fail();
        }
        break;
      }
    }
  }

  void* body = request.Body ? const_cast<char*>(request.Body->data()) : nullptr;
  DWORD bodyLength = request.Body ? static_cast<DWORD>(request.Body->size()) : 0;
  // Tries the same handle and body up to Sends times. With 3, the first two failures go round
  // again and the third returns; each failure overwrites LastError, so the last one is reported.
  for (int attempt = 1;; ++attempt) {
    if (HttpSendRequestA(handle, nullptr, 0, body, bodyLength))
      break;
    DWORD code = GetLastError();
    LastError = SystemErrorText(code);
    bool certificate = false;
    for (DWORD c : request.CertificateErrors)
      certificate = certificate || c == code;
    // A certificate the system does not trust is never sent to again.
    if (certificate) {
      // The system may have no text for a WinINet code, and the user would then see an empty
      // message.
      if (LastError.IsEmpty())
        LastError = vcl::UnicodeString(request.CertificateText);
      return fail();
    }
    if (attempt >= request.Sends)
      return fail();
  }

  char status[256] = {};
  DWORD statusLength = sizeof status;
  if (!HttpQueryInfoA(handle, HTTP_QUERY_STATUS_CODE, status, &statusLength, nullptr)) {
    InternetCloseHandle(handle);
    return request.UnreadableStatusEndsQuietly ? TOutcome::NoAnswer : TOutcome::Failed;
  }
  // For a batch this is the status of the envelope alone; the results of the single operations
  // stand in the answer's text.
  if (std::atol(status) != request.ExpectedStatus) {
    LastError = vcl::AnsiString(GetStatusText(handle)).ToUnicode();
    return fail();
  }
  if (request.ReadAnswer) {
    char lengthText[256] = {};
    DWORD lengthSize = sizeof lengthText;
    HttpQueryInfoA(handle, HTTP_QUERY_CONTENT_LENGTH, lengthText, &lengthSize, nullptr);
    long piece = std::atol(lengthText);
    if (piece > 0) {
      std::vector<char> buffer(static_cast<size_t>(piece));
      DWORD got = 0;
      // The announced length serves as the piece size, not as the total. Reading goes on until
      // nothing more comes, because a decoded answer can be longer than the length sent with it.
      while (InternetReadFile(handle, buffer.data(), static_cast<DWORD>(buffer.size()), &got) && got > 0)
        answer.append(buffer.data(), got);
    }
  }
  InternetCloseHandle(handle);
  return TOutcome::Succeeded;
}

bool TFileUploader::AddBatchHeaders(HINTERNET request, const std::string& batchId, int length)
{
  const std::string lines[] = {
      "Accept-Encoding: gzip, deflate\r\n",
      "Accept-Charset: UTF-8\r\n",
      "DataServiceVersion: 1.0;NetFx\r\n",
      "MaxDataServiceVersion: 3.0;NetFx\r\n",
      "Content-Type: multipart/mixed; charset=UTF-8; boundary=batch_" + batchId + "\r\n",
      "Content-Length: " + std::to_string(length) + "\r\n",
      "Cookie: " + Provider.MakeCookieHeader() + "\r\n",
  };
  bool added = false;
  for (const std::string& line : lines) {
    // Each line brings its own line end, and adding stops at the first one refused.
    added = HttpAddRequestHeadersA(request, line.c_str(), static_cast<DWORD>(line.size()), HTTP_ADDREQ_FLAG_ADD);
    if (!added)
      break;
  }
  return added;
}

namespace {

// The request keeps a pointer to the body, and its lambda a reference, so the body must outlive
// SendRequest. The batch id is copied.
TFileUploader::TRequest BatchRequest(TFileUploader& uploader, const std::string& batchId, const std::string& body,
                                     bool readAnswer)
{
  // The values are matched to the fields by position, so a field added in between shifts those
  // after it. A batch is expected to answer 202 and is sent up to three times.
  TFileUploader::TRequest request{"POST",
                                  kBatchObject,
                                  {"application/atom+xml", "application/xml"},
                                  {},
                                  {},
                                  &body,
                                  202,
                                  3,
                                  kCertificateErrors,
                                  "Invalid certificate",
                                  false,
                                  false,
                                  readAnswer};
  request.AddHeaders = [&uploader, batchId, &body](HINTERNET handle) {
    return uploader.AddBatchHeaders(handle, batchId, static_cast<int>(body.size()));
  };
  return request;
}

}  // namespace

bool TFileUploader::UploadFile(TEntry* entry, std::string& fileId)
{
  if (!Connection)
    return false;
  // Used twice, in the body's boundaries and in the header that announces them.
  std::string batchId = NewGuid();
  std::string body;
  if (!MakeUploadBody(entry, batchId, fileId, body))
    return false;
  std::string answer;
  if (SendRequest(BatchRequest(*this, batchId, body, true), answer) != TOutcome::Succeeded)
    return false;
  // A 202 says merely that the batch was taken in; whether the file was stored is read from the
  // answer.
  return ScanBatchAnswer(answer);
}

bool TFileUploader::CreateCollection(const std::string& name, std::string& id)
{
  // A name already listed, whatever its case, costs no request and gives the existing id.
  if (FindCollectionId(name, id))
    return true;
  if (!Connection)
    return false;
  std::string batchId = NewGuid();
  std::string changesetId = NewGuid();
  std::string newId = NewGuid();
  std::string body = BuildCreateTagBatchBody(batchId, changesetId, name, newId);
  std::string answer;
  if (SendRequest(BatchRequest(*this, batchId, body, false), answer) != TOutcome::Succeeded)
    return false;
  id = newId;
  // Listed at once, so that the next file of the upload finds it instead of
  // making a second collection of the same name.
  Collections.push_back({name, newId});
  return true;
}

bool TFileUploader::AddFileToCollection(TEntry* entry, std::string fileId, std::string collectionId)
{
  if (!Connection)
    return false;
  std::string batchId = NewGuid();
  std::string changesetId = NewGuid();
  // The entry is needed for its kind: its EntityUrlFormat decides whether the link names a SorFile
  // or a PdfFile.
  std::string body = BuildLinkBatchBody(entry, batchId, changesetId, fileId, collectionId);
  std::string answer;
  return SendRequest(BatchRequest(*this, batchId, body, false), answer) == TOutcome::Succeeded;
}

bool TFileUploader::DownloadCollections()
{
  INTERNET_CONNECTED_INFO state{INTERNET_STATE_CONNECTED, 0};
  // Given without a handle, the setting is WinINet's and not one session's: it marks the machine
  // as connected, so that an offline state does not stop the request.
  InternetSetOptionA(nullptr, INTERNET_OPTION_CONNECTED_STATE, &state, sizeof state);
  std::string cookie = Provider.MakeCookieHeader();
  if (!Connection)
    return true;
  TRequest request{"GET",
                   kTagsObject,
                   {"application/atom+xml"},
                   {"Accept-Encoding: gzip, deflate\r\n", "Cookie: " + cookie + "\r\n"},
                   {},
                   nullptr,
                   200,
                   1,
                   kCertificateErrors,
                   "Invalid certificate.",
                   true,
                   true,
                   true};
  std::string answer;
  TOutcome outcome = SendRequest(request, answer);
  // The exception is how a failure reaches TDownloadingThread::Execute. True covers both a list
  // that was read and an answer with nothing to read; in the second case Collections keeps what it
  // had.
  if (outcome == TOutcome::Failed)
    throw EWinInetRequest(LastError);
  if (outcome == TOutcome::NoAnswer || answer.empty())
    return true;
  // Either quote: a declaration in single quotes is as valid, and missing it
  // would show the user no collections at all.
  size_t at = answer.find("<?xml version=\"1.0\"");
  if (at == std::string::npos)
    at = answer.find("<?xml version='1.0'");
  if (at == std::string::npos)
    return true;
  // Anything in front of the declaration is cut off, since XML allows nothing before it.
  ParseCollections(answer.substr(at));
  return true;
}

void TFileUploader::ParseCollections(const std::string& xml)
{
  // Each answer is the whole list: a second sign-in must not list twice.
  Collections.clear();
  CoInitialize(nullptr);
  IXMLDOMDocument2* document = nullptr;
  if (LoadAtomDocument(&document, xml)) {
    IXMLDOMNodeList* entries = nullptr;
    BSTR query = SysAllocString(u"//a:entry");
    document->selectNodes(query, &entries);
    SysFreeString(query);
    if (entries) {
      long length = 0;
      entries->get_length(&length);
      for (long i = 0; i < length; ++i) {
        IXMLDOMNode* item = nullptr;
        entries->get_item(i, &item);
        if (!item)
          continue;
        TLumivexCollection collection;
        // The leading dot keeps the search inside this entry. A plain //d:Id starts at the
        // document's root and would find the ids of other entries too.
        collection.Id = GetNodeTextByPath(item, u".//d:Id");
        collection.Name = GetNodeTextByPath(item, u".//d:Name");
        item->Release();
        Collections.push_back(collection);
      }
      entries->Release();
    }
  }
  if (document)
    document->Release();
  CoUninitialize();
}

vcl::UnicodeString TFileUploader::GetCollectionName(int index) const
{
  // The cast turns a negative index into a very large number, so one comparison covers both ends:
  // -1 becomes 4294967295.
  if (static_cast<unsigned>(index) >= Collections.size())
    return {};
  const std::string& name = Collections[static_cast<size_t>(index)].Name;
  return vcl::UnicodeString(Utf8ToWide(name.data(), static_cast<int>(name.size())));
}

// The upload

namespace {

void Raise(const TFileUploader::TNotifier& notifier)
{
  // Empty unless an upload thread has set it, and calling an empty std::function throws.
  if (notifier)
    notifier();
}

bool ReadEntryFile(TFileUploader::TEntry* entry)
{
  std::string bytes;
  // Called for entries that came without data; those with data are sent as they are. A file that
  // opens but is empty counts as read and is packed as an empty member.
  std::ifstream in(HostPathOfAnsi(entry->FileName), std::ios::binary);
  if (!in)
    return false;
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  entry->Data.assign(bytes.begin(), bytes.end());
  return true;
}

}  // namespace

bool TFileUploader::UploadEntries()
{
  // Becomes true with the first file that gets through all three steps. A failed file is reported
  // and the next one is tried, so true does not mean that all were sent.
  bool result = false;
  // Signed out on every way out, an exception's included.
  struct TLogoutAtEnd {
    TAuthenticationProvider& Provider;
    ~TLogoutAtEnd() { Provider.Logout(); }
  } logout{Provider};
  for (size_t i = 0; i < Entries.size(); ++i) {
    TEntry* entry = Entries[i];
    // Set before any notification, because the Notify methods pass it on to tell the screen which
    // file is meant.
    CurrentIndex = static_cast<int>(i);
    // Looked at between files: one already begun runs through its requests to the end. The
    // sign-out still follows.
    if (Cancelled)
      break;
    if (!entry) {
      Raise(UploadFailedNotifier);
      continue;
    }
    if (entry->Data.empty() && !ReadEntryFile(entry)) {
      // Said as it is: this is no fault of the network or the server.
      LastError = u"The file " + vcl::AnsiString(entry->FileName).ToUnicode() + u" cannot be read.";
      Raise(UploadFailedNotifier);
      continue;
    }
    Raise(FileStartedNotifier);
    std::string fileId, collectionId;
    // The order matters: the link needs the file id from the first step and the collection id from
    // the second. The first failure skips the rest and leaves its reason in LastError for the
    // notification.
    if (!UploadFile(entry, fileId) || !CreateCollection(entry->CollectionName, collectionId) ||
        !AddFileToCollection(entry, fileId, collectionId)) {
      CurrentIndex = static_cast<int>(i);
      Raise(UploadFailedNotifier);
      continue;
    }
    result = true;
    CurrentIndex = static_cast<int>(i);
    LastError = vcl::UnicodeString();
    Raise(FileUploadedNotifier);
  }
  return result;
}

void TFileUploader::NotifyFileUploadStarted()
{
  // Runs through Synchronize while the worker waits, so CurrentIndex cannot move on during the
  // handler. The same holds for the other Notify methods called that way.
  if (OnFileUploadStarted)
    OnFileUploadStarted(nullptr, CurrentIndex, vcl::UnicodeString());
}

void TFileUploader::NotifyFileUploaded()
{
  if (OnFileUploaded)
    OnFileUploaded(nullptr, CurrentIndex, vcl::UnicodeString());
}

void TFileUploader::NotifyUploadFailed()
{
  if (OnUploadFailed)
    OnUploadFailed(nullptr, CurrentIndex, LastError);
}

void TFileUploader::NotifyCollectionsLoaded()
{
  if (OnCollectionsLoaded)
    OnCollectionsLoaded(nullptr, LastError);
}

void TFileUploader::NotifyCollectionsFailed()
{
  if (OnCollectionsFailed)
    OnCollectionsFailed(nullptr, LastError);
}

// Workers

TUploadingThread::TUploadingThread(TFileUploader* uploader) : vcl::TThread(true), Uploader(uploader)
{
  // UploadEntries calls these without knowing about threads; Synchronize does the crossing. The
  // thread is created suspended, so all three are in place before Execute begins.
  Uploader->FileUploadedNotifier = [this] { Synchronize([this] { Uploader->NotifyFileUploaded(); }); };
  Uploader->FileStartedNotifier = [this] { Synchronize([this] { Uploader->NotifyFileUploadStarted(); }); };
  Uploader->UploadFailedNotifier = [this] { Synchronize([this] { Uploader->NotifyUploadFailed(); }); };
}

TUploadingThread::~TUploadingThread()
{
  // Waits before clearing, since Execute calls the notifiers and they hold this thread's pointer.
  // Left set, they would point to a destroyed object.
  Terminate();
  if (Started() && !Finished())
    WaitFor();
  Uploader->FileUploadedNotifier = nullptr;
  Uploader->FileStartedNotifier = nullptr;
  Uploader->UploadFailedNotifier = nullptr;
}

void TUploadingThread::Execute()
{
  try {
    // The result is not needed here, as each file has reported for itself. An exception ends the
    // whole upload, so the files after that one are not tried; the sign-out has already happened
    // when the handlers below run.
    Uploader->UploadEntries();
    return;
  } catch (const vcl::Exception& e) {
    ErrorText = e.Message;
  } catch (...) {
    ErrorText = u"Unknown error during data uploading.";
  }
  // Set before the hand-over, because NotifyUploadFailed passes LastError on.
  Uploader->LastError = ErrorText;
  Synchronize([this] { Uploader->NotifyUploadFailed(); });
}

TDownloadingThread::TDownloadingThread(TFileUploader* uploader) : vcl::TThread(true), Uploader(uploader) {}

TDownloadingThread::~TDownloadingThread()
{
  // The object must not go while Execute still uses it, so a running thread is waited for.
  Terminate();
  if (Started() && !Finished())
    WaitFor();
}

void TDownloadingThread::Execute()
{
  try {
    if (Uploader->DownloadCollections())
      Synchronize([this] { Uploader->NotifyCollectionsLoaded(); });
  } catch (...) {
    // No text is copied here: DownloadCollections throws with LastError already set, and the
    // notification passes that on.
    Synchronize([this] { Uploader->NotifyCollectionsFailed(); });
  }
}

bool TFileUploader::WorkerRunning() const { return Worker && Worker->Started() && !Worker->Finished(); }

void TFileUploader::StartWorker(std::unique_ptr<vcl::TThread> worker)
{
  // FinishWorker has to come before the new thread is even constructed. An old TUploadingThread
  // destroyed here would clear the notifiers the new one has just set.
  Worker = std::move(worker);
  Worker->Start();
}

void TFileUploader::FinishWorker()
{
  // One worker at once: both would write LastError and the lists. The one
  // before may still be on its way out after its last hand-over (the
  // screen already shows its result), so it is waited for, its hand-overs
  // served meanwhile; refusing would drop the user's request unseen.
  if (WorkerRunning())
    Worker->WaitFor();
  Worker.reset();
}

int TFileUploader::StartUpload(const std::vector<TEntry*>& entries)
{
  // First of all, since the old worker may still be reading the entries that ClearEntries deletes.
  FinishWorker();
  ClearEntries();
  // The pointers belong to the uploader from here on, even if signing in fails below; the caller
  // must not delete them.
  Entries = entries;
  CurrentIndex = 0;
  // Done on the caller's thread, as it may open the prompt. A cancelled prompt (2) is reported
  // through OnLoginFailed just like a refusal (0).
  if (Provider.LoginWithStoredCredentials(true) != 1) {
    if (OnLoginFailed)
      OnLoginFailed(nullptr, vcl::AnsiString(Provider.GetLastError()).ToUnicode());
    return 0;
  }
  StartWorker(std::make_unique<TUploadingThread>(this));
  return 1;
}

bool TFileUploader::LoginAndLoadCollections()
{
  FinishWorker();
  int result = Provider.LoginWithStoredCredentials(true);
  if (result == 1) {
    StartWorker(std::make_unique<TDownloadingThread>(this));
    return true;
  }
  // Unlike StartUpload, this stays silent when the user cancelled the prompt (2) and reports just
  // a failed sign-in.
  if (result == 0 && OnLoginFailed)
    OnLoginFailed(nullptr, vcl::AnsiString(Provider.GetLastError()).ToUnicode());
  return false;
}

int TFileUploader::AskCredentials(std::string& userName, std::string& password, bool& remember)
{
  TAuthenticationDialog dialog(vcl::Application);
  // The string table may not be loaded yet; the dialog then gets an empty purpose.
  dialog.SetPurpose(StringResource ? vcl::AnsiString(StringResource->GetString(60106)).str() : std::string());
  dialog.SetServerAddress("https://" + GetServerAddress());
  // The result goes back to Provider unchanged, which takes 1 as confirmed and anything else as
  // cancelled.
  return dialog.Execute(userName, password, remember);
}
