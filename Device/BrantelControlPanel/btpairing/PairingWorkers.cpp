/*
 * Does the Bluetooth work on a worker thread and reports through the poster alone. A search runs
 * one lookup twice, first for addresses and then for names, and posts a result for each pass;
 * pairing sets a PIN, waits, connects and authenticates. Each path posts a closing event,
 * SearchEnded, WorkEnded or a Message with endsWork, without which the dialog would refuse further
 * work.
 */
#include "PairingWorkers.h"

#include <cstring>

#include "win/timeapi.h"

namespace {

constexpr DWORD kResultBufferBytes = 5000;
constexpr DWORD kWaitStepMs = 1000;
constexpr int kMaxPinCharacters = 16;

PairingEvent Event(PairingEvent::Kind kind)
{
  PairingEvent event;
  event.kind = kind;
  return event;
}

PairingEvent Message(LPCTSTR text, LPCTSTR caption)
{
  PairingEvent event = Event(PairingEvent::Kind::Message);
  event.text = text;
  event.caption = caption;
  return event;
}

// A result buffer that starts with a query set of the Bluetooth name space.
class ResultBuffer {
public:
  // 64-bit elements align the storage for the query set laid over it: 5000 / 8 = 625 elements.
  ResultBuffer() : storage_(kResultBufferBytes / sizeof(uint64_t)) {}

  // Clears the previous result, so names and addresses must be copied out before the next lookup.
  WSAQUERYSETW* Prepare()
  {
    std::memset(storage_.data(), 0, kResultBufferBytes);
    auto* set = reinterpret_cast<WSAQUERYSETW*>(storage_.data());
    set->dwSize = sizeof(WSAQUERYSETW);
    set->dwNameSpace = NS_BTH;
    return set;
  }

  const WSAQUERYSETW* Result() const { return reinterpret_cast<const WSAQUERYSETW*>(storage_.data()); }

private:
  std::vector<uint64_t> storage_;
};

// The remote address of the result's first address entry, or 0.
BtAddress AddressOf(const WSAQUERYSETW* result)
{
  if (result->dwNumberOfCsAddrs == 0 || result->lpcsaBuffer == nullptr ||
      result->lpcsaBuffer[0].RemoteAddr.lpSockaddr == nullptr)
    return 0;
  // Copied out instead of cast, so the address needs no particular alignment in the buffer.
  SOCKADDR_BTH address{};
  std::memcpy(&address, result->lpcsaBuffer[0].RemoteAddr.lpSockaddr, sizeof address);
  return address.btAddr;
}

// False on any error, so the end of the results and a failure both end the caller's loop.
bool Next(uint64_t lookup, DWORD flags, ResultBuffer& buffer)
{
  DWORD length = kResultBufferBytes;
  return BtLookupNext(lookup, flags, length, buffer.Prepare()) == 0;
}

}  // namespace

void RunInquiry(const std::atomic<bool>& stop, const PairingPoster& post)
{
  WSAQUERYSETW query{};
  query.dwSize = sizeof query;
  query.dwNameSpace = NS_BTH;
  uint64_t lookup = 0;
  const bool begun = BtLookupBegin(&query, kLookupContainers, lookup) == 0;
  ResultBuffer buffer;
  PairingEvent found = Event(PairingEvent::Kind::Found);
  if (begun) {
    while (!stop && Next(lookup, kLookupReturnAddress, buffer))
      found.found.push_back(AddressOf(buffer.Result()));
  }
  // Posted even when the lookup could not begin or found nothing, so the dialog's list is still
  // replaced.
  post(std::move(found));
  if (stop) {
    post(Event(PairingEvent::Kind::SearchEnded));
    if (begun)
      BtLookupEnd(lookup);
    return;
  }
  PairingEvent names = Event(PairingEvent::Kind::Names);
  DWORD none = 0;
  // Rewinds the lookup so that the second pass goes through the results from the start.
  if (begun && BtLookupNext(lookup, kLookupResetIterator, none, nullptr) == 0) {
    while (!stop && Next(lookup, kLookupReturnName | kLookupReturnAddress, buffer)) {
      const WSAQUERYSETW* result = buffer.Result();
      // A device without a name is left out and keeps its row with the address alone.
      if (result->lpszServiceInstanceName != nullptr && result->lpszServiceInstanceName[0] != u'\0')
        names.names.emplace_back(AddressOf(result), CString(result->lpszServiceInstanceName));
    }
  }
  post(std::move(names));
  post(Event(PairingEvent::Kind::SearchEnded));
  if (begun)
    BtLookupEnd(lookup);
}

void RunPair(BtAddress address, const CString& pin, const std::atomic<bool>& stop, const PairingPoster& post)
{
  uint8_t bytes[kMaxPinCharacters] = {};
  const int length = std::min(pin.GetLength(), kMaxPinCharacters);
  // The low byte of each character is sent: "1234" becomes 31 32 33 34 (hexadecimal) with length
  // 4.
  for (int i = 0; i < length; ++i)
    bytes[i] = static_cast<uint8_t>(pin[i] & 0xff);
  BtSetPin(address, bytes, static_cast<DWORD>(length));
  // Only a device without key or PIN is paired: an attempt that ends in no
  // pairing takes its PIN back, or the list would mark the device paired.
  for (int step = 0; step < kPairWaitSteps && !stop; ++step)
    Sleep(kWaitStepMs);
  // The wait lasts up to 10 steps of 1000 ms, and `stop` is looked at before each.
  if (stop) {
    BtRevokePin(address);
    post(Event(PairingEvent::Kind::WorkEnded));
    return;
  }
  uint16_t connection = 0;
  DWORD result = BtCreateConnection(address, connection);
  if (result != ERROR_SUCCESS) {
    // This box leaves endsWork unset, because the "Pairing failed!" box below follows it and ends
    // the work.
    post(Message(u"Connection failed", u"Error"));
  } else {
    // The outcome rests on authentication; the connection is closed whether or not it succeeds.
    result = BtAuthenticate(address);
    BtCloseConnection(connection);
  }
  if (result != ERROR_SUCCESS)
    BtRevokePin(address);
  // The list is read again once the outcome's box is answered, as one event:
  // a refill coming later would take the selection made meanwhile.
  PairingEvent outcome =
      result == ERROR_SUCCESS ? Message(u"Pairing succeeded!", u"Success") : Message(u"Pairing failed!", u"Error");
  outcome.endsWork = true;
  post(std::move(outcome));
}

// Both go, since a key or a PIN alone would keep the device marked as paired.
void RunUnpair(BtAddress address, const PairingPoster& post)
{
  BtRevokePin(address);
  BtRevokeLinkKey(address);
  post(Event(PairingEvent::Kind::WorkEnded));
}
