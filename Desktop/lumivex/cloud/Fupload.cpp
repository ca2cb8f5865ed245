#include "Fupload.h"

#include <minizip/zip.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "Cryptutils.h"
#include "Stringutils.h"
#include "Xmlutils.h"
#include "vcl/AnsiString.h"
#include "win/codepage.h"
#include "win/error.h"
#include "win/formatmsg.h"
#include "win/heap.h"
#include "win/fileapi.h"
#include "win/objbase.h"
#include "win/path.h"
#include "win/timeapi.h"
#include "win/userctl.h"

#define ENTRY_HEAD(type)                                                                                       \
  "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"                                                              \
  "<entry xmlns=\"http://www.w3.org/2005/Atom\" "                                                              \
  "xmlns:d=\"http://schemas.microsoft.com/ado/2007/08/dataservices\" "                                         \
  "xmlns:m=\"http://schemas.microsoft.com/ado/2007/08/dataservices/metadata\">\r\n"                            \
  "  <category term=\"LumivexWeb.Site.DataAccessLayer.Context." type                                           \
  "\" scheme=\"http://schemas.microsoft.com/ado/2007/08/dataservices/scheme\" />\r\n"                          \
  "  <id />\r\n"                                                                                               \
  "  <title />\r\n"
#define ENTRY_AUTHOR_TO_PROPERTIES                                                                             \
  "  <author>\r\n"                                                                                             \
  "\t<name />\r\n"                                                                                             \
  "  </author>\r\n"                                                                                            \
  "  <content type=\"application/xml\">\r\n"                                                                   \
  "\t<m:properties>\r\n"
#define ENTRY_TAIL                                                                                             \
  "\t</m:properties>\r\n"                                                                                      \
  "  </content>\r\n"                                                                                           \
  "</entry>"

const char FileBodyEntryTemplate[] = ENTRY_HEAD("FileBody") "  <updated></updated>\r\n" ENTRY_AUTHOR_TO_PROPERTIES
    "\t  <d:Data m:type=\"Edm.Binary\"></d:Data>\r\n"
    "\t  <d:Id m:type=\"Edm.Guid\"></d:Id>\r\n" ENTRY_TAIL;

const char SorFileEntryTemplate[] = ENTRY_HEAD("SorFile") "  <updated></updated>\r\n" ENTRY_AUTHOR_TO_PROPERTIES
    "\t  <d:Id m:type=\"Edm.Guid\"></d:Id>\r\n"
    "\t  <d:LastModified m:type=\"Edm.DateTime\">0001-01-01T00:00:00</d:LastModified>\r\n"
    "\t  <d:LMax m:type=\"Edm.Double\">0</d:LMax>\r\n"
    "\t  <d:LMin m:type=\"Edm.Double\">0</d:LMin>\r\n"
    "\t  <d:Name></d:Name>\r\n"
    "\t  <d:UiParameters m:null=\"true\" />\r\n" ENTRY_TAIL;

const char PdfFileEntryTemplate[] = ENTRY_HEAD("PdfFile") "  <updated>2013-04-05T08:44:00Z</updated>\r\n"
    ENTRY_AUTHOR_TO_PROPERTIES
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

const char SorFileUrlFormat[] =
    "https://%s/Services/LumivexWebDataService.svc/Files(guid'%s')/LumivexWeb.Site.DataAccessLayer.Context.SorFile";
const char PdfFileUrlFormat[] =
    "https://%s/Services/LumivexWebDataService.svc/Files(guid'%s')/LumivexWeb.Site.DataAccessLayer.Context.PdfFile";

