// kivra-host: plays the file manager for the trace-file shell extension on a
// console. It registers or unregisters the extension's library and shows
// what a user of the file manager would see of a trace file or a folder,
// finding each handler through the registry as the file manager does; a
// feature that is switched off shows "no handler".
//
//   kivra-host [--module LIB] register | unregister
//   kivra-host [--module LIB] props FILE
//   kivra-host [--module LIB] infotip FILE
//   kivra-host [--module LIB] icon FILE [-o PICTURE.png]
//   kivra-host [--module LIB] columns FOLDER
//   kivra-host [--module LIB] thumbnail FILE [--size N] [-o PICTURE.png]
//   kivra-host [--module LIB] extract-image FILE [--size WxH] [-o PICTURE.png]
//   kivra-host [--module LIB] preview FILE [--size WxH] [-o PICTURE.png]
//   kivra-host [--module LIB] propsheet FILE... [--set ID=TEXT]... [--pick ID=ITEM]... [--apply] [-o PAGES.png]
//
// --module names the library directly: registration loads it, and the
// other commands create the extension's class from it without asking the
// registry. Paths are host paths or Windows paths of the machine.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "HandlerLookup.h"
#include "HostCommon.h"
#include "IconPicture.h"
#include "PictureCommands.h"
#include "PropertySheetCommand.h"
#include "ShellValueText.h"
#include "common/sor/propschema.h"
#include "standin/path.h"
#include "standin/text.h"
#include "toolcli/ToolCommandLine.h"
#include "win/error.h"
#include "win/fileapi.h"
#include "win/module.h"
#include "win/objbase.h"
#include "win/propsys.h"
#include "win/shobjidl.h"

