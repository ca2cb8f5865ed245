// A test peer: the object-push service of another device, played by this
// process in that device's Bluetooth folder (the folder its line of the
// device table names). It takes one connection at a time, answers CONNECT,
// PUT and DISCONNECT, keeps every object it receives (in memory and as a
// file in its inbox, under the object's name cut at '\' and '/') and logs
// what it was asked.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace net::obex {

struct PushPeerOptions {
  std::filesystem::path bluetoothFolder;
  std::filesystem::path inbox;  // none: objects are kept in memory only
  // PUTs of these names are refused with Forbidden at their first packet.
  std::set<std::u16string> refusedNames;
  // PUTs of these names fail with Internal Server Error at their first body.
  std::set<std::u16string> failingNames;
  uint16_t maxPacket = 0x0400;
};

class ObexPushPeer {
public:
  explicit ObexPushPeer(PushPeerOptions options);
  ~ObexPushPeer();
  ObexPushPeer(const ObexPushPeer&) = delete;
  ObexPushPeer& operator=(const ObexPushPeer&) = delete;

  // False when the service could not be published.
  bool Running() const { return listener_ >= 0; }
  uint32_t Channel() const { return channel_; }

  // Lines of what happened, in order: "CONNECT", "PUT <name> <length>"
  // (accepted), "REFUSED <name>", "FAILED <name>", "STORED <name> <size>",
  // "ABORT", "DISCONNECT", "CLOSED" (the connection ended).
  std::vector<std::string> Log() const;
  std::map<std::u16string, std::vector<uint8_t>> Received() const;
  // The caller's radio address of the last connection.
  uint64_t LastCaller() const;
  // Waits up to timeoutMs for a log line; false when it did not come.
  bool WaitFor(const std::string& line, unsigned timeoutMs) const;

private:
  void Serve();
  void ServeConnection(int fd);
  void Note(std::string line);

  PushPeerOptions options_;
  int listener_ = -1;
  uint32_t channel_ = 0;
  uint32_t record_ = 0;
  std::filesystem::path channelFile_;
  std::thread thread_;
  mutable std::mutex lock_;
  std::vector<std::string> log_;
  std::map<std::u16string, std::vector<uint8_t>> received_;
  uint64_t caller_ = 0;
};

}  // namespace net::obex
