// The OBEX service against the test peer on a machine whose device table
// lists a phone with an object-push service, a laptop with file transfer
// only and a device out of reach: the search's notifications and bags,
// pushes with CONNECT, PUT and DISCONNECT, and the failures a peer gives.
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "net/bluetooth_world.h"
#include "net/obex/ObexObjects.h"
#include "net/obex/ObexPushPeer.h"
#include "win/ComPtr.h"
#include "win/TempMachine.h"

namespace {

namespace fs = std::filesystem;
using namespace net::obex;
using win::com::Ptr;

// The local radio of the device table, 00:80:98:00:00:01, as the number the peer reports for its
// caller.
constexpr uint64_t kRadio = 0x008098000001ull;

// Keeps every notification for the test to inspect. It lives on the test's stack, so Release only
// counts down and deletes nothing; a count back at 1 shows that the service let go of it.
class RecordingSink final : public IObexSink {
public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override
  {
    *ppv = nullptr;
    if (!IsEqualIID(riid, IID_IUnknown) && !IsEqualIID(riid, IID_IObexSink))
      return E_NOINTERFACE;
    *ppv = this;
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
  ULONG STDMETHODCALLTYPE Release() override { return --refs; }
  HRESULT STDMETHODCALLTYPE Notify(OBEX_EVENT event, IUnknown* device, IUnknown*) override
  {
    // Holding the bag in a Ptr keeps it alive after the search has ended and dropped its own
    // reference.
    Ptr<IPropertyBag> bag;
    device->QueryInterface(IID_IPropertyBag, bag.OutVoid());
    // Notifications come on the search thread while the test reads events on its own.
    std::lock_guard<std::mutex> hold(lock);
    events.push_back({event, bag});
    changed.notify_all();
    return S_OK;
  }

  struct Event {
    OBEX_EVENT code;
    Ptr<IPropertyBag> bag;
  };
  // Waits until count events came.
  bool WaitFor(size_t count)
  {
    std::unique_lock<std::mutex> hold(lock);
    // Returns true as soon as at least count events are there, false after ten seconds.
    return changed.wait_for(hold, std::chrono::seconds(10), [&] { return events.size() >= count; });
  }
  std::vector<Event> Events()
  {
    std::lock_guard<std::mutex> hold(lock);
    return events;
  }

  std::atomic<ULONG> refs{1};
  std::mutex lock;
  std::condition_variable changed;
  std::vector<Event> events;
};

std::u16string Text(IPropertyBag* bag, const char16_t* name)
{
  VARIANT value;
  VariantInit(&value);
  if (FAILED(bag->Read(name, &value, nullptr)))
    return u"<none>";
  std::u16string text =
      value.vt == VT_BSTR ? std::u16string(value.bstrVal) : u"<vt " + std::u16string(1, u'0' + value.vt) + u">";
  VariantClear(&value);
  return text;
}

// Gives -1 when the property is missing or is not a VT_I4.
int32_t Number(IPropertyBag* bag, const char16_t* name)
{
  VARIANT value;
  VariantInit(&value);
  if (FAILED(bag->Read(name, &value, nullptr)) || value.vt != VT_I4)
    return -1;
  return value.lVal;
}

// Sets up a machine with three devices and an initialized OBEX object. The phone has a folder but
// no service until StartPhone runs, the laptop has a file-transfer record, and the third device
// has no folder.
class ObexPush : public ::testing::Test {
protected:
  ObexPush()
  {
    const fs::path phone = PeerFolder("phone"), laptop = PeerFolder("laptop");
    fs::create_directories(phone);
    fs::create_directories(laptop);
    machine_.Write("Windows/Bluetooth/devices.txt",
                   "local 00:80:98:00:00:01 \"OTDR\"\n"
                   "device 00:19:AB:CD:EF:01 \"Phone\" \"" +
                       phone.string() +
                       "\"\n"
                       "device 00:11:22:33:44:55 \"Laptop\" \"" +
                       laptop.string() +
                       "\"\n"
                       "device 0A:0B:0C:0D:0E:0F \"Far away\"\n");
    // Written straight into the laptop's folder with no peer behind it, so the search can list the
    // class without finding an object-push port.
    net::bt::ServiceRecord ftp;
    ftp.serviceClass = OBEXFileTransferServiceClass_UUID;
    ftp.name = "OBEX File Transfer";
    ftp.channel = 7;
    ftp.record = {0x35, 0x03, 0x19, 0x11, 0x06};
    net::bt::AddServiceIn(laptop, ftp);
    obex_ = Ptr<IObex>(static_cast<IObex*>(CreateObexObject()));
    EXPECT_EQ(obex_->Initialize(), S_OK);
  }
  ~ObexPush() override
  {
    if (obex_)
      obex_->Shutdown();
  }

