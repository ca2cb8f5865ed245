// One remote device's object-push service: the RFCOMM connection, the
// requests and the stream of a PUT.
#include "ObexDevice.h"

#include <algorithm>
#include <cstring>

#include "win/bluetooth.h"

namespace net::obex {

namespace {

// A peer that stays silent this long has gone.
constexpr int kReceiveTimeoutMs = 15000;

// Loops because send may take only part of the bytes; false means the connection failed partway,
// with an unknown part of the packet delivered.
bool SendAll(SOCKET s, const std::vector<uint8_t>& bytes)
{
  size_t sent = 0;
  while (sent < bytes.size()) {
    const int n = send(s, reinterpret_cast<const char*>(bytes.data() + sent), static_cast<int>(bytes.size() - sent), 0);
    if (n <= 0)
      return false;
    sent += static_cast<size_t>(n);
  }
  return true;
}

// Loops because a stream socket may return fewer bytes than asked for. Zero (the peer closed) and
// an error, which includes the receive timeout, both give false; a size of 0 succeeds without a
// receive.
bool ReceiveAll(SOCKET s, uint8_t* data, size_t size)
{
  size_t got = 0;
  while (got < size) {
    const int n = recv(s, reinterpret_cast<char*>(data + got), static_cast<int>(size - got), 0);
    if (n <= 0)
      return false;
    got += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

ObexDevice::ObexDevice(uint64_t address, uint32_t channel) : address_(address), channel_(channel) {}

// An open PutStream holds a reference to the device, so this cannot run while a stream still needs
// the socket.
ObexDevice::~ObexDevice() { Close(); }

HRESULT STDMETHODCALLTYPE ObexDevice::QueryInterface(REFIID riid, void** ppv)
{
  if (!ppv)
    return E_POINTER;
  *ppv = nullptr;
  if (!IsEqualIID(riid, IID_IUnknown) && !IsEqualIID(riid, IID_IObexDevice))
    return E_NOINTERFACE;
  AddRef();
  *ppv = static_cast<IObexDevice*>(this);
  return S_OK;
}

void ObexDevice::Close()
{
  if (socket_ != INVALID_SOCKET) {
    closesocket(socket_);
    socket_ = INVALID_SOCKET;
  }
  connected_ = false;
}

// Sends one packet and reads the one answer to it. Once sending has begun, each failure closes the
// connection, because the position in the byte stream is then unknown and a later answer could not
// be matched to its request. The caller holds lock_.
HRESULT ObexDevice::Exchange(const Packet& request, bool connectAnswer, Packet& answer)
{
  const std::vector<uint8_t> bytes = Encode(request);
  // Nothing has been sent yet, so an oversized request leaves the connection usable.
  if (bytes.empty() || bytes.size() > peerPacket_)
    return E_INVALIDARG;
  if (!SendAll(socket_, bytes)) {
    Close();
    return OBEX_E_CONNECTION_LOST;
  }
  uint8_t prefix[kPacketPrefix];
  if (!ReceiveAll(socket_, prefix, sizeof prefix)) {
    Close();
    return OBEX_E_CONNECTION_LOST;
  }
  const size_t length = AnnouncedLength(prefix);
  // The announced length counts the prefix itself. A smaller value would make the subtraction
  // below wrap around; exactly 3 is an answer without headers, and the second receive then reads
  // nothing.
  if (length < kPacketPrefix) {
    Close();
    return OBEX_E_BAD_PACKET;
  }
  std::vector<uint8_t> whole(prefix, prefix + kPacketPrefix);
  whole.resize(length);
  if (!ReceiveAll(socket_, whole.data() + kPacketPrefix, length - kPacketPrefix)) {
    Close();
    return OBEX_E_CONNECTION_LOST;
  }
  std::optional<Packet> decoded = Decode(whole.data(), whole.size(), connectAnswer);
  if (!decoded) {
    Close();
    return OBEX_E_BAD_PACKET;
  }
  answer = std::move(*decoded);
  return S_OK;
}

// Adds the check of the response code to Exchange. A refusal leaves the connection open and still
// fills answer. For example, Forbidden (0xC3) where kContinue was expected gives code 0x0100 |
// 0x43 = 0x0143, and so the HRESULT 0x82000143.
HRESULT ObexDevice::Request(const Packet& request, uint8_t expected, bool connectAnswer, Packet* answer)
{
  Packet got;
  const HRESULT hr = Exchange(request, connectAnswer, got);
  if (FAILED(hr))
    return hr;
  const uint8_t code = got.code;
  if (answer)
    *answer = std::move(got);
  return code == expected ? S_OK : OBEX_E_RESPONSE(code);
}

HRESULT STDMETHODCALLTYPE ObexDevice::Connect(LPCWSTR pszPassword, DWORD, IHeaderCollection* pHeaders)
{
  std::lock_guard<std::recursive_mutex> hold(lock_);
  // No authentication is offered.
  if (pszPassword && *pszPassword)
    return E_NOTIMPL;
  if (connected_)
    return S_OK;
  Packet request;
  request.code = kConnect;
  request.connectFields = true;
  // The headers are read before the socket is opened, so a collection of another kind costs no
  // connection.
  if (pHeaders && !HeadersOf(pHeaders, request.headers))
    return E_INVALIDARG;
  Close();
  socket_ = socket(AF_BTH, SOCK_STREAM, BTHPROTO_RFCOMM);
  if (socket_ == INVALID_SOCKET)
    return HRESULT_FROM_WIN32(static_cast<DWORD>(WSAGetLastError()));
  SOCKADDR_BTH peer{};
  peer.addressFamily = AF_BTH;
  peer.btAddr = address_;
  peer.serviceClassId = OBEXObjectPushServiceClass_UUID;
  peer.port = channel_;
  if (connect(socket_, reinterpret_cast<const sockaddr*>(&peer), sizeof peer) != 0) {
    // The error is taken before Close, since closesocket may replace the thread's last error.
    const HRESULT error = HRESULT_FROM_WIN32(static_cast<DWORD>(WSAGetLastError()));
    Close();
    return error;
  }
  const int timeout = kReceiveTimeoutMs;
  // Bounds each later receive, so a silent peer ends a request with OBEX_E_CONNECTION_LOST instead
  // of blocking it while lock_ is held.
  setsockopt(socket_, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&timeout), sizeof timeout);
  // Until the peer announces its own limit, only the smallest size can be relied on, so a CONNECT
  // with headers that exceed 255 bytes in all is refused by Exchange.
  peerPacket_ = kMinimumPacket;
  Packet answer;
  HRESULT hr = Request(request, kSuccess, true, &answer);
  // BodyRoom subtracts 6 from this size without a check, so a smaller announcement must not get
  // through.
  if (SUCCEEDED(hr) && answer.maxPacket < kMinimumPacket)
    hr = OBEX_E_BAD_PACKET;
  if (FAILED(hr)) {
    Close();
    return hr;
  }
  // The smaller of both limits applies: a peer announcing 0x0400 gets packets of at most 1024
  // bytes, one announcing 0xFFFF gets at most 0x2000.
  peerPacket_ = std::min<uint16_t>(answer.maxPacket, kOurPacket);
  connected_ = true;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE ObexDevice::Disconnect(IHeaderCollection* pHeaders)
{
  std::lock_guard<std::recursive_mutex> hold(lock_);
  if (!connected_)
    return OBEX_E_NOT_CONNECTED;
  Packet request;
  request.code = kDisconnect;
  if (pHeaders && !HeadersOf(pHeaders, request.headers))
    return E_INVALIDARG;
  // The connection is closed whatever the peer answers; the result only reports that answer.
  const HRESULT hr = Request(request, kSuccess, false, nullptr);
  Close();
  return hr;
}

HRESULT STDMETHODCALLTYPE ObexDevice::Put(IHeaderCollection* pHeaders, IStream** ppStream)
{
  if (!ppStream)
    return E_POINTER;
  *ppStream = nullptr;
  std::lock_guard<std::recursive_mutex> hold(lock_);
  if (!connected_)
    return OBEX_E_NOT_CONNECTED;
  if (putOpen_)
    return E_UNEXPECTED;
  Packet request;
  request.code = kPut;
  if (pHeaders && !HeadersOf(pHeaders, request.headers))
    return E_INVALIDARG;
  // The headers go out before any body, so a peer can refuse the object here, and the caller then
  // gets no stream.
  const HRESULT hr = Request(request, kContinue, false, nullptr);
  if (FAILED(hr))
    return hr;
  putOpen_ = true;
  *ppStream = new PutStream(this);
  return S_OK;
}

// Takes off the packet prefix and the body header's own three bytes (identifier and 16-bit
// length): a peer packet of 255 leaves 249 body bytes.
size_t ObexDevice::BodyRoom() const { return peerPacket_ - kPacketPrefix - 3; }

// A body packet must be answered with Continue and the final one with Success; another code fails
// the PUT.
HRESULT ObexDevice::SendBody(const uint8_t* data, size_t size, bool final)
{
  std::lock_guard<std::recursive_mutex> hold(lock_);
  if (!connected_)
    return OBEX_E_NOT_CONNECTED;
  Packet request;
  request.code = final ? kPutFinal : kPut;
  request.headers.push_back(Header::Bytes(final ? kEndOfBody : kBody, std::vector<uint8_t>(data, data + size)));
  const HRESULT hr = Request(request, final ? kSuccess : kContinue, false, nullptr);
  if (final || FAILED(hr))
    putOpen_ = false;
  return hr;
}

void ObexDevice::AbortPut()
{
  std::lock_guard<std::recursive_mutex> hold(lock_);
  if (!putOpen_)
    return;
  // Cleared before the connection check, so a PUT whose connection is already gone does not block
  // the next one.
  putOpen_ = false;
  if (!connected_)
    return;
  Packet request;
  request.code = kAbort;
  // The result is dropped: this runs from the stream's destructor, which has no one to report to.
  Request(request, kSuccess, false, nullptr);
}

// The stream of one PUT.

PutStream::PutStream(ObexDevice* device) : device_(device) { device_->AddRef(); }

// done_ is set by Commit and by a failed Write, so only a stream abandoned midway aborts its PUT.
// The abort needs the device, so the reference is released last.
PutStream::~PutStream()
{
  if (!done_)
    device_->AbortPut();
  device_->Release();
}

HRESULT STDMETHODCALLTYPE PutStream::QueryInterface(REFIID riid, void** ppv)
{
  if (!ppv)
    return E_POINTER;
  *ppv = nullptr;
  if (!IsEqualIID(riid, IID_IUnknown) && !IsEqualIID(riid, __uuidof(ISequentialStream)) &&
      !IsEqualIID(riid, __uuidof(IStream)))
    return E_NOINTERFACE;
  AddRef();
  *ppv = static_cast<IStream*>(this);
  return S_OK;
}

HRESULT STDMETHODCALLTYPE PutStream::Write(const void* pv, ULONG cb, ULONG* pcbWritten)
{
  if (pcbWritten)
    *pcbWritten = 0;
  if (done_)
    return failure_ != S_OK ? failure_ : E_UNEXPECTED;
  if (!pv && cb != 0)
    return STG_E_INVALIDPOINTER;
  const auto* bytes = static_cast<const uint8_t*>(pv);
  pending_.insert(pending_.end(), bytes, bytes + cb);
  const size_t room = device_->BodyRoom();
  // A full packet goes at once; the rest waits for more or for Commit.
  size_t sent = 0;
  // Strictly greater, so a last full packet is held back for Commit to send as End-of-Body. With
  // room 249, a write of 600 sends two packets and keeps 102 bytes; a write of 498 sends one and
  // keeps 249.
  while (pending_.size() - sent > room) {
    const HRESULT hr = device_->SendBody(pending_.data() + sent, room, false);
    if (FAILED(hr)) {
      // Marks the stream finished, so later calls repeat this error and the destructor sends no
      // abort.
      done_ = true;
      failure_ = hr;
      pending_.clear();
      return hr;
    }
    sent += room;
  }
  pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(sent));
  if (pcbWritten)
    *pcbWritten = cb;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE PutStream::Commit(DWORD)
{
  // A repeated Commit sends nothing and returns the first outcome, whereas a Write after a
  // successful Commit fails with E_UNEXPECTED.
  if (done_)
    return failure_ != S_OK ? failure_ : S_OK;
  done_ = true;
  // What is pending fits in one packet, because Write keeps at most BodyRoom() bytes. Without any
  // Write, an empty End-of-Body goes out.
  failure_ = device_->SendBody(pending_.data(), pending_.size(), true);
  pending_.clear();
  return failure_;
}

}  // namespace net::obex
