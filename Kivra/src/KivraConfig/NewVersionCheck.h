// The new-version check: the request to the maker's version service (HTTPS
// with the server's certificate checked, at most 64 KiB of reply), the
// once-a-day rule over the profile, and the check thread that offers the
// download. The thread owns a message box of the dialog only while the
// dialog is open: the dialog detaches itself when it closes.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "win/types.h"

class CWinApp;
class CWinThread;

namespace KivraConfig {

// Replies larger than this fail the request.
constexpr size_t kMaxVersionReply = 64 * 1024;

// The service's entries, or none when anything failed (an address that is
// no https one, session, connection, request, a status other than 200, a
// reply over the limit).
std::optional<std::map<std::string, std::string>> requestVersionService(const std::string& serviceAddress);

// The dialog's window as the check thread may use it.
class VersionCheckOwner {
public:
  explicit VersionCheckOwner(HWND window) : m_Window(window) {}
  // The dialog closes: the thread's box will have no owner.
  void detach();
  HWND window() const;

private:
  mutable std::mutex m_Lock;
  HWND m_Window;
};

struct VersionCheckContext {
  CWinApp* app = nullptr;  // profile values
  std::string serviceAddress;
  std::string ownVersion;  // "ProductVersion"; empty: none
  std::shared_ptr<VersionCheckOwner> owner;
  // Shows the question and answers whether to download; unset: a Yes/No
  // message box owned by the owner's window.
  std::function<bool(HWND owner, const std::string& question)> ask;
  // Opens the download address; unset: the shell's "open" verb.
  std::function<void(const std::string& address)> open;
  std::function<int64_t()> now;
};

// The question with the address that Yes opens.
std::string downloadQuestion(const std::string& address);

// The check thread's body: request, store the time, compare, offer.
UINT runVersionCheck(VersionCheckContext& context);

// "State", "LastVersionCheck": 8 bytes little-endian; 0 when missing or of
// another size.
int64_t lastVersionCheck(CWinApp& app);
void storeVersionCheck(CWinApp& app, int64_t when);

// Starts the check thread unless the last check is less than a day old or a
// thread exists; the thread object is kept (not auto-deleted) in `thread`.
bool startVersionCheck(std::unique_ptr<VersionCheckContext> context, CWinThread*& thread);

}  // namespace KivraConfig
