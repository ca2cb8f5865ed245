// The headers of one request, in the order they were added.
#include <mutex>

#include "ComObject.h"
#include "net/obex/ObexObjects.h"

namespace net::obex {

namespace {

// Answered only by collections made here, so HeadersOf can find them.
constexpr IID kOwnCollection = {0x6E2AF2C0, 0x4B6F, 0x4E1D, {0x9C, 0x41, 0x37, 0x52, 0x0A, 0x8E, 0x1B, 0x60}};

// Holds at most one header per identifier, guarded by a lock. HeadersOf takes a copy, so later
// changes here do not reach a request already built.
class HeaderCollection final : public IHeaderCollection, public RefCounted<HeaderCollection> {
public:
  OBEX_REFCOUNTED_METHODS

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override
  {
    if (!ppv)
      return E_POINTER;
    *ppv = nullptr;
    if (IsEqualIID(riid, kOwnCollection)) {
      *ppv = this;  // no reference: HeadersOf copies at once
      return S_OK;
    }
    if (!IsEqualIID(riid, IID_IUnknown) && !IsEqualIID(riid, IID_IHeaderCollection))
      return E_NOINTERFACE;
    AddRef();
    *ppv = static_cast<IHeaderCollection*>(this);
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE AddName(LPCWSTR pszName) override
  {
    if (!pszName)
      return E_POINTER;
    return Add(Header::Text(kName, pszName));
  }
  HRESULT STDMETHODCALLTYPE AddLength(DWORD dwLength) override { return Add(Header::Number(kLength, dwLength)); }
  HRESULT STDMETHODCALLTYPE RemoveAll() override
  {
    std::lock_guard<std::mutex> hold(lock_);
    headers_.clear();
    return S_OK;
  }

  std::vector<Header> Copy()
  {
    std::lock_guard<std::mutex> hold(lock_);
    return headers_;
  }

private:
  HRESULT Add(Header header)
  {
    // The search and the insertion share one lock, so two threads cannot both add the same
    // identifier. A second AddName fails with E_INVALIDARG and the first name stays until
    // RemoveAll.
    std::lock_guard<std::mutex> hold(lock_);
    // A request names its object once.
    for (const Header& held : headers_)
      if (held.id == header.id)
        return E_INVALIDARG;
    headers_.push_back(std::move(header));
    return S_OK;
  }

  std::mutex lock_;
  std::vector<Header> headers_;
};

}  // namespace

IUnknown* CreateHeaderCollectionObject() { return static_cast<IHeaderCollection*>(new HeaderCollection); }

// Another implementation of the interface does not know the private identifier and is turned away,
// so it is not cast to the wrong class. On false, headers is left as it was.
bool HeadersOf(IHeaderCollection* collection, std::vector<Header>& headers)
{
  void* own = nullptr;
  if (!collection || FAILED(collection->QueryInterface(kOwnCollection, &own)) || !own)
    return false;
  // The cast is valid because QueryInterface stored the HeaderCollection pointer itself for this
  // identifier, not an interface pointer. No reference was added, so none is released.
  headers = static_cast<HeaderCollection*>(own)->Copy();
  return true;
}

}  // namespace net::obex
