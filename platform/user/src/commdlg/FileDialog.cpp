// GetOpenFileName / GetSaveFileName: one modal dialog built in code with
// the standard control ids, a folder list, the name box and the type box;
// the caller's hook runs as the procedure of a child dialog.
#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "commdlg/CommonDialogState.h"
#include "dialogs/TemplateWriter.h"
#include "standin/path.h"
#include "win/codepage.h"
#include "win/fileapi.h"
#include "win/rsrc.h"

namespace win::user::commdlg {
namespace {

using dialogs::TemplateWriter;

// One entry of the type box. An entry without patterns is allowed and then shows every file.
struct FilterRow {
  std::u16string description;
  std::vector<std::u16string> patterns;
};

// The state of one call, owned by RunFileDialog. The dialog and the hook's child window both keep
// a bare pointer to it as a window property, so it must live until the modal run is over.
struct FileDialog {
  OPENFILENAMEW* ofn = nullptr;
  bool save = false;
  // Set for Open alone; Save ignores OFN_ALLOWMULTISELECT.
  bool multi = false;
  std::u16string title;
  // Kept in the form NormalisePath gives, so it can be joined with names and compared with
  // ParentFolder results.
  std::u16string folder;
  std::vector<FilterRow> filters;
  // Counts from 0, while nFilterIndex and the queued answer count from 1.
  size_t filterIndex = 0;
  std::u16string typedPattern;  // a wildcard typed into the name box
  // Runs parallel to the list box: row i shows entries[i]. Selections are looked up by that index,
  // so the two must be refilled together and the list box must not sort.
  std::vector<FolderEntry> entries;
  std::u16string defExt;
  std::u16string initialName;
  HWND dialog = nullptr;
  // Null unless the caller asked for a hook or a template; Notify then just records the code.
  HWND child = nullptr;
  size_t record = 0;
  bool hasAnswer = false;
  CommonDialogAnswer answer;
  std::vector<uint8_t> childTemplate;
  // Stays 0 when the user cancels, which is how a cancel differs from a failure for the caller.
  DWORD error = 0;
};

constexpr const char16_t* kStateProp = u"win.user.FileDialog";

FileDialog* StateOf(HWND dialog) { return reinterpret_cast<FileDialog*>(GetPropW(dialog, kStateProp)); }

// Reads pairs of null-terminated strings up to an empty description. "Text", "*.txt; *.log" and a
// closing null give one row with the patterns "*.txt" and "*.log".
std::vector<FilterRow> ParseFilter(LPCWSTR filter)
{
  std::vector<FilterRow> rows;
  if (!filter)
    return rows;
  const char16_t* p = filter;
  while (*p) {
    FilterRow row;
    row.description = p;
    p += row.description.size() + 1;
    std::u16string patterns = p;
    // With no pattern string after the description, p already stands on the closing null and must
    // not step past it.
    p += patterns.size() + (*p || patterns.size() ? 1 : 0);
    size_t start = 0;
    // For "*.txt; *.log" the pieces start at 0 and 6, and start then becomes 13, past the size of
    // 12, which ends the loop. Empty pieces are dropped below.
    while (start <= patterns.size()) {
      size_t end = patterns.find(u';', start);
      if (end == std::u16string::npos)
        end = patterns.size();
      std::u16string one = patterns.substr(start, end - start);
      while (!one.empty() && one.front() == u' ')
        one.erase(one.begin());
      while (!one.empty() && one.back() == u' ')
        one.pop_back();
      if (!one.empty())
        row.patterns.push_back(one);
      start = end + 1;
    }
    rows.push_back(std::move(row));
    // An empty pattern string ends the list, since its null may be the closing one; the row itself
    // is kept.
    if (patterns.empty())
      break;
  }
  return rows;
}

// '*' and '?' against a name, ignoring case; "*.*" matches names without a dot too.
bool Matches(std::u16string_view pattern, std::u16string_view name)
{
  if (pattern == u"*.*")
    return true;
  // star is the place of the last '*' seen and mark the name position its match currently extends
  // to. Together they let a mismatch retry without recursion.
  size_t p = 0, n = 0, star = std::u16string_view::npos, mark = 0;
  while (n < name.size()) {
    if (p < pattern.size() && (pattern[p] == u'?' || win::ToLower(pattern[p]) == win::ToLower(name[n]))) {
      ++p;
      ++n;
    } else if (p < pattern.size() && pattern[p] == u'*') {
      star = p++;
      mark = n;
    } else if (star != std::u16string_view::npos) {
      // Lets the last '*' swallow one more character and tries the rest again. "*.c" against
      // "a.b.c" first stops at 'b' after the first dot, then retries until the second dot fits.
      p = star + 1;
      n = ++mark;
    } else {
      return false;
    }
  }
  // Stars left over at the end match nothing, so "a*" accepts "a".
  while (p < pattern.size() && pattern[p] == u'*')
    ++p;
  return p == pattern.size();
}

std::vector<std::u16string> CurrentPatterns(const FileDialog& d)
{
  // A typed wildcard outranks the chosen type until another type is picked, which clears it.
  if (!d.typedPattern.empty())
    return {d.typedPattern};
  if (d.filterIndex < d.filters.size() && !d.filters[d.filterIndex].patterns.empty())
    return d.filters[d.filterIndex].patterns;
  return {u"*.*"};
}

// The extension of the type shown ("sor" of "*.sor"), when it names one.
std::u16string FilterExtension(const FileDialog& d)
{
  if (d.filterIndex >= d.filters.size() || d.filters[d.filterIndex].patterns.empty())
    return {};
  const std::u16string& p = d.filters[d.filterIndex].patterns.front();
  // Needs "*." and at least one character: "*.tar.gz" gives "tar.gz", while "*.*" and "*.tx?" are
  // turned away below because they name no single extension.
  if (p.size() < 3 || p.compare(0, 2, u"*.") != 0)
    return {};
  std::u16string ext = p.substr(2);
  if (ext.find_first_of(u"*?") != std::u16string::npos)
    return {};
  return ext;
}

void Notify(FileDialog& d, UINT code, LPWSTR file = nullptr)
{
  // Recorded before the child is looked at, so the script sees the notifications of dialogs
  // without a hook too.
  AddNotification(d.record, code);
  if (!d.child)
    return;
  OFNOTIFYW n{};
  n.hdr.hwndFrom = d.dialog;
  n.hdr.idFrom = 0;
  n.hdr.code = code;
  n.lpOFN = d.ofn;
  n.pszFile = file;
  // Cleared first, so that a value left by an earlier message is not read as the hook's refusal
  // after CDN_FILEOK.
  SetWindowLongPtrW(d.child, DWLP_MSGRESULT, 0);
  // Sent, not posted: n lives on this stack frame, and Accept reads the hook's reply as soon as
  // Notify returns.
  SendMessageW(d.child, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&n));
}

void FillList(FileDialog& d)
{
  d.entries.clear();
  std::vector<std::u16string> patterns = CurrentPatterns(d);
  // Folders skip the pattern test, so the user can still move around when no file matches.
  for (FolderEntry& e : ListFolder(d.folder)) {
    if (!e.folder &&
        !std::any_of(patterns.begin(), patterns.end(), [&](const std::u16string& p) { return Matches(p, e.name); }))
      continue;
    d.entries.push_back(std::move(e));
  }
  HWND list = GetDlgItem(d.dialog, lst1);
  SendMessageW(list, LB_RESETCONTENT, 0, 0);
  for (const FolderEntry& e : d.entries) {
    // The brackets are for display; entries keeps the plain name, which is what gets joined into
    // paths.
    std::u16string shown = e.folder ? u"[" + e.name + u"]" : e.name;
    SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(shown.c_str()));
  }
  SetDlgItemTextW(d.dialog, stc1, d.folder.c_str());
}

