/*
 * Asks the version service on a worker thread whether a newer version exists and, if so, offers to
 * open its download address. startVersionCheck decides whether a check is due and hands the
 * context to the thread, where runVersionCheck sends the request, records the time, compares
 * versions and asks the user. The window handle sits behind a lock in VersionCheckOwner, so it can
 * be detached while a check runs. A failed request ends quietly and stores no time, so the next
 * start tries again.
 */
#include "NewVersionCheck.h"

#include <ctime>
#include <string>
#include <vector>

#include "VersionCheck.h"
#include "afxinet.h"
#include "mfc/CWinApp.h"
#include "mfc/CWinThread.h"
#include "standin/text.h"
#include "win/process.h"
#include "win/user.h"

namespace KivraConfig {
namespace {

constexpr DWORD_PTR kContext = 7;
constexpr DWORD kRequestFlags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE;

std::u16string wide(const std::string& text) { return win::Utf8ToUtf16(text); }

// The body, or none when it passes the limit.
std::optional<std::string> readBody(CHttpFile& file)
{
  std::string body;
  char buffer[4096];
  for (;;) {
    const UINT n = file.Read(buffer, sizeof buffer);
    if (n == 0)
      return body;
    // Tested before appending, so the body never grows past the limit; a reply of exactly that
    // size still passes.
    if (body.size() + n > kMaxVersionReply)
      return std::nullopt;
    body.append(buffer, n);
  }
}

bool askWithMessageBox(HWND owner, const std::string& question)
{
  return MessageBoxW(owner, wide(question).c_str(), u"New version available", MB_YESNO) == IDYES;
}

void openWithShell(const std::string& address)
{
  ShellExecuteW(nullptr, u"open", wide(address).c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

UINT checkThread(LPVOID parameter)
{
  // Takes back the pointer that startVersionCheck released, so the context is freed when the check
  // returns.
  std::unique_ptr<VersionCheckContext> context(static_cast<VersionCheckContext*>(parameter));
  return runVersionCheck(*context);
}

}  // namespace

std::optional<std::map<std::string, std::string>> requestVersionService(const std::string& serviceAddress)
{
  DWORD service = 0;
  CString server, object;
  INTERNET_PORT port = 0;
  // Only HTTPS: the reply decides what the user is offered to open.
  if (!AfxParseURL(wide(serviceAddress).c_str(), service, server, object, port) || service != AFX_INET_SERVICE_HTTPS)
    return std::nullopt;
  try {
    // Session, connection and request are declared in this order so that they are destroyed in
    // reverse, each before the one it came from.
    CInternetSession session(u"Quendor Version Checker", kContext, INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
    std::unique_ptr<CHttpConnection> connection(
        session.GetHttpConnection(server, INTERNET_FLAG_SECURE | kRequestFlags, port));
    const std::u16string query = wide(versionServiceObject(win::Utf16ToUtf8(object.GetString())));
    std::unique_ptr<CHttpFile> request(
        connection->OpenRequest(u"GET", query.c_str(), nullptr, kContext, nullptr, u"HTTP/1.1", kRequestFlags));
    request->SendRequest();
    DWORD status = 0;
    if (!request->QueryInfoStatusCode(status) || status != 200)
      return std::nullopt;
    std::optional<std::string> body = readBody(*request);
    if (!body)
      return std::nullopt;
    return parseVersionReply(*body);
  } catch (CInternetException* e) {
    // MFC throws its exceptions as pointers, and the catcher has to free them with Delete.
    e->Delete();
    return std::nullopt;
  }
}

// A question asked after this has no owner window.
void VersionCheckOwner::detach()
{
  std::lock_guard<std::mutex> hold(m_Lock);
  m_Window = nullptr;
}

HWND VersionCheckOwner::window() const
{
  std::lock_guard<std::mutex> hold(m_Lock);
  return m_Window;
}

std::string downloadQuestion(const std::string& address)
{
  return "Newer version is available. Would you like to download it now?\n\n" + address;
}

UINT runVersionCheck(VersionCheckContext& context)
{
  auto reply = requestVersionService(context.serviceAddress);
  if (!reply)
    return 0;
  // Stored as soon as a reply was parsed, whatever follows: being up to date or declining the
  // download also counts as a check.
  if (context.app)
    storeVersionCheck(*context.app, context.now ? context.now() : static_cast<int64_t>(std::time(nullptr)));
  if (context.ownVersion.empty())
    return 0;
  auto latest = reply->find("lastversion");
  if (latest == reply->end() || compareVersions(context.ownVersion, latest->second) != VersionOrder::Lower)
    return 0;
  auto url = reply->find("lastversiondownloadurl");
  const std::string address = url == reply->end() ? std::string() : url->second;
  // Nothing but a web address is ever opened, and the user sees which.
  if (!isDownloadAddress(address))
    return 0;
  const HWND owner = context.owner ? context.owner->window() : nullptr;
  const std::string question = downloadQuestion(address);
  // The context's ask, open and now replace the message box, the shell and the system clock when
  // they are set.
  const bool yes = context.ask ? context.ask(owner, question) : askWithMessageBox(owner, question);
  if (yes) {
    if (context.open)
      context.open(address);
    else
      openWithShell(address);
  }
  return 0;
}

int64_t lastVersionCheck(CWinApp& app)
{
  std::vector<BYTE> data;
  // A missing value, or one that is not exactly 8 bytes, reads as time 0.
  if (!app.GetProfileBinary(u"State", u"LastVersionCheck", data) || data.size() != 8)
    return 0;
  uint64_t value = 0;
  // The low byte is stored first, so reading starts from the last one: bytes 01 02 followed by
  // zeros give 0x0201, which is 513.
  for (int i = 7; i >= 0; --i)
    value = (value << 8) | data[static_cast<size_t>(i)];
  return static_cast<int64_t>(value);
}

void storeVersionCheck(CWinApp& app, int64_t when)
{
  BYTE data[8];
  // Writes the order that lastVersionCheck reads, independent of the machine's own: 513 becomes 01
  // 02 and six zeros.
  for (int i = 0; i < 8; ++i)
    data[i] = static_cast<BYTE>(static_cast<uint64_t>(when) >> (8 * i));
  app.WriteProfileBinary(u"State", u"LastVersionCheck", data, 8);
}

bool startVersionCheck(std::unique_ptr<VersionCheckContext> context, CWinThread*& thread)
{
  // A thread already set means a check was started before, so a second call does nothing.
  if (thread || !context->app)
    return false;
  const int64_t now = context->now ? context->now() : static_cast<int64_t>(std::time(nullptr));
  if (!versionCheckDue(now, lastVersionCheck(*context->app)))
    return false;
  // Created suspended so that m_bAutoDelete is cleared before the thread can end and delete its
  // own object; whoever holds the thread pointer must delete it. The context is released only
  // after creation succeeded, so on failure it is still freed here.
  thread = AfxBeginThread(&checkThread, context.get(), THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED);
  if (!thread)
    return false;
  context.release();  // the thread's now
  thread->m_bAutoDelete = FALSE;
  thread->ResumeThread();
  return true;
}

}  // namespace KivraConfig