  fs::path PeerFolder(const char* name) const { return machine_.Root() / "peers" / name; }

  // The caller must keep the returned peer, since its destructor stops the service and removes its
  // record. The two folders in the options are overwritten here; the name lists pass through.
  std::unique_ptr<ObexPushPeer> StartPhone(PushPeerOptions options = {})
  {
    options.bluetoothFolder = PeerFolder("phone");
    options.inbox = machine_.Root() / "inbox";
    auto peer = std::make_unique<ObexPushPeer>(options);
    EXPECT_TRUE(peer->Running());
    return peer;
  }

  // Only the address goes into the bag, so the device is made with port 0.
  Ptr<IObexDevice> Bind(const char16_t* address)
  {
    Ptr<IPropertyBag> bag(static_cast<IPropertyBag*>(CreatePropertyBagObject()));
    VARIANT value;
    VariantInit(&value);
    value.vt = VT_BSTR;
    value.bstrVal = SysAllocString(address);
    bag->Write(u"Address", &value);
    VariantClear(&value);
    Ptr<IObexDevice> device;
    EXPECT_EQ(obex_->BindToDevice(bag.Get(), device.Out()), S_OK);
    return device;
  }

  static Ptr<IHeaderCollection> Headers(const char16_t* name, DWORD length)
  {
    Ptr<IHeaderCollection> headers(static_cast<IHeaderCollection*>(CreateHeaderCollectionObject()));
    EXPECT_EQ(headers->AddName(name), S_OK);
    EXPECT_EQ(headers->AddLength(length), S_OK);
    return headers;
  }

  // A PUT of the bytes in writes of `chunk` bytes; the first failure.
  static HRESULT Push(IObexDevice* device, const char16_t* name, const std::vector<uint8_t>& bytes, size_t chunk)
  {
    Ptr<IStream> stream;
    HRESULT hr = device->Put(Headers(name, static_cast<DWORD>(bytes.size())).Get(), stream.Out());
    if (FAILED(hr))
      return hr;
    // The last write takes what is left: 12345 bytes in chunks of 5000 go as 5000, 5000 and 2345.
    // An empty object makes no write and goes straight to Commit.
    for (size_t at = 0; at < bytes.size() && SUCCEEDED(hr); at += chunk) {
      ULONG written = 0;
      const size_t n = std::min(chunk, bytes.size() - at);
      hr = stream->Write(bytes.data() + at, static_cast<ULONG>(n), &written);
    }
    return SUCCEEDED(hr) ? stream->Commit(0) : hr;
  }

  static std::vector<uint8_t> Pattern(size_t size)
  {
    std::vector<uint8_t> bytes(size);
    // i * 7 alone repeats every 256 bytes. The i / 251 part shifts it, so byte 256 is 1 where byte
    // 0 is 0, and a block put in the wrong place shows up.
    for (size_t i = 0; i < size; ++i)
      bytes[i] = static_cast<uint8_t>(i * 7 + i / 251);
    return bytes;
  }

