/*
 * Checks and writes the registry defaults that tie two file types to a program, and makes shell
 * links. One table, kKeys, drives both the check and the registration, and ExpectedValue works out
 * each value from the program's path, so the two cannot disagree about what belongs in a key. The
 * overloads without a path use the running program. CreateShellLink is independent of the registry
 * part.
 */
#include "FileAssociations.h"

#include <windows.h>

#include "LumivexGlobals.h"
#include "vcl/AnsiString.h"
#include "vcl/Registry.h"
#include "vcl/StringFunctions.h"
#include "win/objbase.h"
#include "win/shobjidl.h"

using namespace vcl;

namespace {

const char16_t kIconHandlerKey[] = u"\\.sor\\ShellEx\\IconHandler";
const char16_t kIconHandler[] = u"{8309DE88-AA90-496D-A213-7E6967F50AAA}";
const char16_t kUserChoiceKey[] = u"\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\FileExts\\.sor";

// Selects in ExpectedValue how a key's default is made; Empty keys are written but not compared.
enum class TValueKind { Empty, Icon, Command };

// IconFile is relative to the program's folder and is set only for the Icon kind; it is null
// otherwise.
struct TAssociationKey {
  const char16_t* Key;
  TValueKind Kind;
  const char16_t* IconFile;
  bool SorIcon;  // left to the shell extension when its icon handler is there
};

// In the order they are written; the empty defaults are not checked.
const TAssociationKey kKeys[] = {
    {u"\\.sor", TValueKind::Empty, nullptr, false},
    {u"\\.sor\\DefaultIcon", TValueKind::Icon, u"etc_gui\\sordoc.ico", true},
    {u"\\.sor\\shell\\open\\command", TValueKind::Command, nullptr, false},
    {u"\\.ref", TValueKind::Empty, nullptr, false},
    {u"\\.ref\\DefaultIcon", TValueKind::Icon, u"etc_gui\\refdoc.ico", false},
    {u"\\.ref\\shell\\open\\command", TValueKind::Command, nullptr, false},
};

// Built from the count the system returns, so a failed call, which returns 0, gives an empty path.
UnicodeString RunningProgram()
{
  WCHAR path[MAX_PATH + 1] = {};
  DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
  return UnicodeString(std::u16string(path, n));
}

// The folder with its final separator.
UnicodeString FolderOf(const UnicodeString& path)
{
  const std::u16string& text = path.u16();
  size_t slash = text.find_last_of(u"\\/");
  // "C:\\Apps\\viewer.exe" gives "C:\\Apps\\"; a bare file name gives an empty folder.
  return UnicodeString(slash == std::u16string::npos ? std::u16string() : text.substr(0, slash + 1));
}

// The program's path in quotes, so that a folder with blanks in its name
// cannot start another program.
UnicodeString OpenCommand(const UnicodeString& program) { return u"\"" + program + u"\" \"%1\""; }
// What earlier versions registered; still this program's.
UnicodeString UnquotedOpenCommand(const UnicodeString& program) { return program + u" \"%1\""; }

UnicodeString ExpectedValue(const TAssociationKey& key, const UnicodeString& program)
{
  switch (key.Kind) {
  case TValueKind::Icon:
    // For a program in "C:\\Apps\\" the .sor icon is expected at "C:\\Apps\\etc_gui\\sordoc.ico".
    return FolderOf(program) + key.IconFile;
  case TValueKind::Command:
    return OpenCommand(program);
  default:
    return UnicodeString();
  }
}

// The key's default value; false when it cannot be opened or read.
bool ReadDefault(TRegistry& registry, const char16_t* key, UnicodeString& value)
{
  if (!registry.OpenKeyReadOnly(key))
    return false;
  try {
    // The empty name stands for the key's default value.
    value = registry.ReadString(u"");
  } catch (const Exception&) {
    // Closed on failure as well, since the caller goes on using the same registry object for other
    // keys.
    registry.CloseKey();
    return false;
  }
  registry.CloseKey();
  return true;
}

bool WriteDefault(TRegistry& registry, const char16_t* key, const UnicodeString& value)
{
  // True creates the key when it is missing, so a first registration works on an empty registry.
  if (!registry.OpenKey(key, true))
    return false;
  try {
    registry.WriteString(u"", value);
  } catch (const Exception&) {
    registry.CloseKey();
    return false;
  }
  registry.CloseKey();
  return true;
}

// Logs and returns false, so that a caller can leave with a single return statement.
bool RegistrationFailed()
{
  LogError('M', "error registering extensions.", nullptr);
  return false;
}

}  // namespace