namespace {

const char kAtomNamespaces[] =
    "xmlns:a='http://www.w3.org/2005/Atom' xmlns:d='http://schemas.microsoft.com/ado/2007/08/dataservices' "
    "xmlns:m='http://schemas.microsoft.com/ado/2007/08/dataservices/metadata'";
const char kUriNamespaces[] = "xmlns:a='http://schemas.microsoft.com/ado/2007/08/dataservices/metadata'";
const char kServicePath[] = "/Services/LumivexWebDataService.svc";
const char kZipError[] = "Zip compression error.";

// printf with %s only, into a string that grows as needed: a long server
// name or collection name must not be cut.
std::string FormatText(const char* format, std::initializer_list<std::string> values)
{
  std::string out;
  auto value = values.begin();
  for (const char* at = format; *at; ++at) {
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
  CoInitialize(nullptr);
  IXMLDOMDocument2* document = nullptr;
  std::string xml;
  if (LoadAtomDocument(&document, entryTemplate)) {
    for (const TTarget& target : targets)
      SetNodeTextByPath(document, target.Path, target.Value);
    xml = GetDocumentXml(document);
  }
  if (document)
    document->Release();
  CoUninitialize();
  return xml;
}

char16_t FoldCase(char16_t c)
{
  if ((c >= u'A' && c <= u'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7) || (c >= 0x410 && c <= 0x42F))
    return static_cast<char16_t>(c + 0x20);
  if (c >= 0x400 && c <= 0x40F)
    return static_cast<char16_t>(c + 0x50);
  return c;
}

// Without setlocale: the C library's locale is the process's, so switching
// it here would race other threads and change how numbers print.
bool SameNameIgnoringCase(const std::string& a, const std::string& b)
{
  std::u16string wa = Utf8ToWide(a.data(), static_cast<int>(a.size()));
  std::u16string wb = Utf8ToWide(b.data(), static_cast<int>(b.size()));
  if (wa.size() != wb.size())
    return false;
  for (size_t i = 0; i < wa.size(); ++i)
    if (FoldCase(wa[i]) != FoldCase(wb[i]))
      return false;
  return true;
}

std::filesystem::path HostPathOfAnsi(const std::string& path)
{
  std::u16string wide(path.size() + 1, u'\0');
  int n = MultiByteToWideChar(CP_ACP, 0, path.data(), static_cast<int>(path.size()), wide.data(),
                              static_cast<int>(wide.size()));
  wide.resize(n > 0 ? static_cast<size_t>(n) : 0);
  return win::ToHostPath(wide);
}

std::string SystemErrorText(DWORD code)
{
  char* text = nullptr;
  DWORD n = FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                           nullptr, code, 0, reinterpret_cast<LPSTR>(&text), 0, nullptr);
  std::string result = n && text ? std::string(text, n) : std::string();
  if (text)
    LocalFree(text);
  return result;
}

// The program's folder under the user's temporary folder, readable by the
// user alone: the archive is written over a file made there, and nobody
// else may swap that file in between.
std::string ProgramTempFolder()
{
  char temp[MAX_PATH + 1] = {};
  GetTempPathA(MAX_PATH, temp);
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

std::string FormatUtcTimestamp()
{
  SYSTEMTIME now{};
  GetSystemTime(&now);
  char text[64];
  std::snprintf(text, sizeof text, "%d-%02d-%02dT%02d:%02d:%02dZ", now.wYear, now.wMonth, now.wDay, now.wHour,
                now.wMinute, now.wSecond);
  return text;
}

bool LoadAtomDocument(IXMLDOMDocument2** document, const std::string& xml)
{
  return CreateXmlDocument(document, xml) && SetSelectionNamespaces(*document, kAtomNamespaces);
}

bool GetFileDosDateTime(const std::string& path, uint16_t& dosTime, uint16_t& dosDate)
{
  WIN32_FIND_DATAA found{};
  HANDLE search = FindFirstFileA(path.c_str(), &found);
  if (search == INVALID_HANDLE_VALUE)
    return false;
  FILETIME local{};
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
  std::string body = "--batch_" + batchId + "\r\nContent-Type: multipart/mixed; boundary=changeset_" + changesetId +
                     "\r\n\r\n";
  int number = 1;
  for (const TBatchOperation& operation : operations) {
    body += "--changeset_" + changesetId + "\r\n";
    body += "Content-Type: application/http\r\nContent-Transfer-Encoding: binary\r\n\r\n";
    body += "POST " + operation.Url + " HTTP/1.1\r\n";
    body += "Content-ID: " + std::to_string(number++) + "\r\n";
    body += "Content-Type: " + operation.ContentType + "\r\n";
    body += "DataServiceVersion: 1.0;NetFx\r\nMaxDataServiceVersion: 3.0;NetFx\r\n\r\n";
    body += operation.Payload + "\r\n";
  }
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

TFileUploader::TFileUploader(const std::string& host, int port) : Host(host), Port(port) {}

TFileUploader::~TFileUploader() { ClearEntries(); }

std::string TFileUploader::GetServerAddress() const
{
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
  if (braced.size() != 38)
    return {};
  return WideToString(braced.substr(1, 36).c_str());
}

std::string TFileUploader::BuildFileBodyEntry(const std::string& entryTemplate, const std::string& data,
                                              const std::string& id)
{
  return FillTemplate(entryTemplate, {{u"//a:updated", FormatUtcTimestamp()}, {u"//d:Data", data}, {u"//d:Id", id}});
}

std::string TFileUploader::BuildTagEntry(const std::string& entryTemplate, const std::string& name,
                                         const std::string& id)
{
  return FillTemplate(entryTemplate, {{u"//d:Name", name}, {u"//d:Id", id}, {u"//a:updated", FormatUtcTimestamp()}});
}

std::string TFileUploader::BuildCreateTagBatchBody(const std::string& batchId, const std::string& changesetId,
                                                   const std::string& name, const std::string& collectionId)
{
  std::string url = "https://" + GetServerAddress() + kServicePath + "/Tags";
  return FormatBatchBody(batchId, changesetId,
                         {{url, "application/atom+xml", BuildTagEntry(TagEntryTemplate, name, collectionId)}});
}

std::string TFileUploader::BuildLinkBatchBody(TEntry* entry, const std::string& batchId,
                                              const std::string& changesetId, const std::string& fileId,
                                              const std::string& collectionId)
{
  std::string url = "https://" + GetServerAddress() + kServicePath + "/Tags(guid'" + collectionId + "')/$links/ChildFiles";
  return FormatBatchBody(batchId, changesetId,
                         {{url, "application/xml", entry->BuildUriXml(fileId, GetServerAddress())}});
}

bool TFileUploader::MakeUploadBody(TEntry* entry, const std::string& batchId, std::string& fileId, std::string& body)
{
  std::string path;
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
  std::string changesetId = NewGuid();
  std::string newFileId = NewGuid();
  std::string fileBody = BuildFileBodyEntry(FileBodyEntryTemplate, data, newFileId);
  std::string fileEntry = entry->BuildEntryXml(newFileId);
  std::string server = "https://" + GetServerAddress() + kServicePath;
  body = FormatBatchBody(batchId, changesetId,
                         {{server + "/FileBodies", "application/atom+xml", fileBody},
                          {server + "/Files", "application/atom+xml", fileEntry}});
  fileId = newFileId;
  return true;
}

bool TFileUploader::ZipToTempFile(const uint8_t* bytes, size_t count, const std::string& memberName,
                                  std::string& path)
{
  path.clear();
  std::string folder = ProgramTempFolder();
  char name[MAX_PATH + 1] = {};
  if (GetTempFileNameA(folder.c_str(), "~", 0, name) == 0) {
    DWORD code = GetLastError();
    std::string text = SystemErrorText(code);
    LastError = vcl::AnsiString(text).ToUnicode();
    std::string message = "Could not create temporary zip file in folder\n\"" + folder + "\"" + text + ": " +
                          std::to_string(code) + ".";
    MessageBoxA(nullptr, message.c_str(), nullptr, MB_ICONERROR);
    return false;
  }
  path = name;

  std::string host = HostPathOfAnsi(path).string();
  zipFile archive = zipOpen(host.c_str(), APPEND_STATUS_CREATE);
  if (!archive)
    return false;
  zip_fileinfo info{};
  uint16_t dosTime = 0, dosDate = 0;
  if (GetFileDosDateTime(path, dosTime, dosDate))
    info.dosDate = (static_cast<uLong>(dosDate) << 16) | dosTime;
  // Every step counts: a member that did not open or close, or a directory
  // that was not written, would send a cut archive.
  bool ok = zipOpenNewFileInZip(archive, memberName.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                Z_DEFAULT_COMPRESSION) == ZIP_OK;
  ok = ok && zipWriteInFileInZip(archive, bytes, static_cast<unsigned>(count)) == ZIP_OK;
  ok = zipCloseFileInZip(archive) == ZIP_OK && ok;
  ok = zipClose(archive, nullptr) == ZIP_OK && ok;
  return ok;
}

bool TFileUploader::ScanBatchAnswer(const std::string& answer)
{
  bool result = false;
  size_t start = 0;
  for (size_t end = answer.find("\r\n"); end != std::string::npos; start = end + 2, end = answer.find("\r\n", start)) {
    std::string line = answer.substr(start, end - start);
    if (line.find("HTTP/1.1") == std::string::npos)
      continue;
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