void ChangeFolder(FileDialog& d, const std::u16string& folder)
{
  // Also resolves the ".." row: "C:\a\.." becomes "C:\".
  d.folder = NormalisePath(folder);
  FillList(d);
  // Comes after the refill, so the hook finds the new folder and list in place.
  Notify(d, CDN_FOLDERCHANGE);
}

// The names selected in the list (files only).
std::vector<std::u16string> SelectedFiles(const FileDialog& d)
{
  std::vector<std::u16string> names;
  HWND list = GetDlgItem(d.dialog, lst1);
  for (size_t i = 0; i < d.entries.size(); ++i) {
    // LB_GETSEL asks about one row of a multiple-selection list. A single-selection list gives its
    // current row, or -1, which equals no index.
    bool selected = d.multi ? SendMessageW(list, LB_GETSEL, i, 0) > 0
                            : SendMessageW(list, LB_GETCURSEL, 0, 0) == static_cast<LRESULT>(i);
    if (selected && !d.entries[i].folder)
      names.push_back(d.entries[i].name);
  }
  return names;
}

std::u16string QuoteNames(const std::vector<std::u16string>& names)
{
  // A single name stays unquoted, even with spaces. Several become "a.txt" "b.txt", the form
  // SplitNames takes apart again.
  if (names.size() == 1)
    return names.front();
  std::u16string text;
  for (const std::u16string& n : names) {
    if (!text.empty())
      text += u' ';
    text += u"\"" + n + u"\"";
  }
  return text;
}

std::vector<std::u16string> SplitNames(const std::u16string& text, bool multi)
{
  std::vector<std::u16string> names;
  // Without quotes the whole text is one name, so "my plan.txt" is not split at its space. One
  // surrounding pair of quotes is removed.
  if (!multi || text.find(u'"') == std::u16string::npos) {
    std::u16string t = text;
    while (!t.empty() && t.back() == u' ')
      t.pop_back();
    while (!t.empty() && t.front() == u' ')
      t.erase(t.begin());
    if (t.size() >= 2 && t.front() == u'"' && t.back() == u'"')
      t = t.substr(1, t.size() - 2);
    if (!t.empty())
      names.push_back(t);
    return names;
  }
  size_t pos = 0;
  // Takes what stands between quotes and skips anything outside them.
  while ((pos = text.find(u'"', pos)) != std::u16string::npos) {
    size_t end = text.find(u'"', pos + 1);
    // A missing closing quote lets the name run to the end. pos then lies beyond the text, where
    // find reports nothing and the loop ends.
    if (end == std::u16string::npos)
      end = text.size();
    std::u16string n = text.substr(pos + 1, end - pos - 1);
    if (!n.empty())
      names.push_back(n);
    pos = end + 1;
  }
  return names;
}

void SelectionChanged(FileDialog& d)
{
  std::vector<std::u16string> names = SelectedFiles(d);
  // Choosing a folder leaves the name box as it was, but the hook is still told below.
  if (!names.empty())
    SetDlgItemTextW(d.dialog, cmb13, QuoteNames(names).c_str());
  Notify(d, CDN_SELCHANGE);
}

bool HasExtension(const std::u16string& name)
{
  std::u16string file = FileNamePart(name);
  size_t dot = file.find_last_of(u'.');
  // A dot at the end does not count: "plan." has no extension, while "plan.txt" and ".plan" have
  // one.
  return dot != std::u16string::npos && dot + 1 < file.size();
}

