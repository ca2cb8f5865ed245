// Message sources: subscriptions, delivery order and results, and events
// raised from worker threads while receivers come and go.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "ToolkitTestSupport.h"
#include "devui/MessageSource.h"

namespace {

constexpr UINT WM_TEST_EVENT = WM_USER + 29;

// A window that answers the event with a fixed result and counts it.
class CReceiver : public CWnd {
public:
  explicit CReceiver(LRESULT answer) : answer_(answer)
  {
    EXPECT_TRUE(CreateEx(0, u"Static", u"", WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0));
  }
  ~CReceiver() override { DestroyWindow(); }
  std::atomic<int> received{0};
  std::vector<WPARAM> values;

protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
  {
    if (message == WM_TEST_EVENT) {
      ++received;
      values.push_back(wParam);
      return answer_;
    }
    return CWnd::WindowProc(message, wParam, lParam);
  }

private:
  LRESULT answer_;
};

class SourcesTest : public ToolkitTest {};

TEST_F(SourcesTest, SendReturnsTheLastReceiversResultAndPostQueues)
{
  MessageSource source(WM_TEST_EVENT);
  EXPECT_EQ(source.Send(1, 0), 0);
  source.Post(1, 0);
  CReceiver five(5), zero(0), seven(7);
  MessageSubscriptionList list;
  for (CReceiver* r : {&five, &zero, &seven})
    list.Add(source.AddReceiver(r->m_hWnd));
  EXPECT_EQ(source.Send(3, 0), 7);
  EXPECT_EQ(source.GetReceivers(), (std::vector<HWND>{five.m_hWnd, zero.m_hWnd, seven.m_hWnd}));
  source.Post(4, 0);
  EXPECT_EQ(five.values, (std::vector<WPARAM>{3}));
  PumpUntilIdle();
  EXPECT_EQ(five.values, (std::vector<WPARAM>{3, 4}));
  EXPECT_EQ(seven.values, (std::vector<WPARAM>{3, 4}));
  list.Clear();
  EXPECT_TRUE(source.GetReceivers().empty());
}

TEST_F(SourcesTest, SubscribingTwiceGivesAnEmptySubscriptionAndOneDelivery)
{
  MessageSource source(WM_TEST_EVENT);
  CReceiver r(1);
  MessageSubscription first = source.AddReceiver(r.m_hWnd);
  MessageSubscription second = source.AddReceiver(r.m_hWnd);
  EXPECT_FALSE(first.IsEmpty());
  EXPECT_TRUE(second.IsEmpty());
  source.Send(0, 0);
  EXPECT_EQ(r.received.load(), 1);
  // Unsubscribing twice, or after the source let go, changes nothing.
  second.Unsubscribe();
  EXPECT_TRUE(source.IsSubscribed(r.m_hWnd));
  MessageSubscription copy = first;
  first.Unsubscribe();
  EXPECT_FALSE(source.IsSubscribed(r.m_hWnd));
  copy.Unsubscribe();
  source.RemoveReceiver(r.m_hWnd);
  EXPECT_EQ(ExpectFatal([&] { source.AddReceiver(nullptr); }).expression,
            "receiver && \"Anonymous receivers not allowed\"");
}

TEST_F(SourcesTest, DestroyingTheListUnsubscribesAndASubscriptionAloneDoesNot)
{
  MessageSource source(WM_TEST_EVENT);
  CReceiver r(1);
  {
    MessageSubscription kept = source.AddReceiver(r.m_hWnd);
  }
  EXPECT_TRUE(source.IsSubscribed(r.m_hWnd));
  source.RemoveReceiver(r.m_hWnd);
  {
    MessageSubscriptionList list;
    list.Add(source.AddReceiver(r.m_hWnd));
    list.Add(MessageSubscription());  // harmless
  }
  EXPECT_FALSE(source.IsSubscribed(r.m_hWnd));
}

TEST_F(SourcesTest, WorkersRaiseEventsWhileReceiversComeAndGo)
{
  MessageSource source(WM_TEST_EVENT);
  CReceiver steady(1);
  MessageSubscriptionList steadyList;
  steadyList.Add(source.AddReceiver(steady.m_hWnd));
  std::atomic<bool> stop{false};
  std::atomic<int> sent{0};
  std::atomic<int> running{3};
  std::vector<std::thread> workers;
  for (int w = 0; w < 3; ++w)
    workers.emplace_back([&] {
      while (!stop) {
        source.Send(1, 0);  // waits for the user-interface thread
        source.Post(2, 0);
        ++sent;
      }
      --running;
    });
  // The user-interface thread subscribes and unsubscribes windows, creates
  // and destroys them, and answers the workers' sends meanwhile.
  for (int round = 0; round < 60; ++round) {
    auto transient = std::make_unique<CReceiver>(9);
    MessageSubscriptionList list;
    list.Add(source.AddReceiver(transient->m_hWnd));
    for (int i = 0; i < 5; ++i)
      PumpUntilIdle();
    list.Clear();
    transient.reset();  // may still be in a worker's copy: the send returns 0
    PumpUntilIdle();
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (sent < 30 && std::chrono::steady_clock::now() < deadline) {
    PumpUntilIdle();
    std::this_thread::yield();
  }
  stop = true;
  // Sends still in flight need the user-interface thread to answer them.
  while (running > 0) {
    MSG msg;
    ::PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);
    std::this_thread::yield();
  }
  for (auto& t : workers)
    t.join();
  PumpUntilIdle();
  EXPECT_GE(sent.load(), 30);
  EXPECT_GE(steady.received.load(), sent.load());
  EXPECT_EQ(source.GetReceivers(), (std::vector<HWND>{steady.m_hWnd}));
}

}  // namespace
