// Transferred bytes as a percentage on a progress bar, over one file or a
// run of files (the owner moves doneBytes into baseBytes before each file).
#pragma once

#include <cstdint>

#include "RemoteFileSystem.h"

namespace vcl {
class TProgressBar;
}

namespace remotefilesystem {

class DownloadTracker : public RemoteFileSystemCallback {
public:
  // Shows the bar (when given) at 0..100, Position 1.
  DownloadTracker(int64_t total, vcl::TProgressBar* bar);
  // Hides the bar.
  ~DownloadTracker() override;
  DownloadTracker(const DownloadTracker&) = delete;
  DownloadTracker& operator=(const DownloadTracker&) = delete;

  // The bar changes on the user-interface thread only; from another thread
  // the change is handed over and waited for.
  void OnProgress(int64_t bytes) override;

  // The percentage of done bytes; a total of 0 counts as done.
  static int Percent(int64_t done, int64_t total);

  int64_t totalBytes;
  vcl::TProgressBar* progressBar;
  int64_t doneBytes = 0;
  int64_t baseBytes = 0;
};

}  // namespace remotefilesystem