std::u16string Extension(const std::u16string& path)
{
  // Looks at the file name alone, so the dot in "C:\a.b\c" is not taken for an extension.
  std::u16string file = FileNamePart(path);
  size_t dot = file.find_last_of(u'.');
  return dot == std::u16string::npos ? std::u16string() : file.substr(dot + 1);
}

int Warn(FileDialog& d, const std::u16string& text, UINT type)
{
  return MessageBoxW(d.dialog, text.c_str(), d.title.c_str(), type);
}

// Writes the chosen files into the caller's structure. False when its
// buffer is too small (the needed size is then its first character).
bool StoreResult(FileDialog& d, const std::vector<std::u16string>& paths)
{
  OPENFILENAMEW& o = *d.ofn;
  std::u16string text;
  WORD offset = 0, extension = 0;
  // For "C:\d\a.txt", 10 characters long, the name starts at 10 - 5 = 5 and the extension at 10 -
  // 3 = 7. The offsets count characters, not bytes.
  if (paths.size() == 1) {
    text = paths.front();
    offset = static_cast<WORD>(text.size() - FileNamePart(text).size());
    std::u16string ext = Extension(text);
    extension = ext.empty() ? 0 : static_cast<WORD>(text.size() - ext.size());
    text += u'\0';
  } else {
    // Several files are stored as the folder, then the bare names, each ended by a null, with one
    // more null to close the list.
    std::u16string folder = ParentFolder(paths.front());
    text = folder + u'\0';
    offset = static_cast<WORD>(text.size());
    for (const std::u16string& p : paths)
      text += FileNamePart(p) + u'\0';
  }
  text += u'\0';
  // A single path is counted with one terminator: 11 for "C:\d\a.txt". For "a.txt" and "b.txt" in
  // "C:\d" it is 5 + 6 + 6 + 1 = 18.
  size_t needed = paths.size() == 1 ? text.size() - 1 : text.size();
  if (!o.lpstrFile || o.nMaxFile < needed) {
    // The size is reported in one 16-bit character, so it is capped at 65535.
    if (o.lpstrFile && o.nMaxFile >= 1)
      o.lpstrFile[0] = static_cast<char16_t>(std::min<size_t>(needed, 0xFFFF));
    d.error = FNERR_BUFFERTOOSMALL;
    return false;
  }
  std::copy(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(needed), o.lpstrFile);
  o.nFileOffset = offset;
  o.nFileExtension = extension;
  if (o.lpstrFileTitle && o.nMaxFileTitle) {
    std::u16string title = FileNamePart(paths.front());
    // Cuts a long name to the caller's buffer and still terminates it.
    lstrcpynW(o.lpstrFileTitle, title.c_str(), static_cast<int>(o.nMaxFileTitle));
  }
  o.nFilterIndex = static_cast<DWORD>(d.filterIndex + 1);
  // Both flags are outputs here. They are cleared first so that bits the caller passed in do not
  // survive as results.
  o.Flags &= ~static_cast<DWORD>(OFN_EXTENSIONDIFFERENT | OFN_READONLY);
  if (!d.defExt.empty() && !win::EqualNoCase(Extension(paths.front()), d.defExt))
    o.Flags |= OFN_EXTENSIONDIFFERENT;
  if (IsDlgButtonChecked(d.dialog, chx1) == BST_CHECKED)
    o.Flags |= OFN_READONLY;
  return true;
}

// A device's name (CON, COM1, OTD1: ...) is no file to open or save.
bool IsDeviceName(std::u16string name)
{
  if (!name.empty() && name.back() == u':')
    return true;
  // Cuts at the first dot, because "con.txt" still names the device CON.
  size_t dot = name.find(u'.');
  if (dot != std::u16string::npos)
    name.resize(dot);
  for (char16_t& c : name)
    if (c >= u'a' && c <= u'z')
      c = static_cast<char16_t>(c - u'a' + u'A');
  static const char16_t* const kDevices[] = {u"CON", u"PRN", u"AUX", u"NUL"};
  for (const char16_t* device : kDevices)
    if (name == device)
      return true;
  // Accepts the digits 1 to 9, so "COM1" and "lpt9" are devices but "COM0" and "COM10" are not.
  return name.size() == 4 && (name.starts_with(u"COM") || name.starts_with(u"LPT")) && name[3] >= u'1' &&
         name[3] <= u'9';
}

// A name that is a device on the machine, or a link to one (a device or a
// pipe node), is no file either: writing it would reach the device.
bool IsDeviceNode(const std::u16string& path)
{
  std::error_code ec;
  // The error_code form does not throw. A path that does not exist, or cannot be examined, counts
  // as no device here, so new file names pass.
  const std::filesystem::file_status status = std::filesystem::status(win::ToHostPath(path), ec);
  return !ec && std::filesystem::exists(status) && !std::filesystem::is_regular_file(status) &&
         !std::filesystem::is_directory(status);
}

