/*
 * Holds the script behind the common dialogs: a queue of prepared answers and a log of the
 * requests the dialogs made. Answers are queued beforehand; a dialog then records its request,
 * takes an answer, adds its window and notifications to that record while it runs, and closes the
 * record at the end. The script is one object shared by the whole process, while the extended
 * error is kept per thread. The rest is helpers for control text, Windows paths, folder listings
 * and running a modal dialog.
 */
#include <algorithm>

#include "commdlg/CommonDialogState.h"
#include "dialogs/ScriptBook.h"
#include "win/codepage.h"
#include "win/fileapi.h"

namespace win::user {
namespace {

// Built on first use, so answers can be queued even from another file's static initialiser.
dialogs::ScriptBook<CommonDialogAnswer, CommonDialogRequest>& TheScript()
{
  static dialogs::ScriptBook<CommonDialogAnswer, CommonDialogRequest> script;
  return script;
}

thread_local DWORD extendedError = 0;

}  // namespace

void CommonDialogScript::Queue(const CommonDialogAnswer& answer) { TheScript().Queue(answer); }

// filterIndex counts from 1; the file dialog leaves its type alone for 0 or for a number beyond
// its filters.
void CommonDialogScript::QueueFiles(std::vector<std::u16string> files, DWORD filterIndex)
{
  CommonDialogAnswer a;
  a.files = std::move(files);
  a.filterIndex = filterIndex;
  Queue(a);
}

void CommonDialogScript::QueueCancel()
{
  CommonDialogAnswer a;
  a.cancel = true;
  Queue(a);
}

void CommonDialogScript::QueueColor(COLORREF color)
{
  CommonDialogAnswer a;
  a.color = color;
  Queue(a);
}

void CommonDialogScript::QueueFolder(std::u16string folder)
{
  CommonDialogAnswer a;
  a.folder = std::move(folder);
  Queue(a);
}

void CommonDialogScript::QueuePrinter(short orientation, short paperSize, std::u16string printer)
{
  CommonDialogAnswer a;
  a.printer = std::move(printer);
  a.orientation = orientation;
  a.paperSize = paperSize;
  Queue(a);
}

void CommonDialogScript::QueuePages(PrintRange range, std::u16string pages)
{
  CommonDialogAnswer a;
  a.range = range;
  a.pages = std::move(pages);
  Queue(a);
}

size_t CommonDialogScript::PendingAnswers() { return TheScript().Pending(); }

std::vector<CommonDialogRequest> CommonDialogScript::Asked() { return TheScript().Asked(); }

void CommonDialogScript::Reset() { TheScript().Reset(); }

namespace commdlg {

size_t Record(const CommonDialogRequest& request) { return TheScript().Record(request); }

bool TakeAnswer(CommonDialogAnswer& answer) { return TheScript().Take(answer); }

void SetRecordDialog(size_t record, HWND dialog)
{
  TheScript().Update(record, [&](CommonDialogRequest& r) { r.dialog = dialog; });
}

void AddNotification(size_t record, UINT code)
{
  TheScript().Update(record, [&](CommonDialogRequest& r) { r.notifications.push_back(code); });
}

void MarkAnswerMissing(size_t record)
{
  TheScript().Update(record, [](CommonDialogRequest& r) { r.answerMissing = true; });
}

// Called after the modal run has returned, so the window handle is cleared: it no longer names a
// live dialog.
void FinishRecord(size_t record, bool accepted)
{
  TheScript().Update(record, [&](CommonDialogRequest& r) {
    r.dialog = nullptr;
    r.open = false;
    r.accepted = accepted;
  });
}

void SetExtendedError(DWORD code) { extendedError = code; }

std::u16string ItemText(HWND dialog, int id)
{
  HWND item = GetDlgItem(dialog, id);
  if (!item)
    return {};
  int len = GetWindowTextLengthW(item);
  // One extra character for the terminator GetWindowTextW writes; the resize below cuts it off
  // again.
  std::u16string text(static_cast<size_t>(len) + 1, u'\0');
  GetWindowTextW(item, text.data(), len + 1);
  text.resize(static_cast<size_t>(len));
  return text;
}

bool IsAbsolutePath(std::u16string_view path)
{
  // Any "X:" prefix counts, so "C:a" is absolute, and so is a path with a leading separator but no
  // drive.
  return (path.size() >= 2 && path[1] == u':') || (!path.empty() && (path[0] == u'\\' || path[0] == u'/'));
}

std::u16string JoinPath(std::u16string_view folder, std::u16string_view name)
{
  std::u16string out(folder);
  if (!out.empty() && out.back() != u'\\')
    out += u'\\';
  out += name;
  return out;
}

// Splits at either separator and rebuilds with backslashes: "C:/a//b/../c" becomes "C:\a\c", and
// "C:a" becomes "C:\a". The disk is not consulted.
std::u16string NormalisePath(std::u16string_view path)
{
  std::u16string root;
  size_t pos = 0;
  if (path.size() >= 2 && path[1] == u':') {
    root = std::u16string(path.substr(0, 2)) + u"\\";
    pos = 2;
  } else if (!path.empty() && (path[0] == u'\\' || path[0] == u'/')) {
    root = u"\\";
  }
  std::vector<std::u16string> parts;
  std::u16string part;
  auto flush = [&] {
    if (part.empty() || part == u".") {
    } else if (part == u"..") {
      // A ".." with nothing left to remove is dropped, so a path cannot climb above its root.
      if (!parts.empty())
        parts.pop_back();
    } else {
      parts.push_back(part);
    }
    part.clear();
  };
  for (; pos < path.size(); ++pos) {
    char16_t c = path[pos];
    if (c == u'\\' || c == u'/')
      flush();
    else
      part += c;
  }
  // The last component has no separator after it to trigger the flush in the loop.
  flush();
  std::u16string out = root;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i)
      out += u'\\';
    out += parts[i];
  }
  return out;
}

