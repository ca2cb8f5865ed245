// Service records, device and service inquiry, and the address texts of
// the Bluetooth address family (and of AF_INET).
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "net/bluetooth_world.h"
#include "socket_table.h"
#include "standin/text.h"
#include "win/bluetooth.h"
#include "win/codepage.h"
#include "win/error.h"
#include "win/handle.h"
#include "win/winsock.h"

namespace net {

namespace {

// Texts of the A calls are in the ANSI code page, of the W calls UTF-16;
// the stand-in keeps UTF-8.
std::string TextOf(const char* text)
{
  // A null pointer gives an empty string, so callers pass optional query set fields straight in.
  // ANSI text goes through UTF-16 because the code page conversion yields UTF-16 first.
  return text ? win::Utf16ToUtf8(win::MultiByteToWide(CP_ACP, text)) : std::string();
}
std::string TextOf(const char16_t* text) { return text ? win::Utf16ToUtf8(text) : std::string(); }
// Pack calls this with the character type of the query set it fills, and the two specialisations
// below cover the ANSI and UTF-16 forms.
template <class Char>
std::basic_string<Char> OutText(const std::string& utf8);
template <>
std::string OutText<char>(const std::string& utf8)
{
  return win::WideToMultiByte(CP_ACP, win::Utf8ToUtf16(utf8));
}
template <>
std::u16string OutText<char16_t>(const std::string& utf8)
{
  return win::Utf8ToUtf16(utf8);
}

// One answer of an inquiry, kept in UTF-8 until Pack converts it for the caller. LookupBegin fills
// it in two ways: a device sets just its name and the two addresses, while a service also sets
// comment, class and blob.
struct Result {
  std::string name;
  std::string comment;
  // Tells Pack whether serviceClass was filled in; a zero GUID alone could not say that. It stays
  // false for devices.
  bool hasClass = false;
  GUID serviceClass{};
  SOCKADDR_BTH local{};
  // The device that was found. The port is 0 for a device and the record's channel for a service.
  SOCKADDR_BTH remote{};
  // Kept apart from the blob's size, so a service with an empty record still returns a BLOB, with
  // cbSize 0.
  bool hasBlob = false;
  std::vector<uint8_t> blob;
};

// The state behind a lookup handle. LookupBegin collects the whole answer here, LookupNext hands
// it out one result per call, and WSALookupServiceEnd frees the handle. Records added or removed
// after the begin call therefore don't change a running lookup.
class Lookup : public win::detail::KernelObject {
public:
  std::vector<Result> results;
  // Index of the result to hand out next; it equals results.size() once the lookup is exhausted.
  size_t next = 0;
  // The flags given at the start. LookupNext ORs them with its own, so a LUP_RETURN flag given in
  // either call counts.
  DWORD flags = 0;
  bool ansi = false;
};

// Zero-initialises the structure first, so fields not named here are zero when the structure is
// copied to a caller.
SOCKADDR_BTH BluetoothAddress(uint64_t address, uint32_t channel)
{
  SOCKADDR_BTH out{};
  out.addressFamily = AF_BTH;
  out.btAddr = address;
  out.port = channel;
  return out;
}

// Rounds up to the next multiple of 8, so the structures placed at the offsets are aligned for
// their pointers: 13 becomes 20 & ~7 = 16, and 16 stays 16.
size_t Align(size_t n) { return (n + 7) & ~static_cast<size_t>(7); }

// Lays a result out in the caller's buffer: the query set, then its texts,
// class, address record, addresses and blob.
template <class QuerySet, class Char>
int Pack(const Result& r, DWORD flags, LPDWORD length, QuerySet* out)
{
  // The texts are converted before any size is computed, because their length depends on the
  // character type. "Chat" with its terminator takes 5 bytes as char, padded to 8, and 10 bytes as
  // char16_t, padded to 16.
  const std::basic_string<Char> name = OutText<Char>(r.name);
  const std::basic_string<Char> comment = OutText<Char>(r.comment);
  const bool withName = (flags & LUP_RETURN_NAME) != 0;
  // An empty comment is left out and its pointer stays null, whereas a requested name is packed
  // even when empty.
  const bool withComment = (flags & LUP_RETURN_COMMENT) != 0 && !r.comment.empty();
  const bool withClass = (flags & LUP_RETURN_TYPE) != 0 && r.hasClass;
  const bool withAddress = (flags & LUP_RETURN_ADDR) != 0;
  const bool withBlob = (flags & LUP_RETURN_BLOB) != 0 && r.hasBlob;

  // First pass: each wanted part records its offset and then moves size past itself. The writes
  // further down use the same conditions and offsets, so a new part has to be added in both
  // passes.
  size_t size = Align(sizeof(QuerySet));
  const size_t nameAt = size;
  if (withName)
    size = Align(size + (name.size() + 1) * sizeof(Char));
  const size_t commentAt = size;
  if (withComment)
    size = Align(size + (comment.size() + 1) * sizeof(Char));
  const size_t classAt = size;
  if (withClass)
    size = Align(size + sizeof(GUID));
  const size_t csAt = size;
  // Room for the address record and, right behind it, the local and the remote address, each
  // padded to 8 bytes.
  if (withAddress)
    size = Align(size + sizeof(CSADDR_INFO) + 2 * Align(sizeof(SOCKADDR_BTH)));
  const size_t blobAt = size;
  if (withBlob)
    size = Align(size + sizeof(BLOB) + r.blob.size());

  if (length == nullptr)
    return Fail(WSAEFAULT);
  // Nothing is written to the query set until the whole result fits. The caller gets the size in
  // bytes through length and can call again with a larger buffer.
  if (out == nullptr || *length < size) {
    *length = static_cast<DWORD>(size);
    return Fail(WSAEFAULT);
  }
  auto* base = reinterpret_cast<uint8_t*>(out);
  // Clears the used part of the buffer, so the pointers of parts that were not asked for or are
  // not present read as null.
  std::memset(base, 0, size);
  out->dwSize = sizeof(QuerySet);
  out->dwNameSpace = NS_BTH;
  if (withName) {
    auto* text = reinterpret_cast<Char*>(base + nameAt);
    // The extra character copies the terminator that c_str() supplies.
    std::memcpy(text, name.c_str(), (name.size() + 1) * sizeof(Char));
    out->lpszServiceInstanceName = text;
  }
  if (withComment) {
    auto* text = reinterpret_cast<Char*>(base + commentAt);
    std::memcpy(text, comment.c_str(), (comment.size() + 1) * sizeof(Char));
    out->lpszComment = text;
  }
  if (withClass) {
    auto* guid = reinterpret_cast<GUID*>(base + classAt);
    *guid = r.serviceClass;
    out->lpServiceClassId = guid;
  }
  if (withAddress) {
    auto* info = reinterpret_cast<CSADDR_INFO*>(base + csAt);
    auto* local = base + csAt + sizeof(CSADDR_INFO);
    auto* remote = local + Align(sizeof(SOCKADDR_BTH));
    // The addresses are copied into the caller's buffer, because the pointers set below must stay
    // valid after the Lookup is freed.
    std::memcpy(local, &r.local, sizeof(SOCKADDR_BTH));
    std::memcpy(remote, &r.remote, sizeof(SOCKADDR_BTH));
    info->LocalAddr.lpSockaddr = reinterpret_cast<LPSOCKADDR>(local);
    info->LocalAddr.iSockaddrLength = sizeof(SOCKADDR_BTH);
    info->RemoteAddr.lpSockaddr = reinterpret_cast<LPSOCKADDR>(remote);
    info->RemoteAddr.iSockaddrLength = sizeof(SOCKADDR_BTH);
    info->iSocketType = SOCK_STREAM;
    info->iProtocol = BTHPROTO_RFCOMM;
    out->dwNumberOfCsAddrs = 1;
    out->lpcsaBuffer = info;
  }
  if (withBlob) {
    auto* blob = reinterpret_cast<BLOB*>(base + blobAt);
    blob->cbSize = static_cast<ULONG>(r.blob.size());
    // The data follows directly behind its BLOB header, in the space added to size above.
    blob->pBlobData = base + blobAt + sizeof(BLOB);
    if (!r.blob.empty())
      std::memcpy(blob->pBlobData, r.blob.data(), r.blob.size());
    out->lpBlob = blob;
  }
  return 0;
}

// Registers or removes a service for both the ANSI and the wide call; TextOf is overloaded on the
// pointer type, so one template serves both. The checks run from Winsock's state to the arguments
// to the radio, and the first that fails decides the error.
template <class QuerySet>
INT SetService(QuerySet* info, WSAESETSERVICEOP operation)
{
  if (!WinsockStarted())
    return Fail(WSANOTINITIALISED);
  if (info == nullptr || info->dwSize < WSAQUERYSET_MIN_SIZE)
    return Fail(WSAEFAULT);
  if (info->dwNameSpace != NS_BTH)
    return Fail(WSAEINVAL);
  if (!bt::ReadDeviceTable().local)
    return Fail(WSAENETDOWN);
  // The blob is optional. It counts only when it covers the fields in front of pRecord, so those
  // can be read; a shorter one is treated as if none had been given.
  BTHNS_SETBLOB* setBlob = nullptr;
  if (info->lpBlob != nullptr && info->lpBlob->pBlobData != nullptr &&
      info->lpBlob->cbSize >= offsetof(BTHNS_SETBLOB, pRecord))
    setBlob = reinterpret_cast<BTHNS_SETBLOB*>(info->lpBlob->pBlobData);
  const std::string name = TextOf(info->lpszServiceInstanceName);

  if (operation == RNRSERVICE_REGISTER) {
    // The class is required to register but not to remove, where it merely narrows the match.
    if (info->lpServiceClassId == nullptr)
      return Fail(WSAEINVAL);
    bt::ServiceRecord record;
    record.serviceClass = *info->lpServiceClassId;
    record.name = name;
    record.comment = TextOf(info->lpszComment);
    if (info->dwNumberOfCsAddrs > 0 && info->lpcsaBuffer != nullptr) {
      const SOCKET_ADDRESS& address = info->lpcsaBuffer[0].LocalAddr;
      if (address.lpSockaddr != nullptr && address.iSockaddrLength >= static_cast<INT>(sizeof(SOCKADDR_BTH))) {
        // Copied out rather than read through a cast, since the caller's pointer need not be
        // aligned for SOCKADDR_BTH.
        SOCKADDR_BTH bound;
        std::memcpy(&bound, address.lpSockaddr, sizeof bound);
        // The RFCOMM channel travels in the port field. Without a usable local address the record
        // keeps its initial channel.
        record.channel = bound.port;
      }
    }
    if (setBlob != nullptr) {
      // The record must lie inside the blob.
      if (offsetof(BTHNS_SETBLOB, pRecord) + static_cast<size_t>(setBlob->ulRecordLength) > info->lpBlob->cbSize)
        return Fail(WSAEINVAL);
      record.record.assign(setBlob->pRecord, setBlob->pRecord + setBlob->ulRecordLength);
    }
    const uint32_t handle = bt::AddService(std::move(record));
    // A handle of 0 is how AddService reports that the record could not be written.
    if (handle == 0)
      return Fail(WSAENOBUFS);
    // The handle goes back through the caller's own pointer, and a later delete can pass it in
    // through the same field.
    if (setBlob != nullptr && setBlob->pRecordHandle != nullptr)
      *setBlob->pRecordHandle = handle;
    return 0;
  }
  if (operation == RNRSERVICE_DELETE || operation == RNRSERVICE_DEREGISTER) {
    // With handle 0, RemoveServices matches by name and class instead.
    const uint32_t handle = setBlob != nullptr && setBlob->pRecordHandle != nullptr ? *setBlob->pRecordHandle : 0;
    if (!bt::RemoveServices(handle, name, info->lpServiceClassId))
      return Fail(WSASERVICE_NOT_FOUND);
    return 0;
  }
  return Fail(WSAEINVAL);
}

// Starts a lookup and gathers all its results at once. LUP_CONTAINERS selects the device inquiry;
// without it the services of one device are listed. An inquiry that matches nothing still
// succeeds, and the first LookupNext then reports WSA_E_NO_MORE.
template <class QuerySet>
INT LookupBegin(QuerySet* restrictions, DWORD flags, LPHANDLE lookup, bool ansi)
{
  if (!WinsockStarted())
    return Fail(WSANOTINITIALISED);
  if (restrictions == nullptr || lookup == nullptr || restrictions->dwSize < WSAQUERYSET_MIN_SIZE)
    return Fail(WSAEFAULT);
  if (restrictions->dwNameSpace != NS_BTH)
    return Fail(WSAEINVAL);
  const bt::DeviceTable table = bt::ReadDeviceTable();
  if (!table.local)
    return Fail(WSASERVICE_NOT_FOUND);
  auto object = std::make_shared<Lookup>();
  object->flags = flags;
  object->ansi = ansi;
  // The local radio becomes the local address of each result, with no channel.
  const SOCKADDR_BTH radio = BluetoothAddress(table.local->address, 0);
  if (flags & LUP_CONTAINERS) {
    for (const bt::Device& device : table.devices) {
      Result r;
      r.name = device.name;
      r.local = radio;
      r.remote = BluetoothAddress(device.address, 0);
      object->results.push_back(std::move(r));
    }
  } else {
    // Without a context the services of the local radio are listed. A context names another device
    // by its address text, with or without parentheses.
    uint64_t address = table.local->address;
    const std::string context = TextOf(restrictions->lpszContext);
    if (!context.empty() && !bt::ParseAddress(context, address))
      return Fail(WSAEINVAL);
    const std::filesystem::path folder = bt::FolderOf(table, address);
    // The folder is empty both for a device that isn't in the table and for one listed without a
    // folder.
    if (folder.empty())
      return Fail(WSASERVICE_NOT_FOUND);
    for (const bt::ServiceRecord& record : bt::ReadServices(folder)) {
      // Without a class in the restrictions, all services of the device are returned.
      if (restrictions->lpServiceClassId != nullptr &&
          !bt::SameGuid(record.serviceClass, *restrictions->lpServiceClassId))
        continue;
      Result r;
      r.name = record.name;
      r.comment = record.comment;
      r.hasClass = true;
      r.serviceClass = record.serviceClass;
      r.local = radio;
      r.remote = BluetoothAddress(address, record.channel);
      r.hasBlob = true;
      r.blob = record.record;
      object->results.push_back(std::move(r));
    }
  }
  *lookup = win::detail::AllocHandle(std::move(object));
  return 0;
}

// Hands out the current result. Char has to match QuerySet, because it decides how Pack writes the
// texts.
template <class QuerySet, class Char>
INT LookupNext(HANDLE handle, DWORD flags, LPDWORD length, QuerySet* results)
{
  if (!WinsockStarted())
    return Fail(WSANOTINITIALISED);
  auto object = win::detail::LookupHandleAs<Lookup>(handle);
  if (!object)
    return Fail(WSA_INVALID_HANDLE);
  if (object->next >= object->results.size())
    return Fail(WSA_E_NO_MORE);
  if (Pack<QuerySet, Char>(object->results[object->next], flags | object->flags, length, results) != 0)
    return SOCKET_ERROR;
  // Advances only after a successful Pack, so a call that failed on a short buffer gets the same
  // result when repeated.
  ++object->next;
  return 0;
}

// Formats an address as text for both character types. The text is ASCII, so widening each char is
// enough of a conversion. Lengths count characters with the terminator: "(00:11:22:33:44:55):5"
// has 21 characters and needs 22.
template <class Char>
INT AddressToString(LPSOCKADDR address, DWORD addressLength, Char* out, LPDWORD outLength)
{
  if (!WinsockStarted())
    return Fail(WSANOTINITIALISED);
  if (address == nullptr || outLength == nullptr)
    return Fail(WSAEFAULT);
  std::string text;
  if (address->sa_family == AF_BTH) {
    if (addressLength < sizeof(SOCKADDR_BTH))
      return Fail(WSAEFAULT);
    SOCKADDR_BTH bth;
    std::memcpy(&bth, address, sizeof bth);
    text = "(" + bt::FormatAddress(bth.btAddr) + ")";
    // A zero port is left out, and StringToAddress reads a missing port back as 0.
    if (bth.port != 0)
      text += ":" + std::to_string(bth.port);
  } else if (address->sa_family == AF_INET) {
    if (addressLength < sizeof(sockaddr_in))
      return Fail(WSAEFAULT);
    sockaddr_in in;
    std::memcpy(&in, address, sizeof in);
    // In host order the first part is the top byte: 0xC0A80114 gives 192.168.1.20.
    const uint32_t a = ntohl(in.sin_addr.s_addr);
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%u.%u.%u.%u", a >> 24, (a >> 16) & 0xff, (a >> 8) & 0xff, a & 0xff);
    text = buffer;
    if (in.sin_port != 0)
      text += ":" + std::to_string(ntohs(in.sin_port));
  } else {
    return Fail(WSAEINVAL);
  }
  const DWORD needed = static_cast<DWORD>(text.size() + 1);
  if (out == nullptr || *outLength < needed) {
    *outLength = needed;
    return Fail(WSAEFAULT);
  }
  for (size_t i = 0; i < text.size(); ++i)
    out[i] = static_cast<Char>(text[i]);
  out[text.size()] = 0;
  *outLength = needed;
  return 0;
}

// Reads an unsigned decimal number without sign or blanks, up to and including max. value is
// written only on success, so callers keep their default otherwise.
bool ParseNumber(std::string_view text, uint32_t& value, uint32_t max)
{
  // Ten digits are enough for any uint32_t, and at most 9999999999 can't overflow the 64-bit sum
  // below.
  if (text.empty() || text.size() > 10)
    return false;
  uint64_t v = 0;
  for (char c : text) {
    if (c < '0' || c > '9')
      return false;
    v = v * 10 + static_cast<uint64_t>(c - '0');
  }
  if (v > max)
    return false;
  value = static_cast<uint32_t>(v);
  return true;
}

// The reverse of AddressToString for AF_BTH and AF_INET. If the buffer is too small, length
// receives the needed size in bytes; the address itself is written only after the whole text has
// parsed.
INT StringToAddress(const std::string& text, INT family, LPSOCKADDR address, LPINT length)
{
  if (!WinsockStarted())
    return Fail(WSANOTINITIALISED);
  if (address == nullptr || length == nullptr)
    return Fail(WSAEFAULT);
  std::string_view rest(text);
  if (family == AF_BTH) {
    if (*length < static_cast<INT>(sizeof(SOCKADDR_BTH))) {
      *length = sizeof(SOCKADDR_BTH);
      return Fail(WSAEFAULT);
    }
    uint32_t channel = 0;
    std::string_view part = rest;
    const bool parenthesised = !rest.empty() && rest.front() == '(';
    if (parenthesised) {
      const size_t close = rest.find(')');
      if (close == std::string_view::npos)
        return Fail(WSAEINVAL);
      // Both parentheses stay in the part, since bt::ParseAddress strips them as a pair.
      part = rest.substr(0, close + 1);
      rest.remove_prefix(close + 1);
    } else {
      // The address contains colons itself, so it is cut by its fixed length of 17 and not at a
      // colon: "00:11:22:33:44:55:7" leaves ":7", channel 7. A shorter text is taken whole and
      // then refused by bt::ParseAddress.
      part = rest.substr(0, 17);
      rest.remove_prefix(part.size());
    }
    // Whatever is left must be a colon and a channel, so trailing characters make the text
    // invalid.
    if (!rest.empty() && (rest.front() != ':' || !ParseNumber(rest.substr(1), channel, BT_PORT_MAX)))
      return Fail(WSAEINVAL);
    uint64_t value = 0;
    if (!bt::ParseAddress(part, value))
      return Fail(WSAEINVAL);
    SOCKADDR_BTH out = BluetoothAddress(value, channel);
    std::memcpy(address, &out, sizeof out);
    *length = sizeof out;
    return 0;
  }
  if (family == AF_INET) {
    if (*length < static_cast<INT>(sizeof(sockaddr_in))) {
      *length = sizeof(sockaddr_in);
      return Fail(WSAEFAULT);
    }
    uint32_t parts[4] = {};
    uint32_t port = 0;
    for (int i = 0; i < 4; ++i) {
      // The first three parts end at a dot, the last at a colon or at the end of the text.
      const size_t end = rest.find_first_of(i < 3 ? "." : ":");
      const std::string_view piece = rest.substr(0, end);
      if (!ParseNumber(piece, parts[i], 255))
        return Fail(WSAEINVAL);
      rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + (i < 3 ? 1 : 0));
      if (i < 3 && end == std::string_view::npos)
        return Fail(WSAEINVAL);
    }
    if (!rest.empty() && (rest.front() != ':' || !ParseNumber(rest.substr(1), port, 65535)))
      return Fail(WSAEINVAL);
    sockaddr_in out{};
    out.sin_family = AF_INET;
    out.sin_port = htons(static_cast<uint16_t>(port));
    out.sin_addr.s_addr = htonl(parts[0] << 24 | parts[1] << 16 | parts[2] << 8 | parts[3]);
    std::memcpy(address, &out, sizeof out);
    *length = sizeof out;
    return 0;
  }
  return Fail(WSAEINVAL);
}

}  // namespace

}  // namespace net