// OK: a folder typed or chosen opens it, a wildcard filters the list,
// names are checked as the flags ask and then returned.
void Accept(FileDialog& d)
{
  std::u16string text = ItemText(d.dialog, cmb13);
  std::vector<std::u16string> names = SplitNames(text, d.multi);
  // With an empty name box, OK opens the folder at the list's caret; on a file row it does
  // nothing.
  if (names.empty()) {
    HWND list = GetDlgItem(d.dialog, lst1);
    LRESULT sel = SendMessageW(list, LB_GETCARETINDEX, 0, 0);
    if (sel >= 0 && static_cast<size_t>(sel) < d.entries.size() && d.entries[static_cast<size_t>(sel)].folder)
      ChangeFolder(d, JoinPath(d.folder, d.entries[static_cast<size_t>(sel)].name));
    return;
  }
  // Folders and wildcards are handled for a lone name, before any of the file checks, and keep the
  // dialog open.
  if (names.size() == 1) {
    std::u16string full = NormalisePath(IsAbsolutePath(names[0]) ? names[0] : JoinPath(d.folder, names[0]));
    if (IsFolder(full)) {
      // Emptied so that the next OK works on the new folder and does not reuse the old text.
      SetDlgItemTextW(d.dialog, cmb13, u"");
      ChangeFolder(d, full);
      return;
    }
    if (names[0].find_first_of(u"*?") != std::u16string::npos) {
      d.typedPattern = FileNamePart(names[0]);
      std::u16string where = ParentFolder(full);
      // If the folder in front of the wildcard does not exist, the pattern is applied to the
      // present one.
      if (IsFolder(where))
        d.folder = where;
      FillList(d);
      return;
    }
  }
  DWORD flags = d.ofn->Flags;
  std::vector<std::u16string> paths;
  for (std::u16string name : names) {
    std::u16string full = NormalisePath(IsAbsolutePath(name) ? name : JoinPath(d.folder, name));
    if (!HasExtension(full) && !(flags & OFN_NOVALIDATE)) {
      // The shown type wins over the default extension, but just for callers that set lpstrDefExt.
      // With type "*.sor" and default "txt", "plan" becomes "plan.sor".
      std::u16string ext = d.ofn->lpstrDefExt ? FilterExtension(d) : std::u16string();
      if (ext.empty())
        ext = d.defExt;
      // When opening, an existing file without an extension is taken as typed.
      if (!ext.empty() && !(!d.save && IsFile(full)))
        full += u"." + ext;
    }
    std::u16string where = ParentFolder(full);
    // Tested on the final path, after the extension was added, and before the prompts and anything
    // that is returned.
    if (IsDeviceName(FileNamePart(full)) || IsDeviceNode(full)) {
      Warn(d, FileNamePart(full) + u"\nThe file name is not valid.", MB_OK | MB_ICONWARNING);
      return;
    }
    // Nothing can be saved into a folder that is not there.
    if ((d.save || (flags & OFN_PATHMUSTEXIST)) && !IsFolder(where)) {
      Warn(d, FileNamePart(full) + u"\nPath does not exist.\nCheck the path and try again.", MB_OK | MB_ICONWARNING);
      return;
    }
    if (!d.save && (flags & OFN_FILEMUSTEXIST) && !IsFile(full)) {
      Warn(d, FileNamePart(full) + u"\nFile not found.\nCheck the file name and try again.", MB_OK | MB_ICONWARNING);
      return;
    }
    // Answering No, here or at the overwrite prompt, goes back to the open dialog with nothing
    // stored.
    if (!d.save && (flags & OFN_CREATEPROMPT) && !IsFile(full) &&
        Warn(d, FileNamePart(full) + u"\nThis file does not exist.\nDo you want to create it?",
             MB_YESNO | MB_ICONQUESTION) != IDYES)
      return;
    if (d.save && (flags & OFN_OVERWRITEPROMPT) && IsFile(full) &&
        Warn(d, FileNamePart(full) + u" already exists.\nDo you want to replace it?", MB_YESNO | MB_ICONWARNING) !=
            IDYES)
      return;
    // Results are stored after the loop, so one rejected name holds back the whole selection.
    paths.push_back(full);
  }
  // Stored before CDN_FILEOK, so the hook can read the chosen paths in the caller's structure. A
  // buffer that is too small ends the dialog, with d.error telling it from a cancel.
  if (!StoreResult(d, paths)) {
    EndDialog(d.dialog, FALSE);
    return;
  }
  Notify(d, CDN_FILEOK);
  if (d.child && GetWindowLongPtrW(d.child, DWLP_MSGRESULT) != 0)
    return;  // the hook refused
  if (!(flags & OFN_NOCHANGEDIR))
    SetCurrentDirectoryW(d.folder.c_str());
  EndDialog(d.dialog, TRUE);
}