// "C:\a\b" gives "C:\a", and "C:\a" gives "C:\" with its backslash kept. Roots and bare names come
// back as their own parent, which ListFolder uses to recognise a root.
std::u16string ParentFolder(std::u16string_view folder)
{
  std::u16string f = NormalisePath(folder);
  size_t cut = f.find_last_of(u'\\');
  if (cut == std::u16string::npos)
    return f;
  if (cut + 1 == f.size())
    return f;  // a root
  if (cut == 2 && f[1] == u':')
    return f.substr(0, 3);
  if (cut == 0)
    return u"\\";
  return f.substr(0, cut);
}

std::u16string FileNamePart(std::u16string_view path)
{
  size_t cut = path.find_last_of(u"\\/");
  return std::u16string(cut == std::u16string_view::npos ? path : path.substr(cut + 1));
}

bool IsFolder(std::u16string_view path)
{
  // A view need not end in a null, which the API call requires, hence the copy.
  std::u16string p(path);
  DWORD a = GetFileAttributesW(p.c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

bool IsFile(std::u16string_view path)
{
  std::u16string p(path);
  DWORD a = GetFileAttributesW(p.c_str());
  return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

std::vector<FolderEntry> ListFolder(std::u16string_view folder)
{
  std::vector<FolderEntry> entries;
  WIN32_FIND_DATAW data{};
  std::u16string spec = JoinPath(folder, u"*");
  HANDLE find = FindFirstFileW(spec.c_str(), &data);
  if (find != INVALID_HANDLE_VALUE) {
    do {
      std::u16string name = data.cFileName;
      if (name == u"." || name == u"..")
        continue;
      entries.push_back({name, (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0});
    } while (FindNextFileW(find, &data));
    FindClose(find);
  }
  std::sort(entries.begin(), entries.end(), [](const FolderEntry& a, const FolderEntry& b) {
    if (a.folder != b.folder)
      return a.folder;
    return lstrcmpiW(a.name.c_str(), b.name.c_str()) < 0;
  });
  // Added after the sort, so that ".." stays first whatever the other names are.
  if (ParentFolder(folder) != NormalisePath(folder))
    entries.insert(entries.begin(), FolderEntry{u"..", true});
  return entries;
}

INT_PTR RunDialog(const std::vector<uint8_t>& bytes, HWND owner, DLGPROC proc, LPARAM param)
{
  // A modal dialog disables its owner, so a child window is replaced by its top-level window. A
  // dead handle means no owner.
  HWND root = owner && IsWindow(owner) ? GetAncestor(owner, GA_ROOT) : nullptr;
  return DialogBoxIndirectParamW(nullptr, reinterpret_cast<LPCDLGTEMPLATEW>(bytes.data()), root, proc, param);
}

}  // namespace commdlg
}  // namespace win::user

extern "C" DWORD WINAPI CommDlgExtendedError(void) { return win::user::extendedError; }