  // Declared before obex_, so the object is released before the machine under it goes away.
  win::testing::TempMachine machine_{win::MachineKind::Instrument, "obex"};
  Ptr<IObex> obex_;
};

TEST_F(ObexPush, SearchAnnouncesEachDeviceOnceWithItsBag)
{
  // Started before the search, so the first scan already finds the phone's record.
  auto phone = StartPhone();
  RecordingSink sink;
  Ptr<IConnectionPoint> point;
  ASSERT_EQ(obex_.As<IConnectionPointContainer>()->FindConnectionPoint(IID_IObexSink, point.Out()), S_OK);
  DWORD cookie = 0;
  ASSERT_EQ(point->Advise(&sink, &cookie), S_OK);
  ASSERT_EQ(obex_->StartDeviceEnum(), S_OK);
  ASSERT_TRUE(sink.WaitFor(3));
  // A second scan finds nothing new.
  std::this_thread::sleep_for(std::chrono::milliseconds(kObexScanIntervalMs * 2));
  // Waits for the search thread to end, so no event can arrive after this and the count below is
  // final.
  obex_->StopDeviceEnum();
  // The sink is a local variable, so the service must give it up before the test returns.
  point->Unadvise(cookie);

  const auto events = sink.Events();
  ASSERT_EQ(events.size(), 3u);
  for (const auto& e : events) {
    EXPECT_EQ(e.code, OE_DEVICE_FOUND);
    EXPECT_EQ(Text(e.bag.Get(), u"Transport"), ServiceUuidText(CLSID_BthTransport));
  }
  // The events follow the order of the devices in the table: phone, laptop, then the one far away.
  IPropertyBag* phoneBag = events[0].bag.Get();
  EXPECT_EQ(Text(phoneBag, u"Name"), u"Phone");
  EXPECT_EQ(Text(phoneBag, u"Address"), u"00:19:AB:CD:EF:01");
  EXPECT_EQ(Text(phoneBag, u"ServiceUUID"), u"{00001105-0000-1000-8000-00805f9b34fb}");
  EXPECT_EQ(Number(phoneBag, u"Port"), static_cast<int32_t>(phone->Channel()));
  EXPECT_EQ(Text(events[1].bag.Get(), u"ServiceUUID"), u"{00001106-0000-1000-8000-00805f9b34fb}");
  // The laptop offers no object push, so its bag has no Port.
  EXPECT_EQ(Number(events[1].bag.Get(), u"Port"), -1);
  // Out of reach: no services can be asked.
  EXPECT_EQ(Text(events[2].bag.Get(), u"Name"), u"Far away");
  EXPECT_EQ(Text(events[2].bag.Get(), u"ServiceUUID"), u"<none>");
  EXPECT_EQ(sink.refs.load(), 1u);
}

TEST_F(ObexPush, AChangedDeviceIsAnUpdateOfTheSameBagOnlyWhenAsked)
{
  for (const bool updates : {false, true}) {
    SCOPED_TRACE(updates);
    // Each round starts a new search that remembers no devices, so three found events are expected
    // again. The peer of the round before is gone by then, and its record with it.
    obex_->StopDeviceEnum();
    obex_.As<IObexCaps>()->SetCaps(updates ? SEND_DEVICE_UPDATES : 0);
    RecordingSink sink;
    Ptr<IConnectionPoint> point;
    obex_.As<IConnectionPointContainer>()->FindConnectionPoint(IID_IObexSink, point.Out());
    DWORD cookie = 0;
    ASSERT_EQ(point->Advise(&sink, &cookie), S_OK);
    ASSERT_EQ(obex_->StartDeviceEnum(), S_OK);
    ASSERT_TRUE(sink.WaitFor(3));
    // The phone starts its object-push service after it was found.
    auto phone = StartPhone();
    if (updates)
      ASSERT_TRUE(sink.WaitFor(4));
    else
      std::this_thread::sleep_for(std::chrono::milliseconds(kObexScanIntervalMs * 3));
    obex_->StopDeviceEnum();
    point->Unadvise(cookie);
    const auto events = sink.Events();
    // Without the capability the changed phone must stay silent over several scans; with it,
    // exactly one more event comes.
    ASSERT_EQ(events.size(), updates ? 4u : 3u);
    if (updates) {
      EXPECT_EQ(events[3].code, OE_DEVICE_UPDATED);
      // The update refills the bag handed out at the start, so a client that kept it sees the new
      // services there.
      EXPECT_EQ(events[3].bag.Get(), events[0].bag.Get());
      EXPECT_EQ(Text(events[3].bag.Get(), u"ServiceUUID"), u"{00001105-0000-1000-8000-00805f9b34fb}");
    }
  }
}

TEST_F(ObexPush, APushArrivesWholeAndIsLoggedInOrder)
{
  auto phone = StartPhone();
  Ptr<IObexDevice> device = Bind(u"00:19:AB:CD:EF:01");
  ASSERT_TRUE(device);
  const std::vector<uint8_t> bytes = Pattern(12345);
  ASSERT_EQ(device->Connect(nullptr, 0, nullptr), S_OK);
  // Writes smaller and larger than one packet.
  EXPECT_EQ(Push(device.Get(), u"first.sor", bytes, 5000), S_OK);
  EXPECT_EQ(Push(device.Get(), u"small.sor", Pattern(10), 3), S_OK);
  // An object without bytes must still be stored, as an empty one.
  EXPECT_EQ(Push(device.Get(), u"empty.sor", {}, 1), S_OK);
  Ptr<IHeaderCollection> none(static_cast<IHeaderCollection*>(CreateHeaderCollectionObject()));
  EXPECT_EQ(device->Disconnect(none.Get()), S_OK);
  // The peer notes CLOSED as its last line for the connection, so after this the log can be
  // compared as a whole.
  ASSERT_TRUE(phone->WaitFor("CLOSED", 5000));

  EXPECT_EQ(phone->Log(), (std::vector<std::string>{"CONNECT", "PUT first.sor 12345", "STORED first.sor 12345",
                                                    "PUT small.sor 10", "STORED small.sor 10", "PUT empty.sor 0",
                                                    "STORED empty.sor 0", "DISCONNECT", "CLOSED"}));
  EXPECT_EQ(phone->Received().at(u"first.sor"), bytes);
  EXPECT_EQ(phone->Received().at(u"small.sor"), Pattern(10));
  // The peer took this address from the eight bytes sent ahead of the first packet.
  EXPECT_EQ(phone->LastCaller(), kRadio);
  // The peer also writes each object to the inbox folder, so the file is compared as well as the
  // copy in memory.
  std::ifstream kept(machine_.Root() / "inbox" / "first.sor", std::ios::binary);
  EXPECT_EQ(std::vector<uint8_t>(std::istreambuf_iterator<char>(kept), {}), bytes);
}

TEST_F(ObexPush, RefusalsAndFailuresOfThePeerAreReported)
{
  PushPeerOptions options;
  options.refusedNames = {u"refused.sor"};
  // These names are accepted at first and fail only when body data arrives, unlike the refused
  // name.
  options.failingNames = {u"failing.sor", u"big.sor"};
  auto phone = StartPhone(options);
  Ptr<IObexDevice> device = Bind(u"00:19:AB:CD:EF:01");
  ASSERT_TRUE(device);

  Ptr<IStream> stream;
  EXPECT_EQ(device->Put(Headers(u"x.sor", 1).Get(), stream.Out()), OBEX_E_NOT_CONNECTED);
  ASSERT_EQ(device->Connect(nullptr, 0, nullptr), S_OK);
  // The refusal is returned by Put itself, before any data is written, and no stream is handed
  // out.
  EXPECT_EQ(device->Put(Headers(u"refused.sor", 1).Get(), stream.Out()), OBEX_E_RESPONSE(kForbidden));
  EXPECT_FALSE(stream);
  // A small object fails at its commit, a large one at the write that
  // fills the first packet.
  EXPECT_EQ(Push(device.Get(), u"failing.sor", Pattern(100), 100), OBEX_E_RESPONSE(kInternalError));
  {
    ASSERT_EQ(device->Put(Headers(u"big.sor", 5000).Get(), stream.Out()), S_OK);
    ULONG written = 0;
    EXPECT_EQ(stream->Write(Pattern(5000).data(), 5000, &written), OBEX_E_RESPONSE(kInternalError));
    // The failure of the write is reported again by Commit.
    EXPECT_EQ(stream->Commit(0), OBEX_E_RESPONSE(kInternalError));
    // Releasing the stream of a PUT that has already failed sends no abort; the log below goes
    // from FAILED straight on to the next PUT.
    stream.Reset();
  }
  // The session goes on after each.
  EXPECT_EQ(Push(device.Get(), u"good.sor", Pattern(3000), 1000), S_OK);
  // A stream given up before its commit aborts its PUT.
  ASSERT_EQ(device->Put(Headers(u"dropped.sor", 10).Get(), stream.Out()), S_OK);
  stream.Reset();
  // The log keeps the name as it was sent, while the object is stored under its last part, up.sor.
  EXPECT_EQ(Push(device.Get(), u"..\\up.sor", Pattern(5), 5), S_OK);
  // Nothing is left of this name without its folder part, so the peer answers with a bad request.
  EXPECT_EQ(Push(device.Get(), u"..", Pattern(5), 5), OBEX_E_RESPONSE(kBadRequest));
  // Releasing the device ends the connection without a DISCONNECT, so CLOSED follows directly in
  // the log.
  device.Reset();
  ASSERT_TRUE(phone->WaitFor("CLOSED", 5000));

  EXPECT_EQ(phone->Log(),
            (std::vector<std::string>{"CONNECT", "REFUSED refused.sor", "PUT failing.sor 100", "FAILED failing.sor",
                                      "PUT big.sor 5000", "FAILED big.sor", "PUT good.sor 3000", "STORED good.sor 3000",
                                      "PUT dropped.sor 10", "ABORT", "PUT ..\\up.sor 5", "STORED up.sor 5",
                                      "REFUSED ..", "CLOSED"}));
  EXPECT_TRUE(fs::exists(machine_.Root() / "inbox" / "up.sor"));
  // This is where the file would land if the folder part of the name were followed out of the
  // inbox.
  EXPECT_FALSE(fs::exists(machine_.Root() / "up.sor"));
}

TEST_F(ObexPush, DevicesThatCannotTakeAPush)
{
  Ptr<IPropertyBag> bag(static_cast<IPropertyBag*>(CreatePropertyBagObject()));
  Ptr<IObexDevice> device;
  // The bag is still empty, so there is no address to read.
  EXPECT_EQ(obex_->BindToDevice(bag.Get(), device.Out()), E_INVALIDARG);
  VARIANT value;
  VariantInit(&value);
  value.vt = VT_BSTR;
  value.bstrVal = SysAllocString(u"0A:0B:0C:0D:0E:0F");
  bag->Write(u"Address", &value);
  VariantClear(&value);
  // The device is in the table but has no folder, which counts as not found.
  EXPECT_EQ(obex_->BindToDevice(bag.Get(), device.Out()), OBEX_E_DEVICE_NOT_FOUND);
  // The laptop is in reach but offers no object push; the phone's service
  // is not running.
  for (const char16_t* address : {u"00:11:22:33:44:55", u"00:19:AB:CD:EF:01"}) {
    // Binding works for both because both have a folder; only Connect looks for the service and
    // fails.
    device = Bind(address);
    ASSERT_TRUE(device);
    EXPECT_EQ(device->Connect(nullptr, 0, nullptr), HRESULT_FROM_WIN32(WSASERVICE_NOT_FOUND));
  }
}

}  // namespace
