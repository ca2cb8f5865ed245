/*
 * Plays the receiving end of an object push. The constructor opens a loopback listener, takes a
 * channel for its port, publishes the service record and starts a thread in Serve, which handles
 * one connection after another. ServeConnection reads the caller's address and then answers
 * request packets one by one, gathering a PUT's body until its final packet. The log, the received
 * objects and the last caller are shared with the test's thread under lock_.
 */
#include "net/obex/ObexPushPeer.h"

#include <chrono>
#include <fstream>
#include <optional>

#include "PeerSocket.h"
#include "net/bluetooth_world.h"
#include "net/obex/ObexPacket.h"
#include "standin/text.h"
#include "win/obex.h"

namespace net::obex {

namespace {

// The object's name without any folder part; empty when nothing is left.
std::u16string StoredName(const std::u16string& name)
{
  const size_t cut = name.find_last_of(u"\\/");
  std::u16string leaf = cut == std::u16string::npos ? name : name.substr(cut + 1);
  if (leaf == u"." || leaf == u"..")
    leaf.clear();
  return leaf;
}

}  // namespace

ObexPushPeer::ObexPushPeer(PushPeerOptions options) : options_(std::move(options))
{
  uint16_t port = 0;
  const int fd = peer::ListenLoopback(port);
  if (fd < 0)
    return;
  // Channel 0 means that none could be taken; the listener is then closed and no service is
  // published.
  channel_ = bt::TakeChannel(options_.bluetoothFolder, 0, port, channelFile_);
  if (channel_ == 0) {
    peer::Close(fd);
    return;
  }
  bt::ServiceRecord record;
  record.serviceClass = OBEXObjectPushServiceClass_UUID;
  record.name = "OBEX Object Push";
  record.channel = channel_;
  record.record = {0x35, 0x03, 0x19, 0x11, 0x05};  // the class list alone
  record_ = bt::AddServiceIn(options_.bluetoothFolder, record);
  // Set before the thread starts, because Serve reads it at once.
  listener_ = fd;
  thread_ = std::thread([this] { Serve(); });
}

ObexPushPeer::~ObexPushPeer()
{
  // Stopping the listener wakes Accept and lets Serve return. The descriptor is closed only after
  // the join, so the thread cannot use a number that was already given out again.
  if (listener_ >= 0) {
    peer::StopListening(listener_);
    if (thread_.joinable())
      thread_.join();
    peer::Close(listener_);
  }
  if (record_ != 0)
    bt::RemoveServiceIn(options_.bluetoothFolder, record_);
  std::error_code error;
  if (!channelFile_.empty())
    std::filesystem::remove(channelFile_, error);
}

void ObexPushPeer::Note(std::string line)
{
  std::lock_guard<std::mutex> hold(lock_);
  log_.push_back(std::move(line));
}

std::vector<std::string> ObexPushPeer::Log() const
{
  std::lock_guard<std::mutex> hold(lock_);
  return log_;
}

std::map<std::u16string, std::vector<uint8_t>> ObexPushPeer::Received() const
{
  std::lock_guard<std::mutex> hold(lock_);
  return received_;
}

uint64_t ObexPushPeer::LastCaller() const
{
  std::lock_guard<std::mutex> hold(lock_);
  return caller_;
}

// Looks through the whole log, so a line noted before the call counts too. The log is checked at
// least once even with a timeout of 0, and the lock is free during each sleep so that Note can add
// lines.
bool ObexPushPeer::WaitFor(const std::string& line, unsigned timeoutMs) const
{
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  do {
    {
      std::lock_guard<std::mutex> hold(lock_);
      for (const std::string& logged : log_)
        if (logged == line)
          return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  } while (std::chrono::steady_clock::now() < end);
  return false;
}

void ObexPushPeer::Serve()
{
  for (;;) {
    const int fd = peer::Accept(listener_);
    if (fd < 0)
      return;
    ServeConnection(fd);
    peer::Close(fd);
  }
}

void ObexPushPeer::ServeConnection(int fd)
{
  // The caller's radio address comes first, little-endian.
  uint8_t preamble[8];
  if (!peer::ReceiveAll(fd, preamble, sizeof preamble))
    return;
  uint64_t caller = 0;
  // Starts at the last byte, so 01 00 00 98 80 00 00 00 becomes 0x008098000001.
  for (int i = 7; i >= 0; --i)
    caller = caller << 8 | preamble[i];
  {
    std::lock_guard<std::mutex> hold(lock_);
    caller_ = caller;
  }

  bool connected = false;
  // The PUT in progress.
  bool putting = false;
  std::u16string name;
  std::vector<uint8_t> body;

  for (;;) {
    uint8_t prefix[kPacketPrefix];
    if (!peer::ReceiveAll(fd, prefix, sizeof prefix))
      break;
    const size_t length = AnnouncedLength(prefix);
    // A shorter length would make the subtraction below wrap round to a huge size.
    if (length < kPacketPrefix)
      break;
    std::vector<uint8_t> whole(prefix, prefix + kPacketPrefix);
    whole.resize(length);
    if (!peer::ReceiveAll(fd, whole.data() + kPacketPrefix, length - kPacketPrefix))
      break;
    const uint8_t code = whole[0];
    // Only a CONNECT request carries the extra fields, so its opcode decides how the packet is
    // decoded.
    std::optional<Packet> request = Decode(whole.data(), whole.size(), code == kConnect);
    Packet answer;
    answer.code = kSuccess;
    // An oversized packet has been read to its end by now, so the next read still starts at a
    // packet boundary.
    if (!request || length > options_.maxPacket) {
      answer.code = kBadRequest;
      putting = false;
    } else if (code == kConnect) {
      connected = true;
      answer.connectFields = true;
      answer.maxPacket = options_.maxPacket;
      Note("CONNECT");
    } else if (code == kDisconnect) {
      connected = false;
      putting = false;
      Note("DISCONNECT");
    } else if (code == kAbort) {
      putting = false;
      Note("ABORT");
    } else if (code == kPut || code == kPutFinal) {
      if (!connected) {
        answer.code = kBadRequest;
      } else {
        // Only the first packet of a PUT names the object; the following ones add to the same name
        // and body.
        if (!putting) {
          const Header* named = request->Find(kName);
          const Header* sized = request->Find(kLength);
          name = named ? named->text : std::u16string();
          body.clear();
          // A refused PUT leaves putting false, so body headers in this same packet are skipped
          // and the refusal stays the answer.
          if (options_.refusedNames.count(name) != 0) {
            answer.code = kForbidden;
            Note("REFUSED " + win::Utf16ToUtf8(name));
          } else if (StoredName(name).empty()) {
            answer.code = kBadRequest;
            Note("REFUSED " + win::Utf16ToUtf8(name));
          } else {
            putting = true;
            Note("PUT " + win::Utf16ToUtf8(name) + " " + (sized ? std::to_string(sized->value) : std::string("-")));
          }
        }
        for (const Header& header : request->headers) {
          if (!putting || (header.id != kBody && header.id != kEndOfBody))
            continue;
          // The failure comes with the first body header, so the log shows the PUT line before the
          // FAILED one.
          if (options_.failingNames.count(name) != 0) {
            answer.code = kInternalError;
            putting = false;
            Note("FAILED " + win::Utf16ToUtf8(name));
            break;
          }
          body.insert(body.end(), header.bytes.begin(), header.bytes.end());
        }
        if (putting && code == kPutFinal) {
          putting = false;
          const std::u16string leaf = StoredName(name);
          if (!options_.inbox.empty()) {
            std::error_code error;
            std::filesystem::create_directories(options_.inbox, error);
            std::ofstream out(options_.inbox / win::Utf16ToUtf8(leaf), std::ios::binary);
            out.write(reinterpret_cast<const char*>(body.data()), static_cast<std::streamsize>(body.size()));
          }
          {
            // The lock ends with this block because Note takes it again and the mutex is not
            // recursive.
            std::lock_guard<std::mutex> hold(lock_);
            received_[leaf] = body;
          }
          // Noted after the object is in received_, so a test that waited for this line finds it
          // there.
          Note("STORED " + win::Utf16ToUtf8(leaf) + " " + std::to_string(body.size()));
        } else if (putting) {
          answer.code = kContinue;
        }
      }
    } else {
      answer.code = kBadRequest;
    }
    if (!peer::SendAll(fd, Encode(answer)))
      break;
  }
  // Comes last for a connection whose address was read, whether the caller closed it or a read or
  // send failed.
  Note("CLOSED");
}

}  // namespace net::obex