namespace {

// {0F4D0058-C333-494D-BF61-001E6CF7177C}
constexpr GUID kSorFormat = {0x0F4D0058, 0xC333, 0x494D, {0xBF, 0x61, 0x00, 0x1E, 0x6C, 0xF7, 0x17, 0x7C}};

// Loads the library, calls its registration entry point and returns 0 only for S_OK; another
// success code such as S_FALSE counts as failed. Without --module the default library is used.
int registration(const Options& options, bool doRegister)
{
  const std::u16string path = options.module.value_or(defaultModule());
  HMODULE library = LoadLibraryW(path.c_str());
  if (!library) {
    std::printf("cannot load %s (error %u)\n", utf8(path).c_str(), static_cast<unsigned>(GetLastError()));
    return 1;
  }
  const char* name = doRegister ? "DllRegisterServer" : "DllUnregisterServer";
  auto entry = reinterpret_cast<HRESULT(WINAPI*)()>(GetProcAddress(library, name));
  if (!entry) {
    std::printf("%s has no %s\n", utf8(path).c_str(), name);
    FreeLibrary(library);
    return 1;
  }
  const HRESULT result = entry();
  // This export is optional: without it the message stays empty and is not printed. The text is
  // copied into a string while the library is still loaded, as the pointer may refer to the
  // library's own memory.
  auto lastError = reinterpret_cast<const char*(WINAPI*)()>(GetProcAddress(library, "DllGetLastError"));
  const std::string text = lastError ? lastError() : "";
  FreeLibrary(library);
  std::printf("%s %s: %s\n", doRegister ? "registered" : "unregistered", utf8(path).c_str(),
              result == S_OK ? "done" : "failed");
  if (!text.empty())
    std::printf("message: %s\n", text.c_str());
  return result == S_OK ? 0 : 1;
}

// Lists each property with its number, name, type and text. An unreadable key skips only that
// entry, so fewer lines than the printed count may follow.
int props(const Options& options, const std::u16string& file)
{
  auto clsid = handlerClass(options, findPropertyHandler(u".sor"), "property");
  if (!clsid)
    return 1;
  IPropertyStore* store = streamObject<IPropertyStore>(options, *clsid, IID_IPropertyStore, file);
  if (!store)
    return 1;
  DWORD count = 0;
  store->GetCount(&count);
  std::printf("%u properties of %s\n", static_cast<unsigned>(count), utf8(file).c_str());
  for (DWORD i = 0; i < count; ++i) {
    PROPERTYKEY key;
    if (FAILED(store->GetAt(i, &key)))
      continue;
    PROPVARIANT value;
    // Starts as VT_EMPTY, so a value that the store does not fill in prints as empty text and can
    // still be cleared.
    PropVariantInit(&value);
    store->GetValue(key, &value);
    // The numbers have canonical names only within this one format; for a key of another format
    // its GUID is printed instead.
    const std::string name =
        IsEqualGUID(key.fmtid, kSorFormat) ? Quendor::Sor::getCanonicalName(key.pid) : guidText(key.fmtid);
    std::printf("  %3u %-52s %-12s %s\n", static_cast<unsigned>(key.pid), name.c_str(), varTypeName(value.vt),
                propVariantText(value).c_str());
    // Frees strings that the value may own. It has to come after the text was made from them and
    // before the next round.
    PropVariantClear(&value);
  }
  store->Release();
  return 0;
}

int infotip(const Options& options, const std::u16string& file)
{
  auto clsid = handlerClass(options, findShellExHandler(u".sor", u"{00021500-0000-0000-C000-000000000046}"), "infotip");
  if (!clsid)
    return 1;
  IQueryInfo* info = loadedObject<IQueryInfo>(options, *clsid, IID_IQueryInfo, file);
  if (!info)
    return 1;
  LPWSTR tip = nullptr;
  const HRESULT hr = info->GetInfoTip(QITIPF_DEFAULT, &tip);
  info->Release();
  if (FAILED(hr) || !tip) {
    std::printf("no infotip (%s)\n", hresultText(hr).c_str());
    return 1;
  }
  std::printf("infotip of %s:\n%s\n", utf8(file).c_str(), utf8(tip).c_str());
  // The handler allocates the text with the COM task allocator and leaves freeing it to the
  // caller.
  CoTaskMemFree(tip);
  return 0;
}

// Asks the handler where its icon is, then whether it draws the icon itself. The PNG is made by
// saveIconPicture() from location and index, not from the icon handles that Extract may return.
int icon(const Options& options, const std::u16string& file)
{
  auto clsid = handlerClass(options, findShellExHandler(u".sor", u"IconHandler"), "icon");
  if (!clsid)
    return 1;
  IExtractIconW* extract = loadedObject<IExtractIconW>(options, *clsid, IID_IExtractIconW, file);
  if (!extract)
    return 1;
  WCHAR location[MAX_PATH] = {};
  int index = -1;
  UINT flags = 0;
  HRESULT hr = extract->GetIconLocation(GIL_FORSHELL, location, MAX_PATH, &index, &flags);
  HICON large = nullptr, small = nullptr;
  // The low word of the size is the large icon's edge, 32, and the high word the small one's, 16.
  // If there is no location, Extract is not called and its result takes over the failure.
  const HRESULT extracted =
      SUCCEEDED(hr) ? extract->Extract(location, static_cast<UINT>(index), &large, &small, MAKELONG(32, 16)) : hr;
  extract->Release();
  if (FAILED(hr)) {
    std::printf("no icon location (%s)\n", hresultText(hr).c_str());
    return 1;
  }
  // S_FALSE from Extract means that the handler leaves the drawing to its caller, which then loads
  // the icon from the location.
  std::printf("icon of %s: %s, index %d (resource %d), flags %u%s\n", utf8(file).c_str(), utf8(location).c_str(), index,
              iconGroupId(location, index), flags, extracted == S_FALSE ? ", drawn from its location" : "");
  if (!options.output.empty()) {
    std::string error;
    if (!saveIconPicture(location, index, options.output, error)) {
      std::printf("picture not written: %s\n", error.c_str());
      return 1;
    }
    std::printf("picture: %s\n", options.output.c_str());
  }
  return 0;
}

// Returns the sorted names of the folder's entries, subfolders included, and appends their
// attributes in the same order. The caller must pass attributes empty, or names[i] and
// attributes[i] no longer belong together. A folder that cannot be searched gives an empty list.
std::vector<std::u16string> folderFiles(const std::u16string& folder, std::vector<DWORD>& attributes)
{
  std::vector<std::pair<std::u16string, DWORD>> found;
  WIN32_FIND_DATAW data;
  HANDLE search = FindFirstFileW((folder + u"\\*").c_str(), &data);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      const std::u16string name(data.cFileName);
      if (name != u"." && name != u"..")
        found.emplace_back(name, data.dwFileAttributes);
    } while (FindNextFileW(search, &data));
    FindClose(search);
  }
  // Names and attributes are sorted as pairs so that they stay together. The order is by UTF-16
  // code units, so "B.sor" comes before "a.sor".
  std::sort(found.begin(), found.end());
  std::vector<std::u16string> names;
  for (auto& [name, attr] : found) {
    names.push_back(name);
    attributes.push_back(attr);
  }
  return names;
}

