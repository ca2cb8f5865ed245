// The object side of connection points, for the stand-ins that fire events
// (as ATL's IConnectionPointImpl does for the originals' servers).
//
// A ConnectionPoint is a member of the object that implements
// IConnectionPointContainer and shares that object's reference count. Advise
// takes the sink's interface of the point (QueryInterface; a sink without it
// is CONNECT_E_CANNOTCONNECT) and gives cookies from 1 up; Unadvise of a
// cookie not advised is CONNECT_E_NOCONNECTION. Sinks may be advised,
// unadvised and notified from any thread: Notify calls each sink outside the
// point's lock, holding a reference, so a sink may unadvise from inside its
// own notification.
#pragma once

#include <mutex>
#include <vector>

#include "win/ocidl.h"

namespace win::com {

class ConnectionPoint final : public IConnectionPoint {
public:
  ConnectionPoint(IConnectionPointContainer& container, REFIID iid);
  ~ConnectionPoint();  // releases the sinks still advised
  ConnectionPoint(const ConnectionPoint&) = delete;
  ConnectionPoint& operator=(const ConnectionPoint&) = delete;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;
  HRESULT STDMETHODCALLTYPE GetConnectionInterface(IID* pIID) override;
  HRESULT STDMETHODCALLTYPE GetConnectionPointContainer(IConnectionPointContainer** ppCPC) override;
  HRESULT STDMETHODCALLTYPE Advise(IUnknown* pUnkSink, DWORD* pdwCookie) override;
  HRESULT STDMETHODCALLTYPE Unadvise(DWORD dwCookie) override;
  HRESULT STDMETHODCALLTYPE EnumConnections(IEnumConnections** ppEnum) override;

  REFIID Interface() const { return iid_; }
  size_t SinkCount() const;

  // Calls fn(I*) for every sink advised now, in the order advised.
  template <class I, class Fn>
  void Notify(Fn&& fn) const
  {
    for (IUnknown* sink : TakeSinks()) {
      fn(static_cast<I*>(sink));
      sink->Release();
    }
  }

private:
  // The sinks advised now, each with a reference the caller releases.
  std::vector<IUnknown*> TakeSinks() const;

  IConnectionPointContainer& container_;
  IID iid_;
  mutable std::mutex lock_;
  std::vector<CONNECTDATA> sinks_;  // pUnk holds the point's interface
  DWORD nextCookie_ = 1;
};

// The IConnectionPointContainer::EnumConnectionPoints answer over the points
// of a container (each enumerated point is handed out with a reference).
HRESULT EnumerateConnectionPoints(const std::vector<IConnectionPoint*>& points, IEnumConnectionPoints** ppEnum);

}  // namespace win::com
