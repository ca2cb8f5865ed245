/*
 * Runs the system's open and save dialogs and passes their events to callbacks. ExecuteFileDialog
 * wraps the caller's target in hooks, RunFileDialog fills the OPENFILENAMEW and blocks until the
 * dialog ends, and Hook turns window messages into hook calls in between. The hooks and buffers
 * live on the stack of these calls, which works because the dialog is modal.
 */
#include "FileDialogRunner.h"

#include <algorithm>
#include <memory>

#include "vcl/TApplication.h"

namespace vcl::detail {
namespace {

constexpr const char16_t* kRunnerProp = u"vcl.FileDialogRunner";
constexpr DWORD kBufferChars = 0x10000;

struct Running {
  const FileDialogHooks* hooks = nullptr;
  OPENFILENAMEW* ofn = nullptr;
};

std::u16string AskText(HWND dialog, UINT message)
{
  // The first call, with no buffer, asks for the length including the terminator; the second fills
  // the text. A path of 8 characters reports 9 and is cut back to 8. An error or an empty answer
  // gives an empty string.
  LRESULT size = SendMessageW(dialog, message, 0, 0);
  if (size <= 0)
    return {};
  std::u16string text(static_cast<size_t>(size), u'\0');
  SendMessageW(dialog, message, static_cast<WPARAM>(size), reinterpret_cast<LPARAM>(text.data()));
  text.resize(static_cast<size_t>(size) - 1);
  return text;
}

// The hook never lets an exception of the component's handlers reach the
// window system: it goes to the application's handler.
template <class F>
void Guarded(F&& f)
{
  try {
    f();
  } catch (...) {
    if (Application)
      Application->HandleException(nullptr);
  }
}

UINT_PTR CALLBACK Hook(HWND child, UINT msg, WPARAM wParam, LPARAM lParam)
{
  // Messages that arrive before WM_INITDIALOG find no property and are left to the dialog.
  // WM_INITDIALOG brings the record in lCustData and stores it on the window for the later ones.
  auto* run = reinterpret_cast<Running*>(GetPropW(child, kRunnerProp));
  if (msg == WM_INITDIALOG) {
    auto* ofn = reinterpret_cast<OPENFILENAMEW*>(lParam);
    run = reinterpret_cast<Running*>(ofn->lCustData);
    SetPropW(child, kRunnerProp, run);
    if (run->hooks->show)
      Guarded([&] { run->hooks->show(child); });
    return TRUE;
  }
  if (!run)
    return FALSE;
  const FileDialogHooks& h = *run->hooks;
  if (msg == WM_NOTIFY) {
    auto* n = reinterpret_cast<OFNOTIFYW*>(lParam);
    UINT code = n->hdr.code;
    if (code == CDN_SELCHANGE || code == CDN_FOLDERCHANGE || code == CDN_TYPECHANGE) {
      if (h.notify)
        Guarded([&] { h.notify(code, n->lpOFN->nFilterIndex); });
      return TRUE;
    }
    if (code == CDN_FILEOK) {
      // Stays true without a handler or when the handler throws, so the dialog then closes.
      bool ok = true;
      if (h.canClose)
        Guarded([&] { ok = h.canClose(SplitFileResult(n->lpOFN->lpstrFile, n->lpOFN->nFileOffset)); });
      // A nonzero message result keeps the dialog open.
      SetWindowLongPtrW(child, DWLP_MSGRESULT, ok ? 0 : 1);
      return TRUE;
    }
  }
  if (msg == WM_DESTROY) {
    if (h.close)
      Guarded([&] { h.close(); });
    // Removed after the close handler has run; messages that still follow find no record and are
    // ignored.
    RemovePropW(child, kRunnerProp);
    return FALSE;
  }
  if (h.message) {
    TMessage m{msg, wParam, lParam, 0};
    bool handled = false;
    Guarded([&] { handled = h.message(m); });
    if (handled) {
      SetWindowLongPtrW(child, DWLP_MSGRESULT, m.Result);
      return TRUE;
    }
  }
  return FALSE;
}

}  // namespace

std::vector<std::u16string> SplitFileResult(const char16_t* buffer, WORD fileOffset)
{
  std::vector<std::u16string> parts;
  if (!buffer || !*buffer)
    return parts;
  // A single choice is one full path, with a backslash before the offset. A NUL there marks the
  // multiple form: the folder, then the names, closed by an empty string. Folder C:\pics with
  // a.png and b.png has offset 8 and gives C:\pics\a.png and C:\pics\b.png.
  if (fileOffset == 0 || buffer[fileOffset - 1] != u'\0')
    return {std::u16string(buffer)};
  const char16_t* p = buffer;
  while (*p) {
    parts.emplace_back(p);
    p += parts.back().size() + 1;
  }
  if (parts.size() <= 1)
    return parts;
  std::u16string folder = parts.front();
  if (!folder.empty() && folder.back() != u'\\')
    folder += u'\\';
  std::vector<std::u16string> files;
  for (size_t i = 1; i < parts.size(); ++i)
    files.push_back(folder + parts[i]);
  return files;
}

// The hook's window is a child of the real dialog, which is the one that answers these messages.
std::u16string DialogFilePath(HWND child) { return AskText(GetParent(child), CDM_GETFILEPATH); }

std::u16string DialogFolder(HWND child) { return AskText(GetParent(child), CDM_GETFOLDERPATH); }

FileDialogResult RunFileDialog(const FileDialogSetup& setup, const FileDialogHooks& hooks)
{
  std::u16string filter = setup.filter;
  // The dialog wants descriptions and patterns separated by NULs, with a double NUL at the end.
  std::replace(filter.begin(), filter.end(), u'|', u'\0');
  filter += u'\0';
  filter += u'\0';
  std::vector<char16_t> buffer(kBufferChars, u'\0');
  // A longer name is cut so that the last character of the buffer stays NUL.
  std::copy_n(setup.fileName.begin(), std::min<size_t>(setup.fileName.size(), kBufferChars - 1), buffer.begin());

  Running run;
  run.hooks = &hooks;
  OPENFILENAMEW ofn{};
  ofn.lStructSize = sizeof(ofn);
  ofn.hwndOwner = setup.owner;
  ofn.lpstrFilter = setup.filter.empty() ? nullptr : filter.c_str();
  ofn.nFilterIndex = setup.filterIndex;
  ofn.lpstrFile = buffer.data();
  ofn.nMaxFile = kBufferChars;
  ofn.lpstrInitialDir = setup.initialDir.empty() ? nullptr : setup.initialDir.c_str();
  ofn.lpstrTitle = setup.title.empty() ? nullptr : setup.title.c_str();
  ofn.lpstrDefExt = setup.defaultExt.empty() ? nullptr : setup.defaultExt.c_str();
  ofn.Flags = setup.flags | OFN_EXPLORER | OFN_ENABLEHOOK;
  ofn.lpfnHook = Hook;
  ofn.lCustData = reinterpret_cast<LPARAM>(&run);
  if (!setup.templateName.empty()) {
    ofn.Flags |= OFN_ENABLETEMPLATE;
    ofn.hInstance = setup.templateModule;
    ofn.lpTemplateName = setup.templateName.c_str();
  }
  run.ofn = &ofn;
  BOOL ok = setup.save ? GetSaveFileNameW(&ofn) : GetOpenFileNameW(&ofn);
  FileDialogResult result;
  result.accepted = ok != FALSE;
  result.filterIndex = ofn.nFilterIndex;
  result.flags = ofn.Flags;
  if (result.accepted)
    result.files = SplitFileResult(buffer.data(), ofn.nFileOffset);
  return result;
}

namespace {

void StoreFiles(const FileDialogTarget& t, const std::vector<std::u16string>& chosen)
{
  // The first chosen file also becomes the single file name; no choice empties both.
  t.files->Clear();
  for (const std::u16string& f : chosen)
    t.files->Add(f);
  *t.fileName = chosen.empty() ? UnicodeString() : UnicodeString(chosen.front());
}

}  // namespace

std::optional<DWORD> ExecuteFileDialog(const FileDialogSetup& setup, const FileDialogTarget& target)
{
  HWND shown = nullptr;
  FileDialogHooks hooks;
  hooks.show = [&](HWND child) {
    // Kept for the notify hook, which needs the window to ask for the current path.
    shown = child;
    if (target.show)
      target.show(child);
  };
  hooks.close = [&] {
    if (target.close)
      target.close();
  };
  hooks.notify = [&](UINT code, DWORD index) {
    if (code == CDN_SELCHANGE)
      *target.fileName = DialogFilePath(shown);
    if (code == CDN_TYPECHANGE)
      *target.typeIndex = static_cast<int>(index);
    if (target.changed)
      target.changed(code);
  };
  hooks.canClose = [&](const std::vector<std::u16string>& chosen) {
    // Stored before the handler is asked, so it can look at the new choice in the target.
    StoreFiles(target, chosen);
    return target.canClose ? target.canClose() : true;
  };
  hooks.message = target.message;
  FileDialogResult result = RunFileDialog(setup, hooks);
  *target.typeIndex = static_cast<int>(result.filterIndex);
  // After a cancel the filter index has been taken over, but the final file list is not stored.
  if (!result.accepted)
    return std::nullopt;
  StoreFiles(target, result.files);
  return result.flags;
}

}  // namespace vcl::detail