// Builds a table with one row for each entry of the folder: the name first, then the columns of
// each handler in turn. For every column that adds a title, each row gets exactly one cell, which
// keeps the cells under their titles.
int columns(const Options& options, const std::u16string& folder)
{
  std::vector<FoundHandler> handlers;
  if (options.module) {
    handlers.push_back({kKivraClass, u"--module"});
  } else {
    handlers = findColumnHandlers();
    if (handlers.empty()) {
      std::printf("no handler for columns of folders\n");
      return 1;
    }
  }
  std::vector<DWORD> attributes;
  const std::vector<std::u16string> names = folderFiles(folder, attributes);
  std::vector<std::string> titles = {"Name"};
  std::vector<std::vector<std::string>> rows(names.size());
  for (size_t i = 0; i < names.size(); ++i)
    rows[i].push_back(utf8(names[i]));
  for (const FoundHandler& handler : handlers) {
    if (!options.module)
      std::printf("column handler %s (%s)\n", guidText(handler.clsid).c_str(), utf8(handler.key).c_str());
    IColumnProvider* provider = nullptr;
    HRESULT hr = createObject(options, handler.clsid, IID_IColumnProvider, reinterpret_cast<void**>(&provider));
    // Skipped before it has added a title or a cell, so the columns of the other handlers stay
    // aligned.
    if (FAILED(hr)) {
      std::printf("the handler cannot be created (%s)\n", hresultText(hr).c_str());
      continue;
    }
    SHCOLUMNINIT init = {};
    // Copies at most MAX_PATH - 1 units; the structure was zeroed, so a terminator follows even
    // when a long path is cut.
    std::copy_n(folder.begin(), std::min<size_t>(folder.size(), MAX_PATH - 1), init.wszFolder);
    provider->Initialize(&init);
    std::vector<SHCOLUMNID> ids;
    // The handler does not tell how many columns it has. They are asked for from index 0 upwards
    // until the answer is not S_OK, which is the normal end and not an error.
    for (DWORD index = 0;; ++index) {
      SHCOLUMNINFO info = {};
      if (provider->GetColumnInfo(index, &info) != S_OK)
        break;
      ids.push_back(info.scid);
      titles.push_back(utf8(info.wszTitle));
    }
    for (size_t i = 0; i < names.size(); ++i) {
      SHCOLUMNDATA data = {};
      data.dwFileAttributes = attributes[i];
      const std::u16string full = folder + u"\\" + names[i];
      std::copy_n(full.begin(), std::min<size_t>(full.size(), MAX_PATH - 1), data.wszFile);
      const size_t dot = names[i].rfind(u'.');
      // The extension keeps its dot: "a.b.sor" gives ".sor", and a name without a dot gives an
      // empty text. The structure only points to this string, so ext has to live until the last
      // GetItemData call for the entry.
      std::u16string ext = dot == std::u16string::npos ? u"" : names[i].substr(dot);
      data.pwszExt = ext.data();
      for (const SHCOLUMNID& id : ids) {
        VARIANT value;
        VariantInit(&value);
        // Handlers answer S_FALSE for files they have no value for. That still adds an empty cell,
        // as a missing one would shift the later columns to the left.
        rows[i].push_back(provider->GetItemData(&id, &data, &value) == S_OK ? variantText(value) : "");
        VariantClear(&value);
      }
    }
    provider->Release();
  }
  // The name column comes from this tool and not from a handler, so it is not counted.
  std::printf("%zu columns, %zu files in %s\n", titles.size() - 1, names.size(), utf8(folder).c_str());
  std::vector<size_t> widths(titles.size());
  for (size_t c = 0; c < titles.size(); ++c) {
    // A column is as wide as its longest text, title included: with "a.sor" and "long.sor" under
    // "Name" the width is 8, and "Name" is padded with four spaces.
    widths[c] = titles[c].size();
    for (const auto& row : rows)
      if (c < row.size())
        widths[c] = std::max(widths[c], row[c].size());
  }
  auto printRow = [&](const std::vector<std::string>& cells) {
    std::string line;
    for (size_t c = 0; c < titles.size(); ++c) {
      std::string cell = c < cells.size() ? cells[c] : "";
      cell.resize(widths[c], ' ');
      line += (c ? " | " : "") + cell;
    }
    // Padding of the last cells would only leave spaces at the line's end. An empty last cell
    // still keeps its separator bar.
    while (!line.empty() && line.back() == ' ')
      line.pop_back();
    std::printf("%s\n", line.c_str());
  };
  printRow(titles);
  for (const auto& row : rows)
    printRow(row);
  return 0;
}