// What a person would do for the queued answer.
void ActOut(FileDialog& d)
{
  if (d.answer.cancel) {
    PostMessageW(GetDlgItem(d.dialog, IDCANCEL), BM_CLICK, 0, 0);
    return;
  }
  HWND types = GetDlgItem(d.dialog, cmb1);
  // The answer's index counts from 1. A value of 0, one out of range or the type already shown
  // changes nothing.
  if (d.answer.filterIndex >= 1 && d.answer.filterIndex <= d.filters.size() &&
      d.answer.filterIndex - 1 != d.filterIndex) {
    SendMessageW(types, CB_SETCURSEL, d.answer.filterIndex - 1, 0);
    // CB_SETCURSEL does not notify the parent, so the message a user's choice would cause is sent
    // by hand.
    SendMessageW(d.dialog, WM_COMMAND, MAKEWPARAM(cmb1, CBN_SELCHANGE), reinterpret_cast<LPARAM>(types));
  }
  std::vector<std::u16string> names;
  for (const std::u16string& f : d.answer.files) {
    if (IsAbsolutePath(f)) {
      std::u16string where = ParentFolder(NormalisePath(f));
      // The move happens before the list is searched below, since it replaces entries. A folder
      // that does not exist is skipped, and the full path is typed later.
      if (!win::EqualNoCase(where, d.folder) && IsFolder(where))
        ChangeFolder(d, where);
    }
    names.push_back(FileNamePart(f));
  }
  HWND list = GetDlgItem(d.dialog, lst1);
  bool selected = false;
  // Index -1 addresses every row, so this clears the selection before the wanted rows are set.
  if (d.multi)
    SendMessageW(list, LB_SETSEL, FALSE, -1);
  for (size_t i = 0; i < d.entries.size(); ++i) {
    if (d.entries[i].folder)
      continue;
    bool wanted = std::any_of(names.begin(), names.end(),
                              [&](const std::u16string& n) { return win::EqualNoCase(n, d.entries[i].name); });
    if (!wanted)
      continue;
    if (d.multi)
      SendMessageW(list, LB_SETSEL, TRUE, static_cast<LPARAM>(i));
    else
      SendMessageW(list, LB_SETCURSEL, i, 0);
    selected = true;
  }
  // LB_SETSEL and LB_SETCURSEL are silent as well. This runs SelectionChanged, so the hook gets
  // CDN_SELCHANGE as for a real click.
  if (selected)
    SendMessageW(d.dialog, WM_COMMAND, MAKEWPARAM(lst1, LBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
  // Names typed as given: the answer may name files elsewhere or new ones.
  std::vector<std::u16string> typed;
  // Files of the shown folder are shortened: with "C:\d" open, "C:\d\a.txt" is typed as "a.txt".
  // Others keep their full text, which Accept resolves itself.
  for (const std::u16string& f : d.answer.files)
    typed.push_back(IsAbsolutePath(f) && win::EqualNoCase(ParentFolder(NormalisePath(f)), d.folder) ? FileNamePart(f)
                                                                                                    : f);
  // Replaces what SelectionChanged put into the box, which held just the names found in the list.
  SetDlgItemTextW(d.dialog, cmb13, QuoteNames(typed).c_str());
  PostMessageW(GetDlgItem(d.dialog, IDOK), BM_CLICK, 0, 0);
}

// The child dialog's procedure: calls the caller's hook, whose type returns
// UINT_PTR, through its own type. The child keeps the dialog's state, which
// its parent drops before the child's last messages.
INT_PTR CALLBACK ChildDialogProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
  FileDialog* d = StateOf(hwnd);
  // Works from the child's first message because the parent's property is set before MakeChild
  // creates the child.
  if (!d && (d = StateOf(GetParent(hwnd))) != nullptr)
    SetPropW(hwnd, kStateProp, d);
  const LPOFNHOOKPROC hook = d && (d->ofn->Flags & OFN_ENABLEHOOK) ? d->ofn->lpfnHook : nullptr;
  const INT_PTR result = hook ? static_cast<INT_PTR>(hook(hwnd, msg, wParam, lParam)) : FALSE;
  // Removed after the hook has run, as WM_NCDESTROY is the last message a window receives.
  if (msg == WM_NCDESTROY)
    RemovePropW(hwnd, kStateProp);
  return result;
}

// The child dialog of the hook: the caller's template, or an empty one.
bool MakeChild(FileDialog& d)
{
  const OPENFILENAMEW& o = *d.ofn;
  // A dialog without hook or template needs no child, and that counts as success.
  if (!(o.Flags & (OFN_ENABLEHOOK | OFN_ENABLETEMPLATE | OFN_ENABLETEMPLATEHANDLE)))
    return true;
  LPCDLGTEMPLATEW tmpl = nullptr;
  HINSTANCE instance = o.hInstance;
  // With this flag hInstance is the template's memory and not a module, so it is not passed on as
  // an instance. The flag is tested first and wins over a template name.
  if (o.Flags & OFN_ENABLETEMPLATEHANDLE) {
    tmpl = reinterpret_cast<LPCDLGTEMPLATEW>(o.hInstance);
    instance = nullptr;
    if (!tmpl) {
      d.error = CDERR_NOHINSTANCE;
      return false;
    }
  } else if (o.Flags & OFN_ENABLETEMPLATE) {
    HRSRC found = FindResourceW(o.hInstance, o.lpTemplateName, RT_DIALOG);
    HGLOBAL loaded = found ? LoadResource(o.hInstance, found) : nullptr;
    tmpl = loaded ? static_cast<LPCDLGTEMPLATEW>(LockResource(loaded)) : nullptr;
    if (!tmpl) {
      // Tells a missing resource from one that was found but could not be loaded.
      d.error = found ? CDERR_LOADRESFAILURE : CDERR_FINDRESFAILURE;
      return false;
    }
  } else {
    TemplateWriter w;
    w.Header(WS_CHILD | WS_VISIBLE | DS_CONTROL | WS_CLIPSIBLINGS | DS_3DLOOK, 0, 0, u"");
    // Kept in the state, so the bytes tmpl points to outlast this block.
    d.childTemplate = std::move(w.bytes());
    tmpl = reinterpret_cast<LPCDLGTEMPLATEW>(d.childTemplate.data());
  }
  // The hook's WM_INITDIALOG must receive the caller's OPENFILENAMEW, so that is passed and the
  // state travels by property.
  d.child = CreateDialogIndirectParamW(instance, tmpl, d.dialog, ChildDialogProc, reinterpret_cast<LPARAM>(d.ofn));
  if (!d.child) {
    d.error = CDERR_DIALOGFAILURE;
    return false;
  }
  return true;
}

// Places the standard controls at stc32 of the child, or the child below them.
void LayOut(FileDialog& d)
{
  RECT client{};
  GetClientRect(d.dialog, &client);
  int width = client.right, height = client.bottom;
  if (d.child) {
    RECT cr{};
    GetWindowRect(d.child, &cr);
    int cw = cr.right - cr.left, ch = cr.bottom - cr.top;
    // A control with the id stc32 marks where the caller's template wants the standard controls.
    HWND marker = GetDlgItem(d.child, stc32);
    if (marker) {
      RECT mr{};
      GetWindowRect(marker, &mr);
      POINT at{mr.left, mr.top};
      ScreenToClient(d.child, &at);
      // Shifts the dialog's own controls by the marker's offset. The z-order is left alone, so the
      // walk through the siblings is not disturbed.
      for (HWND c = GetWindow(d.dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        if (c == d.child)
          continue;
        RECT r{};
        GetWindowRect(c, &r);
        POINT p{r.left, r.top};
        ScreenToClient(d.dialog, &p);
        SetWindowPos(c, nullptr, p.x + at.x, p.y + at.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
      }
      ShowWindow(marker, SW_HIDE);
      // The child is stretched to cover both areas: a 400 by 300 client, a 420 by 200 child and a
      // marker at (0, 40) give 420 by 340.
      width = std::max(cw, at.x + width);
      height = std::max(ch, at.y + height);
      // Put at the bottom so that the standard controls stay visible in front of it.
      SetWindowPos(d.child, HWND_BOTTOM, 0, 0, width, height, SWP_NOACTIVATE);
    } else {
      // Without a marker the child goes underneath: a 400 by 300 client and a 420 by 80 child give
      // 420 by 380.
      SetWindowPos(d.child, HWND_BOTTOM, 0, height, cw, ch, SWP_NOACTIVATE);
      width = std::max(width, cw);
      height += ch;
    }
  }
  RECT frame{0, 0, width, height};
  // The sizes so far are client sizes; this adds the caption and borders that SetWindowPos counts
  // in.
  AdjustWindowRectEx(&frame, static_cast<DWORD>(GetWindowLongW(d.dialog, GWL_STYLE)), FALSE,
                     static_cast<DWORD>(GetWindowLongW(d.dialog, GWL_EXSTYLE)));
  SetWindowPos(d.dialog, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// CDM_* texts: the answer is the length with the terminator; a buffer too
// small gets nothing.
LRESULT CopyOut(const std::u16string& text, WPARAM size, LPARAM buffer)
{
  auto* out = reinterpret_cast<char16_t*>(buffer);
  // "abc" needs a size of at least 4. The length returned is the same when nothing is copied, so a
  // caller can ask first and allocate then.
  if (out && size > text.size()) {
    std::copy(text.begin(), text.end(), out);
    out[text.size()] = u'\0';
  }
  return static_cast<LRESULT>(text.size() + 1);
}

INT_PTR CALLBACK FileDialogProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
  FileDialog* d = StateOf(hwnd);
  switch (msg) {
  case WM_INITDIALOG: {
    d = reinterpret_cast<FileDialog*>(lParam);
    SetPropW(hwnd, kStateProp, d);
    d->dialog = hwnd;
    SetRecordDialog(d->record, hwnd);
    HWND types = GetDlgItem(hwnd, cmb1);
    // Added in the order of filters, so the combo box index can be used as filterIndex.
    for (const FilterRow& row : d->filters)
      SendMessageW(types, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(row.description.c_str()));
    SendMessageW(types, CB_SETCURSEL, d->filterIndex, 0);
    if (d->ofn->Flags & OFN_HIDEREADONLY)
      ShowWindow(GetDlgItem(hwnd, chx1), SW_HIDE);
    if (d->ofn->Flags & OFN_READONLY)
      CheckDlgButton(hwnd, chx1, BST_CHECKED);
    // The list and name box are filled before the child exists, so the hook starts with a complete
    // dialog.
    FillList(*d);
    SetDlgItemTextW(hwnd, cmb13, d->initialName.c_str());
    if (!MakeChild(*d)) {
      // MakeChild has already set d->error, so RunFileDialog reports that instead of the general
      // failure code.
      EndDialog(hwnd, -1);
      return TRUE;
    }
    // Needs the child's size, and the centring below needs the final size of the dialog, which
    // fixes this order.
    LayOut(*d);
    RECT area{}, box{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
    GetWindowRect(hwnd, &box);
    // A dialog larger than the work area is held at 0, so its caption stays reachable.
    SetWindowPos(hwnd, nullptr, std::max<LONG>(0, (area.right - (box.right - box.left)) / 2),
                 std::max<LONG>(0, (area.bottom - (box.bottom - box.top)) / 2), 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    Notify(*d, CDN_INITDONE);
    // Posted after CDN_INITDONE, so the hook has finished its setup before the answer is acted
    // out.
    if (d->hasAnswer)
      PostMessageW(hwnd, kScriptedAction, 0, 0);
    SetFocus(GetDlgItem(hwnd, cmb13));
    // FALSE because the focus was set by hand; TRUE would let the dialog manager move it.
    return FALSE;
  }
  case kScriptedAction:
    if (d)
      ActOut(*d);
    return TRUE;
  case WM_COMMAND: {
    if (!d)
      return FALSE;
    WORD id = LOWORD(wParam), code = HIWORD(wParam);
    if (id == IDOK && code == BN_CLICKED) {
      Accept(*d);
      return TRUE;
    }
    if (id == IDCANCEL && code == BN_CLICKED) {
      EndDialog(hwnd, FALSE);
      return TRUE;
    }
    if (id == lst1 && code == LBN_SELCHANGE) {
      SelectionChanged(*d);
      return TRUE;
    }
    if (id == lst1 && code == LBN_DBLCLK) {
      LRESULT sel = SendMessageW(GetDlgItem(hwnd, lst1), LB_GETCARETINDEX, 0, 0);
      if (sel >= 0 && static_cast<size_t>(sel) < d->entries.size()) {
        const FolderEntry& e = d->entries[static_cast<size_t>(sel)];
        if (e.folder) {
          // ChangeFolder empties entries, so e must not be used after this call; JoinPath has made
          // its own string by then.
          ChangeFolder(*d, JoinPath(d->folder, e.name));
        } else {
          // Accept reads the name box, so the double-clicked name goes there first.
          SetDlgItemTextW(hwnd, cmb13, e.name.c_str());
          Accept(*d);
        }
      }
      return TRUE;
    }
    if (id == cmb1 && code == CBN_SELCHANGE) {
      LRESULT sel = SendMessageW(GetDlgItem(hwnd, cmb1), CB_GETCURSEL, 0, 0);
      if (sel >= 0 && static_cast<size_t>(sel) < d->filters.size()) {
        d->filterIndex = static_cast<size_t>(sel);
        // Otherwise the typed wildcard would keep outranking the newly chosen type.
        d->typedPattern.clear();
        // Updated before CDN_TYPECHANGE, so the hook reads the new index from the caller's
        // structure.
        d->ofn->nFilterIndex = static_cast<DWORD>(sel + 1);
        FillList(*d);
        Notify(*d, CDN_TYPECHANGE);
      }
      return TRUE;
    }
    return FALSE;
  }
  case CDM_GETFOLDERPATH:
    if (!d)
      return FALSE;
    // A dialog procedure's return value just says whether the message was handled; the real answer
    // travels in DWLP_MSGRESULT.
    SetWindowLongPtrW(hwnd, DWLP_MSGRESULT, CopyOut(d->folder, wParam, lParam));
    return TRUE;
  case CDM_GETSPEC:
  case CDM_GETFILEPATH: {
    if (!d)
      return FALSE;
    std::vector<std::u16string> names = SplitNames(ItemText(hwnd, cmb13), d->multi);
    std::u16string text;
    if (msg == CDM_GETSPEC) {
      // The specification is the raw text of the name box, while CDM_GETFILEPATH resolves a single
      // name to a full path.
      text = ItemText(hwnd, cmb13);
    } else if (names.size() == 1) {
      text = NormalisePath(IsAbsolutePath(names[0]) ? names[0] : JoinPath(d->folder, names[0]));
    } else {
      text = d->folder;
      for (const std::u16string& n : names)
        text += u"\"" + n + u"\" ";
    }
    SetWindowLongPtrW(hwnd, DWLP_MSGRESULT, CopyOut(text, wParam, lParam));
    return TRUE;
  }
  case CDM_SETCONTROLTEXT:
    SetDlgItemTextW(hwnd, static_cast<int>(wParam), reinterpret_cast<LPCWSTR>(lParam));
    return TRUE;
  case CDM_HIDECONTROL:
    ShowWindow(GetDlgItem(hwnd, static_cast<int>(wParam)), SW_HIDE);
    return TRUE;
  case CDM_SETDEFEXT:
    // A null lParam removes the default extension. Accept and StoreResult use the new value from
    // then on.
    if (d)
      d->defExt = lParam ? reinterpret_cast<LPCWSTR>(lParam) : u"";
    return TRUE;
  case WM_DESTROY:
    // The child is destroyed after this and does not need the parent's property, since it holds
    // its own copy.
    RemovePropW(hwnd, kStateProp);
    return FALSE;
  default:
    return FALSE;
  }
}

std::vector<uint8_t> BuildTemplate(const FileDialog& d)
{
  TemplateWriter w;
  DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_3DLOOK | WS_CLIPCHILDREN;
  if (d.ofn->Flags & OFN_ENABLESIZING)
    style |= WS_THICKFRAME;
  // The 11 must equal the number of Item calls below.
  w.Header(style, WS_EX_DLGMODALFRAME, 11, d.title, 280, 164);
  DWORD child = WS_CHILD | WS_VISIBLE;
  w.Item(child, stc4, dialogs::kStaticClass, u"Look &in:", 7, 6, 40, 8);
  w.Item(child | SS_LEFT | SS_NOPREFIX, stc1, dialogs::kStaticClass, u"", 50, 6, 223, 8);
  // LBS_SORT is left out on purpose of the index rule: rows must stay in the order of entries.
  DWORD listStyle = child | WS_TABSTOP | WS_BORDER | WS_VSCROLL | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT;
  if (d.multi)
    listStyle |= LBS_EXTENDEDSEL;
  w.Item(listStyle, lst1, dialogs::kListBoxClass, u"", 7, 18, 266, 90);
  w.Item(child, stc3, dialogs::kStaticClass, u"File &name:", 7, 116, 50, 8);
  w.Item(child | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, cmb13, dialogs::kEditClass, u"", 60, 114, 150, 12);
  w.Item(child | WS_TABSTOP | BS_DEFPUSHBUTTON, IDOK, dialogs::kButtonClass, d.save ? u"&Save" : u"&Open", 216, 113, 57,
         14);
  w.Item(child, stc2, dialogs::kStaticClass, d.save ? u"Save as &type:" : u"Files of &type:", 7, 134, 50, 8);
  // The height of 100 includes the part that drops down, not just the closed box.
  w.Item(child | WS_TABSTOP | CBS_DROPDOWNLIST, cmb1, dialogs::kComboBoxClass, u"", 60, 132, 150, 100);
  w.Item(child | WS_TABSTOP | BS_PUSHBUTTON, IDCANCEL, dialogs::kButtonClass, u"Cancel", 216, 131, 57, 14);
  w.Item(child | WS_TABSTOP | BS_AUTOCHECKBOX, chx1, dialogs::kButtonClass, u"Open as &read-only", 60, 148, 100, 10);
  // The button is created hidden when no help is wanted, so its id and the item count stay the
  // same.
  DWORD help = (d.ofn->Flags & OFN_SHOWHELP) ? child : WS_CHILD;
  w.Item(help | WS_TABSTOP | BS_PUSHBUTTON, pshHelp, dialogs::kButtonClass, u"&Help", 216, 147, 57, 14);
  return std::move(w.bytes());
}

BOOL RunFileDialog(LPOPENFILENAMEW ofn, bool save)
{
  SetExtendedError(0);
  // Accepts the shorter layout that ends before pvReserved; the code here reads no field from
  // there on.
  if (!ofn || ofn->lStructSize < offsetof(OPENFILENAMEW, pvReserved)) {
    SetExtendedError(CDERR_STRUCTSIZE);
    return FALSE;
  }
  if (!ofn->lpstrFile || ofn->nMaxFile == 0) {
    SetExtendedError(CDERR_INITIALIZATION);
    return FALSE;
  }
  auto d = std::make_unique<FileDialog>();
  d->ofn = ofn;
  d->save = save;
  d->multi = !save && (ofn->Flags & OFN_ALLOWMULTISELECT);
  d->title = ofn->lpstrTitle ? ofn->lpstrTitle : (save ? u"Save As" : u"Open");
  d->filters = ParseFilter(ofn->lpstrFilter);
  // Guarantees at least one row, so index 0 is valid for the rest of the run.
  if (d->filters.empty())
    d->filters.push_back({u"", {u"*.*"}});
  // An index of 0 or beyond the list falls back to the first type: with three filters, 3 becomes 2
  // and 4 becomes 0.
  d->filterIndex = ofn->nFilterIndex >= 1 && ofn->nFilterIndex <= d->filters.size() ? ofn->nFilterIndex - 1 : 0;
  d->defExt = ofn->lpstrDefExt ? ofn->lpstrDefExt : u"";
  // Extensions are stored without the dot, because Accept adds one itself.
  if (!d->defExt.empty() && d->defExt.front() == u'.')
    d->defExt.erase(d->defExt.begin());
  // The first folder: the one of the file given, else the initial folder,
  // else the current one. A relative initial folder is taken from the current
  // one now, so that the names returned stay full paths even after the
  // current folder moves to the one chosen.
  std::u16string initial(ofn->lpstrFile, std::find(ofn->lpstrFile, ofn->lpstrFile + ofn->nMaxFile, u'\0'));
  std::u16string name = initial;
  // If the given file's folder does not exist, its full text stays in the name box and the start
  // folder comes from elsewhere.
  if (IsAbsolutePath(initial) && IsFolder(ParentFolder(NormalisePath(initial)))) {
    d->folder = ParentFolder(NormalisePath(initial));
    name = FileNamePart(initial);
  } else if (ofn->lpstrInitialDir && *ofn->lpstrInitialDir && IsFolder(ofn->lpstrInitialDir)) {
    d->folder = NormalisePath(win::FullWindowsPath(ofn->lpstrInitialDir));
  } else {
    d->folder = NormalisePath(win::CurrentDirectory());
  }
  // A wildcard passed as the file name filters the first listing and leaves the name box empty.
  if (name.find_first_of(u"*?") != std::u16string::npos) {
    d->typedPattern = name;
    name.clear();
  }

  CommonDialogRequest request;
  request.kind = save ? CommonDialogKind::Save : CommonDialogKind::Open;
  request.owner = ofn->hwndOwner;
  request.title = d->title;
  request.flags = ofn->Flags;
  // Builds one line for the log, such as "Text|*.txt;*.log|All|*.*" for two types.
  for (const FilterRow& row : d->filters) {
    if (!request.filter.empty())
      request.filter += u'|';
    request.filter += row.description + u'|';
    for (size_t i = 0; i < row.patterns.size(); ++i)
      request.filter += (i ? u";" : u"") + row.patterns[i];
  }
  request.filterIndex = static_cast<DWORD>(d->filterIndex + 1);
  request.folder = d->folder;
  request.fileName = name;
  d->record = Record(request);
  // Must be settled before the run, since WM_INITDIALOG decides by it whether to post the scripted
  // action.
  d->hasAnswer = TakeAnswer(d->answer);

  std::vector<uint8_t> bytes = BuildTemplate(*d);
  d->initialName = name;
  INT_PTR result = RunDialog(bytes, ofn->hwndOwner, FileDialogProc, reinterpret_cast<LPARAM>(d.get()));
  bool accepted = result == TRUE;
  // -1 without a recorded cause means that the dialog itself could not be created.
  if (result == -1 && d->error == 0)
    d->error = CDERR_DIALOGFAILURE;
  // Written at the end, so errors set by other common dialogs that a hook ran meanwhile on this
  // thread are replaced.
  SetExtendedError(accepted ? 0 : d->error);
  FinishRecord(d->record, accepted);
  return accepted ? TRUE : FALSE;
}

}  // namespace
}  // namespace win::user::commdlg

extern "C" BOOL WINAPI GetOpenFileNameW(LPOPENFILENAMEW ofn) { return win::user::commdlg::RunFileDialog(ofn, false); }

extern "C" BOOL WINAPI GetSaveFileNameW(LPOPENFILENAMEW ofn) { return win::user::commdlg::RunFileDialog(ofn, true); }
