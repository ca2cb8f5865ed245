// Connection points: a sink advised on the sample server's events hears
// them until it unadvises.
#include <thread>
#include <vector>

#include "../tests/sample_server/SampleServer.h"
#include "ComFixture.h"
#include "win/ComPtr.h"

namespace {

using win::com::Ptr;

// Takes the sample counter's connection point through one life cycle: lookup, advising,
// enumeration, notification, unadvising and release of the library. Increment on the counter leads
// to Changed on the advised sinks, which append the new total to a vector that the test compares.
// The sinks live on the stack and count references without deleting themselves, so their count
// shows what the point still holds. A second sink type, which lacks the event interface, covers
// the refusal.
class Sink final : public ICounterEvents {
public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override
  {
    *ppv = nullptr;
    if (!IsEqualIID(riid, IID_IUnknown) && !IsEqualIID(riid, __uuidof(ICounterEvents)))
      return E_NOINTERFACE;
    AddRef();
    *ppv = this;
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
  ULONG STDMETHODCALLTYPE Release() override { return --refs; }
  HRESULT STDMETHODCALLTYPE Changed(LONG value) override
  {
    heard.push_back(value);
    // The value is recorded first, so a sink that leaves during a notification keeps that one.
    // Unadvise releases the sink while Changed is still running; Release deletes nothing, so the
    // members stay valid.
    if (unadviseOnNotify)
      point->Unadvise(cookie);
    return S_OK;
  }

  std::atomic<ULONG> refs{1};
  std::vector<LONG> heard;
  bool unadviseOnNotify = false;
  // Borrowed: no reference is taken, so the test keeps the point alive for as long as the sink may
  // use it.
  IConnectionPoint* point = nullptr;
  DWORD cookie = 0;
};

// A sink of another interface.
class Stranger final : public IUnknown {
public:
  // Answers for IUnknown alone, so a query for ICounterEvents fails. No reference is taken here,
  // as AddRef and Release return fixed numbers.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override
  {
    *ppv = IsEqualIID(riid, IID_IUnknown) ? this : nullptr;
    return *ppv ? S_OK : E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
};

TEST_F(ComTest, AdvisedSinkHearsEventsUntilUnadvised)
{
  RegisterSample();
  Ptr<ICounter> counter;
  ASSERT_EQ(CoCreateInstance(CLSID_SampleCounter, nullptr, CLSCTX_INPROC_SERVER, __uuidof(ICounter), counter.OutVoid()),
            S_OK);
  auto container = counter.As<IConnectionPointContainer>();
  ASSERT_TRUE(container);
  Ptr<IConnectionPoint> point;
  EXPECT_EQ(container->FindConnectionPoint(IID_IDispatch, point.Out()), CONNECT_E_NOCONNECTION);
  ASSERT_EQ(container->FindConnectionPoint(__uuidof(ICounterEvents), point.Out()), S_OK);
  IID iid{};
  ASSERT_EQ(point->GetConnectionInterface(&iid), S_OK);
  EXPECT_EQ(iid, __uuidof(ICounterEvents));
  Ptr<IConnectionPointContainer> back;
  ASSERT_EQ(point->GetConnectionPointContainer(back.Out()), S_OK);
  EXPECT_EQ(back.Get(), container.Get());

  Sink first, second;
  Stranger stranger;
  DWORD c1 = 0, c2 = 0, c3 = 0;
  EXPECT_EQ(point->Advise(&stranger, &c3), CONNECT_E_CANNOTCONNECT);
  ASSERT_EQ(point->Advise(&first, &c1), S_OK);
  ASSERT_EQ(point->Advise(&second, &c2), S_OK);
  EXPECT_NE(c1, c2);
  EXPECT_EQ(first.refs, 2u);  // the point holds each sink once

  // The enumeration lists both, with a reference each.
  Ptr<IEnumConnections> list;
  ASSERT_EQ(point->EnumConnections(list.Out()), S_OK);
  CONNECTDATA data[3];
  ULONG fetched = 0;
  EXPECT_EQ(list->Next(3, data, &fetched), S_FALSE);
  ASSERT_EQ(fetched, 2u);
  EXPECT_EQ(data[0].dwCookie, c1);
  for (ULONG i = 0; i < fetched; ++i)
    data[i].pUnk->Release();
  // References handed out by the enumeration must be gone before the count of the first sink is
  // expected to fall back to 1.
  list.Reset();

  LONG value = 0;
  // The total runs 0 + 3 = 3, then 3 + 4 = 7. The join ends the thread before the vectors are
  // read, so they need no lock.
  counter->Increment(3, &value);
  // Events from another thread reach the sinks as well.
  std::thread([&] { counter->Increment(4, nullptr); }).join();
  EXPECT_EQ(first.heard, (std::vector<LONG>{3, 7}));
  EXPECT_EQ(second.heard, (std::vector<LONG>{3, 7}));

  ASSERT_EQ(point->Unadvise(c1), S_OK);
  EXPECT_EQ(point->Unadvise(c1), CONNECT_E_NOCONNECTION);
  EXPECT_EQ(first.refs, 1u);
  // A sink may unadvise inside its own notification.
  second.point = point.Get();
  second.cookie = c2;
  second.unadviseOnNotify = true;
  // The second sink hears 8 and leaves, so it misses 9; the first, already unadvised, hears
  // neither.
  counter->Increment(1, nullptr);
  counter->Increment(1, nullptr);
  EXPECT_EQ(first.heard, (std::vector<LONG>{3, 7}));
  EXPECT_EQ(second.heard, (std::vector<LONG>{3, 7, 8}));
  EXPECT_EQ(second.refs, 1u);

  Ptr<IEnumConnectionPoints> points;
  ASSERT_EQ(container->EnumConnectionPoints(points.Out()), S_OK);
  IConnectionPoint* found = nullptr;
  ASSERT_EQ(points->Next(1, &found, nullptr), S_OK);
  EXPECT_EQ(found, point.Get());
  found->Release();
  EXPECT_EQ(points->Next(1, &found, nullptr), S_FALSE);
  // The interfaces are let go before CoFreeUnusedLibraries, since live objects keep their library
  // loaded; left to the end of the scope, they would outlast the call.
  points.Reset();
  point.Reset();
  back.Reset();
  container.Reset();
  counter.Reset();
  CoFreeUnusedLibraries();
}

}  // namespace
