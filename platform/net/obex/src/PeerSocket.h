// The host sockets under the test peer, apart from the Winsock names.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace net::obex::peer {

// A listening loopback socket and its port; -1 on failure.
int ListenLoopback(uint16_t& port);
// The next connection, -1 once the listener was stopped.
int Accept(int listener);
// Wakes a waiting Accept for good.
void StopListening(int listener);
void Close(int fd);
bool ReceiveAll(int fd, uint8_t* data, size_t size);
bool SendAll(int fd, const std::vector<uint8_t>& bytes);

}  // namespace net::obex::peer
