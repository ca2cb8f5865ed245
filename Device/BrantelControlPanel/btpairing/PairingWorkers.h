// The search, pairing and un-pairing work of btpairing. Each runs on a
// worker thread and hands what it finds to the dialog's thread through the
// poster, so that only that thread touches the device list and the windows.
#pragma once

#include <afxwin.h>

#include <atomic>
#include <functional>
#include <utility>
#include <vector>

#include "BluetoothStack.h"

struct PairingEvent {
  enum class Kind {
    Found,        // the first pass of a search: `found` replaces the list
    Names,        // the names pass: `names` for the devices found
    SearchEnded,  // the search is over
    Message,      // a box to show: `text` with `caption`; with `endsWork` set,
                  // the work is over once it is answered
    WorkEnded,    // pairing or un-pairing is over: the list is read again
  };
  Kind kind = Kind::SearchEnded;
  std::vector<BtAddress> found;
  std::vector<std::pair<BtAddress, CString>> names;
  CString text;
  CString caption;
  bool endsWork = false;
};

using PairingPoster = std::function<void(PairingEvent)>;

// Device inquiry, then, unless stopped, the names of what was found.
void RunInquiry(const std::atomic<bool>& stop, const PairingPoster& post);
// Sets the PIN (its first 16 characters), waits for the peer and
// authenticates; when `stop` is set during the wait (the dialog closes)
// nothing more is done.
void RunPair(BtAddress address, const CString& pin, const std::atomic<bool>& stop, const PairingPoster& post);
void RunUnpair(BtAddress address, const PairingPoster& post);

// The wait between setting the PIN and connecting, in steps of 1000 ms.
inline constexpr int kPairWaitSteps = 10;