using namespace net;

extern "C" INT WINAPI WSASetServiceW(LPWSAQUERYSETW lpqsRegInfo, WSAESETSERVICEOP essoperation, DWORD)
{
  return SetService(lpqsRegInfo, essoperation);
}

extern "C" INT WINAPI WSASetServiceA(LPWSAQUERYSETA lpqsRegInfo, WSAESETSERVICEOP essoperation, DWORD)
{
  return SetService(lpqsRegInfo, essoperation);
}

extern "C" INT WINAPI WSALookupServiceBeginA(LPWSAQUERYSETA lpqsRestrictions, DWORD dwControlFlags, LPHANDLE lphLookup)
{
  return LookupBegin(lpqsRestrictions, dwControlFlags, lphLookup, true);
}

extern "C" INT WINAPI WSALookupServiceBeginW(LPWSAQUERYSETW lpqsRestrictions, DWORD dwControlFlags, LPHANDLE lphLookup)
{
  return LookupBegin(lpqsRestrictions, dwControlFlags, lphLookup, false);
}

extern "C" INT WINAPI WSALookupServiceNextA(HANDLE hLookup, DWORD dwControlFlags, LPDWORD lpdwBufferLength,
                                            LPWSAQUERYSETA lpqsResults)
{
  return LookupNext<WSAQUERYSETA, char>(hLookup, dwControlFlags, lpdwBufferLength, lpqsResults);
}