const toolcli::ToolInfo kTool{
    "kivra-host",
    "[--module LIB] register | unregister\n"
    "[--module LIB] props | infotip FILE\n"
    "[--module LIB] icon FILE [-o PICTURE.png]\n"
    "[--module LIB] columns FOLDER\n"
    "[--module LIB] thumbnail FILE [--size N] [-o PICTURE.png]\n"
    "[--module LIB] extract-image FILE [--size WxH] [-o PICTURE.png]\n"
    "[--module LIB] preview FILE [--size WxH] [-o PICTURE.png]\n"
    "[--module LIB] propsheet FILE... [--set ID=TEXT]... [--pick ID=ITEM]... [--apply] [-o PAGES.png]",
    "Plays the file manager for the trace-file shell extension: registers it, or shows what\n"
    "a user of the file manager would see of a trace file or a folder.",
    {{"--module", "LIB", "the extension's library, used without asking the registry"},
     {"-o", "PICTURE.png", "the picture to write (icon, thumbnail, image, preview, property pages)"},
     {"--size", "N|WxH", "the size of the thumbnail (N) or of the image or preview (WxH)"},
     {"--set", "ID=TEXT", "propsheet: type TEXT into the control ID"},
     {"--pick", "ID=ITEM", "propsheet: pick ITEM in the list of the control ID"},
     {"--apply", nullptr, "propsheet: press Apply before the pages are closed"}},
    "kivra-host thumbnail link.sor --size 96 -o link.png",
    1,
    toolcli::kAnyCount,
    "COMMAND",
    "Paths are host paths or Windows paths of the machine."};

// Picks the message that fits the number of paths the command takes; main() has already refused
// unknown commands by then.
int usage(toolcli::ToolCommandLine& line, const std::string& command)
{
  return line.Wrong(command == "propsheet"                             ? "propsheet needs one FILE or more"
                    : command == "register" || command == "unregister" ? command + " takes no FILE"
                                                                       : command + " needs one FILE");
}

