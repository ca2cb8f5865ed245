// The IObexDevice of one bound device and the stream of its PUT.
#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

#include "ComObject.h"
#include "net/obex/ObexObjects.h"
#include "win/winsock.h"

namespace net::obex {

// Carries OBEX requests to one remote device over an RFCOMM socket and lets a caller write an
// object as a stream. Connect opens the socket and settles the packet size; Put then sends the
// headers and returns a PutStream, which cuts the written bytes into body packets and passes them
// back through SendBody. A request waits for its answer before the next one goes out, and the
// device's lock keeps such pairs from mixing between threads. The stream holds a reference, so the
// device outlives it.
class ObexDevice final : public IObexDevice, public RefCounted<ObexDevice> {
public:
  // channel 0: the device's object-push service by its class.
  ObexDevice(uint64_t address, uint32_t channel);
  ~ObexDevice();

  OBEX_REFCOUNTED_METHODS
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override;
  HRESULT STDMETHODCALLTYPE Connect(LPCWSTR pszPassword, DWORD dwCapability, IHeaderCollection* pHeaders) override;
  HRESULT STDMETHODCALLTYPE Disconnect(IHeaderCollection* pHeaders) override;
  HRESULT STDMETHODCALLTYPE Put(IHeaderCollection* pHeaders, IStream** ppStream) override;

  // For the PUT's stream: the body bytes one packet carries, a body packet
  // (the final one with End-of-Body), and the abort of an unfinished PUT.
  size_t BodyRoom() const;
  HRESULT SendBody(const uint8_t* data, size_t size, bool final);
  void AbortPut();

private:
  void Close();
  HRESULT Exchange(const Packet& request, bool connectAnswer, Packet& answer);
  HRESULT Request(const Packet& request, uint8_t expected, bool connectAnswer, Packet* answer);

  const uint64_t address_;
  const uint32_t channel_;
  std::recursive_mutex lock_;
  SOCKET socket_ = INVALID_SOCKET;
  bool connected_ = false;
  // Set once the peer has accepted the first packet of a PUT; while it is set, Put fails with
  // E_UNEXPECTED, so two objects cannot mix on one connection.
  bool putOpen_ = false;
  // Stays between kMinimumPacket and kOurPacket.
  uint16_t peerPacket_ = kMinimumPacket;
};

class PutStream final : public IStream, public RefCounted<PutStream> {
public:
  explicit PutStream(ObexDevice* device);
  ~PutStream();

  OBEX_REFCOUNTED_METHODS
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override;
  HRESULT STDMETHODCALLTYPE Read(void*, ULONG, ULONG*) override { return STG_E_ACCESSDENIED; }
  HRESULT STDMETHODCALLTYPE Write(const void* pv, ULONG cb, ULONG* pcbWritten) override;
  HRESULT STDMETHODCALLTYPE Seek(LARGE_INTEGER, DWORD, ULARGE_INTEGER*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetSize(ULARGE_INTEGER) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE CopyTo(IStream*, ULARGE_INTEGER, ULARGE_INTEGER*, ULARGE_INTEGER*) override
  {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE Commit(DWORD grfCommitFlags) override;
  HRESULT STDMETHODCALLTYPE Revert() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Stat(STATSTG*, DWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Clone(IStream**) override { return E_NOTIMPL; }

private:
  ObexDevice* device_;
  // Bytes accepted by Write but not yet sent.
  std::vector<uint8_t> pending_;
  // Set by Commit, whatever its result, and by a failed send in Write.
  bool done_ = false;
  // The error that ended the stream, or S_OK while it is open or after a successful Commit.
  HRESULT failure_ = S_OK;
};

}  // namespace net::obex
