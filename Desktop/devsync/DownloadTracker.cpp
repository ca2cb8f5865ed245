/*
 * Turns a running byte count into a percentage and shows it on an optional progress bar. The
 * constructor shows the bar, OnProgress moves it, and it is hidden when the total is reached or by
 * the destructor. Bar changes pass through OnUiThread, which waits for them, so the lambdas may
 * capture this.
 */
#include "DownloadTracker.h"

#include "vcl/TProgressBar.h"
#include "vcl/TThread.h"
#include "win/thread.h"

namespace remotefilesystem {

namespace {

template <class Change>
void OnUiThread(Change change)
{
  if (GetCurrentThreadId() == vcl::MainThreadID)
    change();
  else
    vcl::TThread::Synchronize(nullptr, change);
}

}  // namespace

DownloadTracker::DownloadTracker(int64_t total, vcl::TProgressBar* bar) : totalBytes(total), progressBar(bar)
{
  if (!progressBar)
    return;
  OnUiThread([this] {
    progressBar->SetMin(0);
    progressBar->SetMax(100);
    progressBar->SetPosition(1);
    progressBar->SetVisible(true);
  });
}

DownloadTracker::~DownloadTracker()
{
  if (progressBar)
    OnUiThread([this] { progressBar->SetVisible(false); });
}

int DownloadTracker::Percent(int64_t done, int64_t total)
{
  // Data that came after the sizes were measured as nothing is all there is.
  if (total <= 0)
    return 100;
  const float share = static_cast<float>(static_cast<double>(done) / static_cast<double>(total));
  const float percent = share * 100.0f;
  return static_cast<int>(percent);
}

void DownloadTracker::OnProgress(int64_t bytes)
{
  // The count restarts with each file: with 300 bytes in baseBytes, 100 new ones and a total of
  // 800, the bar stands at 50.
  doneBytes = baseBytes + bytes;
  const int percent = Percent(doneBytes, totalBytes);
  if (!progressBar)
    return;
  const bool done = doneBytes >= totalBytes;
  OnUiThread([this, percent, done] {
    progressBar->SetPosition(percent);
    if (done)
      progressBar->SetVisible(false);
  });
}

}  // namespace remotefilesystem