// "ID=TEXT" of --set and --pick.
bool parseEdit(const std::string& text, std::vector<std::pair<int, std::string>>& into)
{
  // Splits at the first equals sign, so the text may contain others: "1001=a=b" gives ID 1001 and
  // the text "a=b". "1001=" is accepted and gives an empty text, while "=a" is refused.
  const size_t equals = text.find('=');
  if (equals == std::string::npos || equals == 0)
    return false;
  char* end = nullptr;
  const long id = std::strtol(text.c_str(), &end, 10);
  // The number has to end exactly at the equals sign, which refuses "10x=a". The upper limit is 16
  // bits because pickItem() packs the ID into the low word of a message parameter.
  if (end != text.c_str() + equals || id <= 0 || id > 0xFFFF)
    return false;
  into.emplace_back(static_cast<int>(id), text.substr(equals + 1));
  return true;
}

}  // namespace

// Reads the options, checks the command and its number of paths, and only then starts COM and runs
// the command. The command's result is the exit code.
int main(int argc, char** argv)
{
  toolcli::ToolCommandLine line(kTool, argc, argv);
  if (line.Done())
    return *line.Done();
  Options options;
  if (line.Has("--module"))
    options.module = windowsPath(line.Value("--module"));
  options.output = line.Value("-o", options.output);
  options.size = line.Value("--size", options.size);
  // Both options share one loop, each with its own target list. The order within an option is
  // kept, but not the order between the two: propsheet() runs all texts before all picks.
  for (const auto& [name, into] : {std::pair{"--set", &options.sets}, std::pair{"--pick", &options.picks}})
    for (const std::string& edit : line.Values(name))
      if (!parseEdit(edit, *into))
        return line.Wrong(std::string("option '") + name + "' takes ID=TEXT, not '" + edit + "'");
  options.apply = line.Has("--apply");
  options.command = line.Operands()[0];
  options.arguments.assign(line.Operands().begin() + 1, line.Operands().end());
  static const char* const kCommands[] = {"register", "unregister", "props",         "infotip", "icon",
                                          "columns",  "thumbnail",  "extract-image", "preview", "propsheet"};
  if (std::find(std::begin(kCommands), std::end(kCommands), options.command) == std::end(kCommands))
    return line.Wrong("unknown command '" + options.command + "'");
  const bool needsPath = options.command != "register" && options.command != "unregister";
  const bool manyPaths = options.command == "propsheet";
  // propsheet takes one path or more, register and unregister take none, and every other command
  // takes exactly one. The code below reads arguments[0] without a further check.
  if (manyPaths ? options.arguments.empty() : options.arguments.size() != (needsPath ? 1u : 0u))
    return usage(line, options.command);

  // Shell extensions are usually written for a single-threaded apartment, and their windows need
  // the message loops that the commands run on this thread.
  if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)))
    return 1;
  int result = 2;
  if (options.command == "register" || options.command == "unregister") {
    result = registration(options, options.command == "register");
  } else if (manyPaths) {
    std::vector<std::u16string> paths;
    for (const std::string& arg : options.arguments)
      paths.push_back(windowsPath(arg));
    result = propsheet(options, paths);
  } else {
    // The last branch runs preview for whatever is left, which is right only because kCommands has
    // already filtered the names. A new command needs an entry there and its own branch here, or
    // it would run as preview.
    const std::u16string path = windowsPath(options.arguments[0]);
    if (options.command == "props")
      result = props(options, path);
    else if (options.command == "infotip")
      result = infotip(options, path);
    else if (options.command == "icon")
      result = icon(options, path);
    else if (options.command == "columns")
      result = columns(options, path);
    else if (options.command == "thumbnail")
      result = thumbnail(options, path);
    else if (options.command == "extract-image")
      result = extractImage(options, path);
    else
      result = preview(options, path);
  }
  // Comes after the command has returned, because the COM objects it used must be released before
  // COM is shut down.
  CoUninitialize();
  return result;
}
