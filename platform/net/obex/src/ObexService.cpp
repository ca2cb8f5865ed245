// The OBEX object: the device search over the machine's device table, its
// notifications to the advised sinks, and binding to a device.
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <optional>
#include <thread>

#include "ComObject.h"
#include "ObexDevice.h"
#include "net/bluetooth_world.h"
#include "net/obex/ObexObjects.h"
#include "standin/text.h"
#include "win/ComPtr.h"
#include "win/ConnectionPoints.h"

namespace net::obex {

namespace {

using win::com::Ptr;

// What a device bag says of one device, to tell when it changed.
struct DeviceFacts {
  std::u16string name;
  std::u16string address;
  // Unset when the device has no folder to ask; an empty text when it has one without service
  // records.
  std::optional<std::u16string> services;
  // The channel of a live object-push record, unset when there is none.
  std::optional<uint32_t> port;
  // Compares all fields, so a field added here also counts as a change in Scan.
  bool operator==(const DeviceFacts&) const = default;
};

std::u16string GuidText(const GUID& g)
{
  char text[48];
  // The text has 38 characters with its braces, such as {00001105-0000-1000-8000-00805f9b34fb}, so
  // it fits with its closing zero.
  std::snprintf(text, sizeof text, "{%08x-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x}", g.Data1, g.Data2, g.Data3,
                g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
  return win::Utf8ToUtf16(text);
}

DeviceFacts FactsOf(const bt::Device& device)
{
  DeviceFacts facts;
  facts.name = win::Utf8ToUtf16(device.name);
  facts.address = win::Utf8ToUtf16(bt::FormatAddress(device.address));
  if (device.folder.empty())
    return facts;  // seen by the inquiry, but its services cannot be asked
  std::u16string services;
  // Every record adds its class to the list, live or not. The port is taken only from an
  // object-push record whose channel has a port, and a later match replaces an earlier one.
  for (const bt::ServiceRecord& record : bt::ReadServices(device.folder)) {
    if (!services.empty())
      services += u';';
    services += GuidText(record.serviceClass);
    // The newest live object-push record, as a connection by class finds it.
    if (bt::SameGuid(record.serviceClass, OBEXObjectPushServiceClass_UUID) &&
        bt::PortOfChannel(device.folder, record.channel) != 0)
      facts.port = record.channel;
  }
  facts.services = services;
  return facts;
}

void WriteText(IPropertyBag* bag, const char16_t* name, const std::u16string& text)
{
  VARIANT value;
  VariantInit(&value);
  value.vt = VT_BSTR;
  value.bstrVal = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
  bag->Write(name, &value);
  // The bag has made its own copy of the string, so this one must be freed here.
  VariantClear(&value);
}

void WriteNumber(IPropertyBag* bag, const char16_t* name, int32_t number)
{
  VARIANT value;
  VariantInit(&value);
  value.vt = VT_I4;
  value.lVal = number;
  bag->Write(name, &value);
}

// Services and port that are unset write nothing, so in a new bag reading them fails instead of
// giving an empty value.
void Fill(IPropertyBag* bag, const DeviceFacts& facts)
{
  WriteText(bag, u"Name", facts.name);
  WriteText(bag, u"Address", facts.address);
  WriteText(bag, u"Transport", GuidText(CLSID_BthTransport));
  if (facts.services)
    WriteText(bag, u"ServiceUUID", *facts.services);
  if (facts.port)
    WriteNumber(bag, u"Port", static_cast<int32_t>(*facts.port));
}

// Takes the address as text or as a 32-bit or 64-bit integer. Any other type, a null string or
// text that does not parse gives false.
bool ReadAddress(IPropertyBag* bag, uint64_t& address)
{
  VARIANT value;
  VariantInit(&value);
  if (FAILED(bag->Read(u"Address", &value, nullptr)))
    return false;
  bool read = false;
  switch (value.vt) {
  case VT_BSTR:
    read = value.bstrVal && bt::ParseAddress(win::Utf16ToUtf8(value.bstrVal), address);
    break;
  case VT_I8:
  case VT_UI8:
    address = static_cast<uint64_t>(value.llVal);
    read = true;
    break;
  case VT_I4:
  case VT_UI4:
    // Going through uint32_t keeps the upper half zero; a negative lVal would otherwise be
    // sign-extended to 64 bits.
    address = static_cast<uint32_t>(value.lVal);
    read = true;
    break;
  default:
    break;
  }
  VariantClear(&value);
  return read;
}

// Returns 0 for a port that is missing, of another type or outside 1 to BT_PORT_MAX, so
// BindToDevice goes on without one.
uint32_t ReadPort(IPropertyBag* bag)
{
  VARIANT value;
  VariantInit(&value);
  uint32_t port = 0;
  if (SUCCEEDED(bag->Read(u"Port", &value, nullptr)) && (value.vt == VT_I4 || value.vt == VT_UI4) && value.lVal > 0 &&
      value.lVal <= BT_PORT_MAX)
    port = static_cast<uint32_t>(value.lVal);
  VariantClear(&value);
  return port;
}

class ObexService final : public IObex,
                          public IObexCaps,
                          public IConnectionPointContainer,
                          public RefCounted<ObexService> {
public:
  ObexService() : sinks_(*this, IID_IObexSink) {}
  // Ends the search first, since destroying a thread that is still joinable would terminate the
  // process.
  ~ObexService() { Shutdown(); }

  ULONG STDMETHODCALLTYPE AddRef() override { return AddRefImpl(); }
  ULONG STDMETHODCALLTYPE Release() override { return ReleaseImpl(); }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override
  {
    if (!ppv)
      return E_POINTER;
    *ppv = nullptr;
    // IUnknown is answered through the IObex base each time, because COM compares that pointer to
    // tell whether two interfaces belong to one object.
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IObex))
      *ppv = static_cast<IObex*>(this);
    else if (IsEqualIID(riid, IID_IObexCaps))
      *ppv = static_cast<IObexCaps*>(this);
    else if (IsEqualIID(riid, IID_IConnectionPointContainer))
      *ppv = static_cast<IConnectionPointContainer*>(this);
    else
      return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE Initialize() override
  {
    std::lock_guard<std::mutex> hold(lock_);
    // A repeated call starts Winsock no second time, so the single WSACleanup in Shutdown balances
    // it.
    if (initialized_)
      return S_OK;
    WSADATA data;
    if (WSAStartup(MAKEWORD(2, 2), &data) != 0)
      return E_FAIL;
    initialized_ = true;
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE Shutdown() override
  {
    // Called before the lock is taken, because it locks the same mutex itself.
    StopDeviceEnum();
    std::lock_guard<std::mutex> hold(lock_);
    if (initialized_) {
      WSACleanup();
      initialized_ = false;
    }
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE StartDeviceEnum() override
  {
    std::lock_guard<std::mutex> hold(lock_);
    if (!initialized_)
      return E_UNEXPECTED;
    // A search already under way is left as it is, and the call succeeds.
    if (search_.joinable())
      return S_OK;
    if (!bt::ReadDeviceTable().local)
      return HRESULT_FROM_WIN32(WSAENETDOWN);
    // Cleared before the thread exists; left true from an earlier stop, it would end the new
    // search at once.
    stop_ = false;
    search_ = std::thread([this] { Search(); });
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE StopDeviceEnum() override
  {
    // The thread is moved out under the lock, so of two callers only one gets to join it. The join
    // happens without the lock, because Search must take lock_ again to see stop_.
    std::thread search;
    {
      std::lock_guard<std::mutex> hold(lock_);
      stop_ = true;
      search = std::move(search_);
    }
    wake_.notify_all();
    if (search.joinable()) {
      // A sink that stops the search from its own notification.
      if (search.get_id() == std::this_thread::get_id())
        search.detach();
      else
        search.join();
    }
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE BindToDevice(IPropertyBag* pPropertyBag, IObexDevice** ppDevice) override
  {
    if (!ppDevice)
      return E_POINTER;
    *ppDevice = nullptr;
    if (!pPropertyBag)
      return E_INVALIDARG;
    {
      std::lock_guard<std::mutex> hold(lock_);
      if (!initialized_)
        return E_UNEXPECTED;
    }
    uint64_t address = 0;
    if (!ReadAddress(pPropertyBag, address))
      return E_INVALIDARG;
    // A listed device without a folder counts as not found too, just like an address that is not
    // in the table.
    if (bt::FolderOf(bt::ReadDeviceTable(), address).empty())
      return OBEX_E_DEVICE_NOT_FOUND;
    *ppDevice = new ObexDevice(address, ReadPort(pPropertyBag));
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE SetCaps(DWORD dwCaps) override
  {
    std::lock_guard<std::mutex> hold(lock_);
    // Search reads this before each scan, so a change during a search takes effect from the next
    // scan.
    caps_ = dwCaps;
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE EnumConnectionPoints(IEnumConnectionPoints** ppEnum) override
  {
    return win::com::EnumerateConnectionPoints({&sinks_}, ppEnum);
  }

  HRESULT STDMETHODCALLTYPE FindConnectionPoint(REFIID riid, IConnectionPoint** ppCP) override
  {
    if (!ppCP)
      return E_POINTER;
    *ppCP = nullptr;
    if (!IsEqualIID(riid, IID_IObexSink))
      return CONNECT_E_NOCONNECTION;
    // The reference belongs to the caller, who releases it with the returned pointer.
    sinks_.AddRef();
    *ppCP = &sinks_;
    return S_OK;
  }

private:
  // A device already announced. Its bag is refilled on an update, so sinks that kept the bag see
  // the new values in it.
  struct Known {
    uint64_t address = 0;
    DeviceFacts facts;
    Ptr<IPropertyBag> bag;
  };

  void Search()
  {
    // Belongs to this one search, so a restarted search announces all devices as found again.
    std::vector<Known> known;
    std::unique_lock<std::mutex> hold(lock_);
    while (!stop_) {
      const bool updates = (caps_ & SEND_DEVICE_UPDATES) != 0;
      // Scanning without the lock lets a sink call SetCaps or StopDeviceEnum from its notification
      // without a deadlock.
      hold.unlock();
      Scan(known, updates);
      hold.lock();
      // Waits out the interval between scans, but StopDeviceEnum wakes it early.
      wake_.wait_for(hold, std::chrono::milliseconds(kObexScanIntervalMs), [this] { return stop_; });
    }
  }

  void Scan(std::vector<Known>& known, bool updates)
  {
    const bt::DeviceTable table = bt::ReadDeviceTable();
    for (const bt::Device& device : table.devices) {
      const DeviceFacts facts = FactsOf(device);
      Known* seen = nullptr;
      // Devices are matched by address alone, so a new name is an update and not a new device.
      // Entries are not removed, so a device that leaves the table and returns is not found a
      // second time.
      for (Known& k : known)
        if (k.address == device.address)
          seen = &k;
      if (!seen) {
        Known added;
        added.address = device.address;
        added.facts = facts;
        added.bag = Ptr<IPropertyBag>(static_cast<IPropertyBag*>(CreatePropertyBagObject()));
        Fill(added.bag.Get(), facts);
        known.push_back(added);
        // Without updates the old facts stay in place, so a change made meanwhile is still
        // announced once updates are switched on.
        Announce(OE_DEVICE_FOUND, added.bag.Get());
      } else if (!(seen->facts == facts) && updates) {
        seen->facts = facts;
        Fill(seen->bag.Get(), facts);
        Announce(OE_DEVICE_UPDATED, seen->bag.Get());
      }
    }
  }

  void Announce(OBEX_EVENT event, IPropertyBag* bag)
  {
    sinks_.Notify<IObexSink>([&](IObexSink* sink) { sink->Notify(event, bag, nullptr); });
  }

  win::com::ConnectionPoint sinks_;
  // Guards search_, stop_, initialized_ and caps_.
  std::mutex lock_;
  std::condition_variable wake_;
  std::thread search_;
  bool stop_ = false;
  bool initialized_ = false;
  DWORD caps_ = 0;
};

}  // namespace

// The cast picks one of several IUnknown bases; without it the conversion would be ambiguous.
IUnknown* CreateObexObject() { return static_cast<IObex*>(new ObexService); }

std::u16string ServiceUuidText(const GUID& serviceClass) { return GuidText(serviceClass); }

}  // namespace net::obex