extern "C" INT WINAPI WSALookupServiceNextW(HANDLE hLookup, DWORD dwControlFlags, LPDWORD lpdwBufferLength,
                                            LPWSAQUERYSETW lpqsResults)
{
  return LookupNext<WSAQUERYSETW, char16_t>(hLookup, dwControlFlags, lpdwBufferLength, lpqsResults);
}

// Ends a lookup. The handle must resolve to a Lookup before FreeHandle is called, so a handle to
// some other kind of object is refused rather than freed.
extern "C" INT WINAPI WSALookupServiceEnd(HANDLE hLookup)
{
  if (!WinsockStarted())
    return Fail(WSANOTINITIALISED);
  if (!win::detail::LookupHandleAs<Lookup>(hLookup) || !win::detail::FreeHandle(hLookup))
    return Fail(WSA_INVALID_HANDLE);
  return 0;
}

extern "C" INT WINAPI WSAAddressToStringA(LPSOCKADDR lpsaAddress, DWORD dwAddressLength, LPWSAPROTOCOL_INFOA,
                                          LPSTR lpszAddressString, LPDWORD lpdwAddressStringLength)
{
  return AddressToString(lpsaAddress, dwAddressLength, lpszAddressString, lpdwAddressStringLength);
}

extern "C" INT WINAPI WSAAddressToStringW(LPSOCKADDR lpsaAddress, DWORD dwAddressLength, LPWSAPROTOCOL_INFOW,
                                          LPWSTR lpszAddressString, LPDWORD lpdwAddressStringLength)
{
  return AddressToString(lpsaAddress, dwAddressLength, lpszAddressString, lpdwAddressStringLength);
}

extern "C" INT WINAPI WSAStringToAddressA(LPSTR AddressString, INT AddressFamily, LPWSAPROTOCOL_INFOA,
                                          LPSOCKADDR lpAddress, LPINT lpAddressLength)
{
  // Checked here because building the std::string argument from a null pointer would be undefined;
  // the error therefore comes before the check for a started Winsock.
  if (AddressString == nullptr)
    return Fail(WSAEINVAL);
  // Passed on without a code page conversion, as the parser accepts only ASCII characters.
  return StringToAddress(AddressString, AddressFamily, lpAddress, lpAddressLength);
}

extern "C" INT WINAPI WSAStringToAddressW(LPWSTR AddressString, INT AddressFamily, LPWSAPROTOCOL_INFOW,
                                          LPSOCKADDR lpAddress, LPINT lpAddressLength)
{
  if (AddressString == nullptr)
    return Fail(WSAEINVAL);
  return StringToAddress(win::Utf16ToUtf8(AddressString), AddressFamily, lpAddress, lpAddressLength);
}
