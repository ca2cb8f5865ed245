// Connection points of the stand-ins' objects, and their enumerators.
#include "win/ConnectionPoints.h"

#include <algorithm>
#include <vector>

#include "RefCount.h"

namespace win::com {
namespace {

// IEnum* over a snapshot of items; Item is copied out with a reference.
template <class Enum, class Item, class Derived>
class Enumerator : public Enum {
public:
  // Takes the list by value and then holds every item in it, so the enumerator has references of
  // its own, apart from those of the list it was copied from. Hold and Drop are static functions
  // of Derived, which lets one template serve structs and plain pointers.
  explicit Enumerator(std::vector<Item> items) : items_(std::move(items))
  {
    for (auto& item : items_)
      Derived::Hold(item);
  }
  virtual ~Enumerator()
  {
    for (auto& item : items_)
      Derived::Drop(item);
  }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override
  {
    return detail::QueryChain<Enumerator, Enum>(this, riid, ppv);
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return refs_.Add(); }
  ULONG STDMETHODCALLTYPE Release() override
  {
    // The count is kept in a local because refs_ is gone after delete this.
    ULONG n = refs_.Drop();
    if (n == 0)
      delete this;
    return n;
  }

  // A null fetched is accepted only for a count of at most 1. With 3 items and at_ at 2, Next(2)
  // copies one item, sets *fetched to 1 and returns S_FALSE. The caller must release each item it
  // receives.
  HRESULT STDMETHODCALLTYPE Next(ULONG count, Item* out, ULONG* fetched) override
  {
    if (!out || (count > 1 && !fetched))
      return E_POINTER;
    ULONG n = 0;
    for (; n < count && at_ < items_.size(); ++n, ++at_) {
      out[n] = items_[at_];
      Derived::Hold(out[n]);
    }
    if (fetched)
      *fetched = n;
    return n == count ? S_OK : S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE Skip(ULONG count) override
  {
    // at_ never passes items_.size(), so this cannot wrap. With 5 items and at_ at 3, Skip(4) has
    // 2 left, moves to 5 and returns S_FALSE.
    size_t left = items_.size() - at_;
    at_ += std::min<size_t>(count, left);
    return count <= left ? S_OK : S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE Reset() override
  {
    at_ = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Clone(Enum** ppEnum) override
  {
    if (!ppEnum)
      return E_POINTER;
    // The constructor takes a second set of references, so either enumerator can go first; the
    // copy continues from the same position.
    auto* copy = new Derived(items_);
    copy->at_ = at_;
    *ppEnum = copy;
    return S_OK;
  }

private:
  detail::RefCount refs_;
  std::vector<Item> items_;
  size_t at_ = 0;
};

class ConnectionsEnum final : public Enumerator<IEnumConnections, CONNECTDATA, ConnectionsEnum> {
public:
  using Enumerator::Enumerator;
  static void Hold(CONNECTDATA& c) { c.pUnk->AddRef(); }
  static void Drop(CONNECTDATA& c) { c.pUnk->Release(); }
};

class PointsEnum final : public Enumerator<IEnumConnectionPoints, IConnectionPoint*, PointsEnum> {
public:
  using Enumerator::Enumerator;
  static void Hold(IConnectionPoint* p) { p->AddRef(); }
  static void Drop(IConnectionPoint* p) { p->Release(); }
};

}  // namespace

ConnectionPoint::ConnectionPoint(IConnectionPointContainer& container, REFIID iid) : container_(container), iid_(iid) {}

// Gives back the references Advise stored for sinks that were never unadvised.
ConnectionPoint::~ConnectionPoint()
{
  for (auto& sink : sinks_)
    sink.pUnk->Release();
}

HRESULT ConnectionPoint::QueryInterface(REFIID riid, void** ppv)
{
  return detail::QueryChain<ConnectionPoint, IConnectionPoint>(this, riid, ppv);
}

// The point has no count of its own: a reference to it keeps the container alive, so the container
// must outlive its points.
ULONG ConnectionPoint::AddRef() { return container_.AddRef(); }

ULONG ConnectionPoint::Release() { return container_.Release(); }

HRESULT ConnectionPoint::GetConnectionInterface(IID* pIID)
{
  if (!pIID)
    return E_POINTER;
  *pIID = iid_;
  return S_OK;
}

HRESULT ConnectionPoint::GetConnectionPointContainer(IConnectionPointContainer** ppCPC)
{
  if (!ppCPC)
    return E_POINTER;
  container_.AddRef();
  *ppCPC = &container_;
  return S_OK;
}

// The reference from QueryInterface becomes the one sinks_ owns. The query runs before the lock is
// taken because it calls into the sink's code.
HRESULT ConnectionPoint::Advise(IUnknown* pUnkSink, DWORD* pdwCookie)
{
  if (!pUnkSink || !pdwCookie)
    return E_POINTER;
  *pdwCookie = 0;
  void* sink = nullptr;
  if (FAILED(pUnkSink->QueryInterface(iid_, &sink)) || !sink)
    return CONNECT_E_CANNOTCONNECT;
  std::lock_guard guard(lock_);
  DWORD cookie = nextCookie_++;
  sinks_.push_back(CONNECTDATA{static_cast<IUnknown*>(sink), cookie});
  *pdwCookie = cookie;
  return S_OK;
}

HRESULT ConnectionPoint::Unadvise(DWORD dwCookie)
{
  IUnknown* sink = nullptr;
  {
    std::lock_guard guard(lock_);
    auto it = std::find_if(sinks_.begin(), sinks_.end(), [&](const CONNECTDATA& c) { return c.dwCookie == dwCookie; });
    if (it == sinks_.end())
      return CONNECT_E_NOCONNECTION;
    sink = it->pUnk;
    sinks_.erase(it);
  }
  sink->Release();  // outside the lock: the sink may call back in
  return S_OK;
}

HRESULT ConnectionPoint::EnumConnections(IEnumConnections** ppEnum)
{
  if (!ppEnum)
    return E_POINTER;
  // Held while the enumerator adds its references, so no Unadvise can release a sink halfway.
  std::lock_guard guard(lock_);
  *ppEnum = new ConnectionsEnum(sinks_);
  return S_OK;
}

size_t ConnectionPoint::SinkCount() const
{
  std::lock_guard guard(lock_);
  return sinks_.size();
}

// The sinks stay connected; the caller gets a snapshot and must release each pointer. It can then
// call them without holding lock_.
std::vector<IUnknown*> ConnectionPoint::TakeSinks() const
{
  std::lock_guard guard(lock_);
  std::vector<IUnknown*> sinks;
  for (const auto& c : sinks_) {
    c.pUnk->AddRef();
    sinks.push_back(c.pUnk);
  }
  return sinks;
}

HRESULT EnumerateConnectionPoints(const std::vector<IConnectionPoint*>& points, IEnumConnectionPoints** ppEnum)
{
  if (!ppEnum)
    return E_POINTER;
  *ppEnum = new PointsEnum(points);
  return S_OK;
}

}  // namespace win::com