bool IsIconHandlerRegistered()
{
  // Read access is enough here and does not need the rights that writing to this root does.
  TRegistry registry(KEY_READ);
  registry.SetRootKey(HKEY_CLASSES_ROOT);
  UnicodeString handler;
  return ReadDefault(registry, kIconHandlerKey, handler) && AnsiSameText(handler, kIconHandler);
}

bool CheckFileAssociations() { return CheckFileAssociations(RunningProgram()); }

bool CheckFileAssociations(const UnicodeString& programPath)
{
  const bool handler = IsIconHandlerRegistered();
  TRegistry registry(KEY_READ);
  registry.SetRootKey(HKEY_CLASSES_ROOT);
  for (const TAssociationKey& key : kKeys) {
    // Without the icon handler four keys are compared; with it three, because the .sor icon is
    // then not this program's to set.
    if (key.Kind == TValueKind::Empty || (key.SorIcon && handler))
      continue;
    UnicodeString value;
    if (!ReadDefault(registry, key.Key, value))
      return false;
    bool same = AnsiSameText(value, ExpectedValue(key, programPath)) ||
                (key.Kind == TValueKind::Command && AnsiSameText(value, UnquotedOpenCommand(programPath)));
    if (!same)
      return false;
  }
  return true;
}

bool RegisterFileAssociations() { return RegisterFileAssociations(RunningProgram()); }

bool RegisterFileAssociations(const UnicodeString& programPath)
{
  const bool handler = IsIconHandlerRegistered();
  TRegistry registry(KEY_ALL_ACCESS);
  registry.SetRootKey(HKEY_CLASSES_ROOT);
  for (const TAssociationKey& key : kKeys) {
    if (key.SorIcon && handler)
      continue;
    if (!WriteDefault(registry, key.Key, ExpectedValue(key, programPath)))
      return RegistrationFailed();
  }
  TRegistry user(KEY_ALL_ACCESS);
  user.SetRootKey(HKEY_CURRENT_USER);
  // Explorer keeps the user's own choice for .sor here and prefers it to the class keys, so it
  // must go for the new association to count. A key that does not exist is no failure.
  if (user.KeyExists(kUserChoiceKey) && !user.DeleteKey(kUserChoiceKey))
    return RegistrationFailed();
  return true;
}

HRESULT CreateShellLink(const std::string& target, const std::string& linkFile, const std::string& workingFolder,
                        const std::string& arguments, const std::string& description)
{
  // This can fail when the thread already uses COM in another mode; creating the link may still
  // work, so the result is kept only for the end.
  HRESULT com = CoInitialize(nullptr);
  IShellLinkA* link = nullptr;
  HRESULT hr = CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                reinterpret_cast<void**>(&link));
  if (SUCCEEDED(hr)) {
    link->SetPath(target.c_str());
    link->SetDescription(description.c_str());
    link->SetArguments(arguments.c_str());
    link->SetWorkingDirectory(workingFolder.c_str());
    IPersistFile* file = nullptr;
    hr = link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file));
    if (SUCCEEDED(hr)) {
      WCHAR wide[MAX_PATH + 1] = {};
      // Save takes a wide path. The buffer is zeroed and one longer than the limit given, so the
      // text stays terminated.
      MultiByteToWideChar(CP_ACP, 0, linkFile.c_str(), -1, wide, MAX_PATH);
      hr = file->Save(wide, TRUE);
      file->Release();
    }
    // Both interfaces are released before COM is closed below.
    link->Release();
  }
  // Each successful CoInitialize, S_FALSE included, needs its own CoUninitialize; a failed one
  // must have none.
  if (SUCCEEDED(com))
    CoUninitialize();
  return hr;
}
