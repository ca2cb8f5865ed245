// The channel through which worker threads and document-level objects reach
// windows: a list of receiver windows, copied under the lock, then one window
// message to each, sent or posted with the lock released.
#pragma once

#include <afxwin.h>

#include <mutex>
#include <vector>

class MessageSource;

// Copying copies both fields; destroying one does not unsubscribe.
class MessageSubscription {
public:
  MessageSubscription() = default;
  MessageSubscription(MessageSource& source, HWND receiver);
  void Unsubscribe();
  bool IsEmpty() const { return source_ == nullptr; }
  HWND Receiver() const { return receiver_; }
  ~MessageSubscription() { source_ = nullptr; }
  MessageSubscription(const MessageSubscription&) = default;
  MessageSubscription& operator=(const MessageSubscription&) = default;

private:
  MessageSource* source_ = nullptr;
  HWND receiver_ = nullptr;
};

class MessageSource {
public:
  explicit MessageSource(UINT message) : message_(message) {}
  MessageSource(const MessageSource&) = delete;
  MessageSource& operator=(const MessageSource&) = delete;

  // Empty when the receiver is listed already.
  MessageSubscription AddReceiver(HWND receiver);
  bool IsSubscribed(HWND receiver) const;
  void RemoveReceiver(HWND receiver);
  std::vector<HWND> GetReceivers() const;
  // The last receiver's result, 0 without receivers.
  LRESULT Send(WPARAM wParam, LPARAM lParam) const;
  // The same, counting the receivers that were live windows when sent to.
  LRESULT Send(WPARAM wParam, LPARAM lParam, size_t& delivered) const;
  void Post(WPARAM wParam, LPARAM lParam) const;
  UINT Message() const { return message_; }

private:
  const UINT message_;
  // Recursive: the subscription's constructor checks IsSubscribed while
  // AddReceiver holds it.
  mutable std::recursive_mutex lock_;
  std::vector<HWND> receivers_;
};

// Owned by a receiving window: destroying or clearing it unsubscribes all.
class MessageSubscriptionList {
public:
  MessageSubscriptionList() = default;
  ~MessageSubscriptionList() { Clear(); }
  MessageSubscriptionList(const MessageSubscriptionList&) = delete;
  MessageSubscriptionList& operator=(const MessageSubscriptionList&) = delete;
  void Add(const MessageSubscription& subscription) { subscriptions_.push_back(subscription); }
  void Clear();
  size_t Size() const { return subscriptions_.size(); }

private:
  std::vector<MessageSubscription> subscriptions_;
};
