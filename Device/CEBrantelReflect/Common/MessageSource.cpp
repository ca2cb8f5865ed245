/*
 * Delivers one window message to a changing list of windows. AddReceiver hands out a subscription
 * that later takes its window off the list, and MessageSubscriptionList ends a whole set of them
 * at once. lock_ guards the list, while sending and posting work on a copy of it.
 */
#include "devui/MessageSource.h"

#include <algorithm>

#include "devui/FatalAssertion.h"

namespace {
constexpr const char* kAssertSource = "MessageSource";
}

MessageSubscription::MessageSubscription(MessageSource& source, HWND receiver) : source_(&source), receiver_(receiver)
{
  FATAL_ASSERT(receiver && "Anonymous receiver not supported");
  FATAL_ASSERT(source.IsSubscribed(receiver));
}

// Does nothing for an empty subscription or a window already removed, so it may be called twice.
// The source must still exist at that time.
void MessageSubscription::Unsubscribe()
{
  if (source_ != nullptr && source_->IsSubscribed(receiver_))
    source_->RemoveReceiver(receiver_);
}

// A window already on the list gets an empty subscription back, so the earlier one stays in charge
// of removal. The constructor calls IsSubscribed while guard is still held, so lock_ must be a
// mutex that one thread can take twice.
MessageSubscription MessageSource::AddReceiver(HWND receiver)
{
  FATAL_ASSERT(receiver && "Anonymous receivers not allowed");
  std::lock_guard guard(lock_);
  if (std::find(receivers_.begin(), receivers_.end(), receiver) != receivers_.end())
    return {};
  receivers_.push_back(receiver);
  return MessageSubscription(*this, receiver);
}

bool MessageSource::IsSubscribed(HWND receiver) const
{
  std::lock_guard guard(lock_);
  return std::find(receivers_.begin(), receivers_.end(), receiver) != receivers_.end();
}

void MessageSource::RemoveReceiver(HWND receiver)
{
  std::lock_guard guard(lock_);
  receivers_.erase(std::remove(receivers_.begin(), receivers_.end(), receiver), receivers_.end());
}

std::vector<HWND> MessageSource::GetReceivers() const
{
  std::lock_guard guard(lock_);
  return receivers_;
}

LRESULT MessageSource::Send(WPARAM wParam, LPARAM lParam) const
{
  size_t delivered = 0;
  return Send(wParam, lParam, delivered);
}

LRESULT MessageSource::Send(WPARAM wParam, LPARAM lParam, size_t& delivered) const
{
  LRESULT result = 0;
  delivered = 0;
  // Looping over a copy leaves lock_ free during SendMessageW, so a receiver may unsubscribe while
  // handling the message. With several receivers the last one's result is returned, with none 0.
  for (HWND receiver : GetReceivers()) {
    if (::IsWindow(receiver))
      ++delivered;
    result = ::SendMessageW(receiver, message_, wParam, lParam);
  }
  return result;
}

void MessageSource::Post(WPARAM wParam, LPARAM lParam) const
{
  for (HWND receiver : GetReceivers())
    ::PostMessageW(receiver, message_, wParam, lParam);
}

void MessageSubscriptionList::Clear()
{
  for (MessageSubscription& subscription : subscriptions_)
    subscription.Unsubscribe();
  subscriptions_.clear();
}
