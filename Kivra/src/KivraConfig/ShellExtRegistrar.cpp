/*
 * Binds the shell extension to .sor files through registry entries and keeps the property schema
 * file registered with the system. Work starts with readProgId and then readUserChoice, run in
 * that order by initialize; the two names they store decide through keyList which
 * HKEY_CLASSES_ROOT keys the ShellEx switches write and the matching state queries test. The
 * stored major version splits the features: columns work up to 5, while preview, properties and
 * the schema need 6 or later. The schema methods let PropdescGenerator write the file first and
 * then hand its path to the property system library.
 */
#include "ShellExtRegistrar.h"

#include <windows.h>

#include <stdexcept>

#include "ConfiguratorRegistry.h"
#include "IKivraShellExt.h"
#include "PropdescGenerator.h"
#include "common/win/registryutils.h"
#include "mfc/CWinApp.h"
#include "standin/path.h"
#include "win/objbase.h"

namespace KivraConfig {
namespace {

namespace reg = Quendor::Windows;

const std::u16string kSor = u".sor";
const std::u16string kDescription = u"Kivra Shell Extension";
// The handler identifiers name subkeys below ShellEx; the default value of such a subkey holds the
// extension's own class identifier.
const std::u16string kInfotipHandler = u"{00021500-0000-0000-C000-000000000046}";
const std::u16string kThumbnailHandlerNew = u"{E357FCCD-A995-4576-B01F-234630154E96}";
const std::u16string kThumbnailHandlerOld = u"{BB2E617C-0920-11d1-9A0B-00C04FC2D6C1}";
const std::u16string kPreviewHandler = u"{8895b1c6-b41f-4c1c-a562-0d564250836f}";
const std::u16string kUserChoiceKey = u"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\FileExts\\.sor";
const std::u16string kPreviewHandlersKey = u"Software\\Microsoft\\Windows\\CurrentVersion\\PreviewHandlers";
const std::u16string kPropertyHandlersKey =
    u"Software\\Microsoft\\Windows\\CurrentVersion\\PropertySystem\\PropertyHandlers";
const std::u16string kSchemaListKey = u"Software\\Microsoft\\Windows\\CurrentVersion\\PropertySystem\\PropertySchema";
const std::u16string kColumnHandlersKey = u"Folder\\Shellex\\ColumnHandlers";

// Relative to HKEY_CLASSES_ROOT, so callers must pass that root. Both column methods use it for
// the same ShownColumns value.
std::u16string settingsKey() { return u"CLSID\\" + classIdString() + u"\\Settings"; }

// Opens for enumerate and query access.
bool canOpen(HKEY root, const std::u16string& key)
{
  // Any failure counts as closed, a missing key as well as refused access, so a state query built
  // on this answers "off" for both.
  HKEY h = nullptr;
  if (RegOpenKeyExW(root, key.c_str(), 0, KEY_ENUMERATE_SUB_KEYS | KEY_QUERY_VALUE, &h) != ERROR_SUCCESS)
    return false;
  RegCloseKey(h);
  return true;
}

}  // namespace

const std::u16string& classIdString()
{
  static const std::u16string text = [] {
    WCHAR buffer[64] = {};
    // The registry form takes 38 characters with its braces, plus the terminating NUL, so 64
    // leaves room.
    StringFromGUID2(CLSID_KivraShellExt, buffer, 64);
    return std::u16string(buffer);
  }();
  return text;
}

uint32_t systemMajorVersion()
{
  static const uint32_t major = [] {
    OSVERSIONINFOEXW v{};
    // The size must be set before the call, since Windows tells the extended structure from the
    // short one by it. If the call fails, the zeroed structure gives major version 0, which the
    // switches treat like a system before 6.
    v.dwOSVersionInfoSize = sizeof v;
    GetVersionExW(reinterpret_cast<LPOSVERSIONINFOW>(&v));
    return static_cast<uint32_t>(v.dwMajorVersion);
  }();
  return major;
}

const std::u16string& schemaPath()
{
  static const std::u16string path = [] {
    WCHAR buffer[MAX_PATH + 1] = {};
    const DWORD n = GetModuleFileNameW(nullptr, buffer, MAX_PATH);
    // A path that does not fit is cut and returned with the full buffer size, so n == MAX_PATH
    // means truncation and not a usable path.
    if (n == 0 || n >= MAX_PATH)
      throw std::runtime_error("Could not get module path");
    std::u16string module(buffer, n);
    const size_t slash = module.rfind(u'\\');
    if (slash == std::u16string::npos)
      throw std::runtime_error("Wrong module path");
    // The slash stays in the directory part, so C:\Dir\App.exe gives C:\Dir\sor.propdesc. If the
    // lambda throws, the static stays uninitialised and the next call tries again.
    return module.substr(0, slash + 1) + u"sor.propdesc";
  }();
  return path;
}

ShellExtRegistrar::ShellExtRegistrar(uint32_t majorVersion) : m_Major(majorVersion) {}

void ShellExtRegistrar::initialize(CWinApp* app, const std::u16string& companyKeyWord)
{
  if (app)
    app->SetRegistryKey(companyKeyWord.c_str());
  // The order matters: readUserChoice compares its result with the ProgID read here.
  readProgId();
  readUserChoice();
}

void ShellExtRegistrar::readProgId()
{
  // The default value of .sor names the ProgID. A missing or empty one leaves only .sor itself and
  // a possible user's choice in keyList.
  m_ProgId = readTextOrEmpty(HKEY_CLASSES_ROOT, kSor, u"");
  m_HasProgId = !m_ProgId.empty();
}

void ShellExtRegistrar::readUserChoice()
{
  m_UserChoiceProgId = readTextOrEmpty(HKEY_CURRENT_USER, kUserChoiceKey + u"\\UserChoice", u"Progid");
  // A choice equal to the ProgID does not count, because keyList already holds that key. With
  // ProgID A, a choice of B sets the flag and a choice of A does not. After a later readProgId
  // this must run again, or the flag rests on the old name.
  m_HasUserChoice = !m_UserChoiceProgId.empty() && m_UserChoiceProgId != m_ProgId;
}

// The list is built anew on each call from the stored names, with .sor first and present even when
// nothing else is known. With ProgID A and choice B it is .sor, A, B.
std::vector<std::u16string> ShellExtRegistrar::keyList() const
{
  std::vector<std::u16string> keys{kSor};
  if (m_HasProgId)
    keys.push_back(m_ProgId);
  if (m_HasUserChoice)
    keys.push_back(m_UserChoiceProgId);
  return keys;
}

const std::u16string& ShellExtRegistrar::thumbnailHandler() const
{
  return m_Major >= 6 ? kThumbnailHandlerNew : kThumbnailHandlerOld;
}

// Writes or removes one handler under every key of keyList, so the feature works whichever of them
// the shell resolves the file type to. Enabling replaces the default value of an existing handler
// subkey with this extension's class identifier.
void ShellExtRegistrar::switchShellExHandler(const std::u16string& handler, bool enable)
{
  for (const std::u16string& key : keyList()) {
    const std::u16string shellEx = key + u"\\ShellEx";
    reg::createBranch(HKEY_CLASSES_ROOT, shellEx);
    if (enable) {
      reg::createKey(HKEY_CLASSES_ROOT, shellEx, handler);
      reg::setStringValue(HKEY_CLASSES_ROOT, shellEx + u"\\" + handler, u"", classIdString());
    } else {
      reg::deleteKey(HKEY_CLASSES_ROOT, shellEx + u"\\" + handler, false);
    }
  }
}

void ShellExtRegistrar::switchInfotips(bool enable) { switchShellExHandler(kInfotipHandler, enable); }

void ShellExtRegistrar::switchIcons(bool enable)
{
  // Icons need two entries per key: DefaultIcon set to "%1" sends the shell to a handler, and
  // IconHandler names the class that answers.
  for (const std::u16string& key : keyList()) {
    const std::u16string shellEx = key + u"\\ShellEx";
    reg::createBranch(HKEY_CLASSES_ROOT, shellEx);
    if (enable) {
      // "%1": the shell asks the icon handler for each file (written as
      // REG_EXPAND_SZ for its percent sign).
      reg::createKey(HKEY_CLASSES_ROOT, key, u"DefaultIcon");
      reg::setStringValue(HKEY_CLASSES_ROOT, key + u"\\DefaultIcon", u"", u"%1");
      reg::createKey(HKEY_CLASSES_ROOT, shellEx, u"IconHandler");
      reg::setStringValue(HKEY_CLASSES_ROOT, shellEx + u"\\IconHandler", u"", classIdString());
    } else {
      reg::deleteKey(HKEY_CLASSES_ROOT, shellEx + u"\\IconHandler", false);
    }
  }
}

void ShellExtRegistrar::switchThumbnails(bool enable) { switchShellExHandler(thumbnailHandler(), enable); }

void ShellExtRegistrar::switchPreview(bool enable)
{
  // Before version 6 the switch does nothing at all, so callers may call it on any system.
  if (m_Major < 6)
    return;
  switchShellExHandler(kPreviewHandler, enable);
  // Besides the entry per file type, the machine-wide list holds a value named by the class
  // identifier with the description as its data. It lies in HKEY_LOCAL_MACHINE, so changing it
  // needs the rights for that root.
  if (enable)
    reg::setStringValue(HKEY_LOCAL_MACHINE, kPreviewHandlersKey, classIdString(), kDescription);
  else
    reg::deleteValue(HKEY_LOCAL_MACHINE, kPreviewHandlersKey, classIdString());
}

// Here the class identifier is the name of the subkey and no default value is written, which is
// why propertySheetsState tests whether the key opens instead of comparing text as stateForKeys
// does.
void ShellExtRegistrar::switchPropertySheets(bool enable)
{
  for (const std::u16string& key : keyList()) {
    const std::u16string handlers = key + u"\\ShellEx\\PropertySheetHandlers";
    reg::createBranch(HKEY_CLASSES_ROOT, handlers);
    if (enable)
      reg::createKey(HKEY_CLASSES_ROOT, handlers, classIdString());
    else
      reg::deleteKey(HKEY_CLASSES_ROOT, handlers + u"\\" + classIdString(), false);
  }
}

void ShellExtRegistrar::switchColumns(bool enable)
{
  // Column handlers belong to the Folder class and not to a file type, so keyList plays no part.
  // Windows dropped them with version 6.
  if (m_Major > 5)
    return;
  if (enable) {
    reg::createKey(HKEY_CLASSES_ROOT, u"Folder\\Shellex", u"ColumnHandlers");
    reg::createKey(HKEY_CLASSES_ROOT, kColumnHandlersKey, classIdString());
    reg::setStringValue(HKEY_CLASSES_ROOT, kColumnHandlersKey + u"\\" + classIdString(), u"", kDescription);
  } else {
    reg::deleteKey(HKEY_CLASSES_ROOT, kColumnHandlersKey + u"\\" + classIdString(), false);
  }
}

void ShellExtRegistrar::switchProperties(bool enable)
{
  // One machine-wide key per file extension names the property handler, so the ProgID and the
  // user's choice are not used.
  if (m_Major < 6)
    return;
  if (enable) {
    reg::createKey(HKEY_LOCAL_MACHINE, kPropertyHandlersKey, kSor);
    reg::setStringValue(HKEY_LOCAL_MACHINE, kPropertyHandlersKey + u"\\" + kSor, u"", classIdString());
  } else {
    reg::deleteKey(HKEY_LOCAL_MACHINE, kPropertyHandlersKey + u"\\" + kSor, false);
  }
}

// One key that is missing or names another class makes the whole feature "off". Because keyList
// holds at least .sor, the loop cannot pass on an empty list.
bool ShellExtRegistrar::stateForKeys(const std::u16string& subPath) const
{
  for (const std::u16string& key : keyList())
    if (readTextOrEmpty(HKEY_CLASSES_ROOT, key + subPath, u"") != classIdString())
      return false;
  return true;
}

bool ShellExtRegistrar::infotipsState() const { return stateForKeys(u"\\ShellEx\\" + kInfotipHandler); }
bool ShellExtRegistrar::iconsState() const { return stateForKeys(u"\\ShellEx\\IconHandler"); }
bool ShellExtRegistrar::thumbnailsState() const { return stateForKeys(u"\\ShellEx\\" + thumbnailHandler()); }
bool ShellExtRegistrar::previewState() const { return m_Major >= 6 && stateForKeys(u"\\ShellEx\\" + kPreviewHandler); }

bool ShellExtRegistrar::propertySheetsState() const
{
  for (const std::u16string& key : keyList())
    if (!canOpen(HKEY_CLASSES_ROOT, key + u"\\ShellEx\\PropertySheetHandlers\\" + classIdString()))
      return false;
  return true;
}

bool ShellExtRegistrar::columnsState() const
{
  return m_Major <= 5 && canOpen(HKEY_CLASSES_ROOT, kColumnHandlersKey + u"\\" + classIdString());
}

bool ShellExtRegistrar::propertiesState() const
{
  return m_Major >= 6 && canOpen(HKEY_LOCAL_MACHINE, kPropertyHandlersKey + u"\\" + kSor);
}

void ShellExtRegistrar::resetDefaultApplication()
{
  if (!m_HasUserChoice)
    return;
  // Access must be granted before the deletion, because Windows can protect the UserChoice key
  // below this branch against its own user.
  grantAccess(HKEY_CURRENT_USER, kUserChoiceKey, KEY_ALL_ACCESS, true);
  reg::deleteKey(HKEY_CURRENT_USER, kUserChoiceKey, true);
  // Reading again clears the stored choice once the key is gone, so later switches and states no
  // longer touch the old program's key.
  readUserChoice();
}

std::set<int32_t> ShellExtRegistrar::readShownColumns() const
{
  std::vector<uint8_t> data;
  try {
    data = reg::getBinaryValue(HKEY_CLASSES_ROOT, settingsKey(), u"ShownColumns");
  } catch (const reg::RegistryException&) {
    // Without a stored value every column of the table counts as shown. A value that reads as
    // empty is different: it gives an empty set, so no column is shown.
    return PropdescGenerator().getIndices(true);
  }
  std::set<int32_t> shown;
  // Each index takes four bytes, lowest first: 05 01 00 00 is 5 + 1 * 256 = 261. One to three
  // bytes left at the end are ignored. The casts to unsigned keep the shift by 24 out of the sign
  // bit.
  for (size_t i = 0; i + 4 <= data.size(); i += 4)
    shown.insert(static_cast<int32_t>(static_cast<uint32_t>(data[i]) | static_cast<uint32_t>(data[i + 1]) << 8 |
                                      static_cast<uint32_t>(data[i + 2]) << 16 |
                                      static_cast<uint32_t>(data[i + 3]) << 24));
  return shown;
}

std::set<int32_t> ShellExtRegistrar::readHiddenColumns() const
{
  // Takes the shown indices away from the full table. A stored index that the table lacks erases
  // nothing and so cannot appear as hidden.
  std::set<int32_t> hidden = PropdescGenerator().getIndices(true);
  for (int32_t index : readShownColumns())
    hidden.erase(index);
  return hidden;
}

void ShellExtRegistrar::writeShownColumns(const std::set<int32_t>& shown) const
{
  // The Settings key must exist before the value can be set. The bytes follow in the set's
  // ascending order, in the layout readShownColumns decodes.
  reg::createBranch(HKEY_CLASSES_ROOT, settingsKey());
  std::vector<uint8_t> data;
  for (int32_t index : shown)
    for (int b = 0; b < 4; ++b)
      data.push_back(static_cast<uint8_t>(static_cast<uint32_t>(index) >> (8 * b)));
  reg::setValue(HKEY_CLASSES_ROOT, settingsKey(), u"ShownColumns", REG_BINARY, data.data(),
                static_cast<DWORD>(data.size()));
}

const std::u16string& ShellExtRegistrar::getSchemaPath() const
{
  return m_SchemaPath.empty() ? schemaPath() : m_SchemaPath;
}

void ShellExtRegistrar::checkSchemaResult(int32_t result) const
{
  // Only zero passes; a positive success code throws as well. Codes without their own text are
  // printed as unsigned decimals, so 0x80004005 appears as 2147500037.
  if (result == 0)
    return;
  if (static_cast<uint32_t>(result) == 0x80070005u)
    throw std::runtime_error("Access denied");
  if (static_cast<uint32_t>(result) == 0x000401A0u)
    throw std::runtime_error("Something was too long and was truncated");
  throw std::runtime_error("Unspecified error, error code " + std::to_string(static_cast<uint32_t>(result)));
}

void ShellExtRegistrar::registerSchema()
{
  if (m_Major < 6)
    return;
  PropdescGenerator generator;
  // The file must be complete before registration, since the property system reads it from the
  // given path. If load or registration then throws, the new file stays on disk.
  generator.write(win::ToHostPath(getSchemaPath()));
  checkSchemaResult(m_PropSys.load());
  checkSchemaResult(m_PropSys.registerPropertySchema(getSchemaPath().c_str()));
}

void ShellExtRegistrar::registerSchema(const std::set<int32_t>& indices, bool viewable)
{
  if (m_Major < 6)
    return;
  PropdescGenerator generator;
  // Entries outside the set get the opposite flag. The set {3} with false hides only entry 3, and
  // an empty set with false leaves everything viewable.
  generator.setViewable(indices, viewable);
  generator.write(win::ToHostPath(getSchemaPath()));
  checkSchemaResult(m_PropSys.load());
  checkSchemaResult(m_PropSys.registerPropertySchema(getSchemaPath().c_str()));
}

void ShellExtRegistrar::unregisterSchema()
{
  if (m_Major < 6)
    return;
  checkSchemaResult(m_PropSys.load());
  checkSchemaResult(m_PropSys.unregisterPropertySchema(getSchemaPath().c_str()));
  // Deleted last, so that a failed unregistration throws first and leaves the file in place. The
  // result of the deletion is not checked.
  DeleteFileW(getSchemaPath().c_str());
}

std::vector<std::u16string> ShellExtRegistrar::registeredSchemas() const
{
  std::vector<std::u16string> paths;
  if (m_Major < 6)
    return paths;
  try {
    for (const std::u16string& name : listSubkeys(HKEY_LOCAL_MACHINE, kSchemaListKey)) {
      const std::u16string sub = kSchemaListKey + u"\\" + name;
      const std::u16string uri = readTextOrEmpty(HKEY_LOCAL_MACHINE, sub, u"URI");
      // Both file names count as this program's schema, so an entry registered from another
      // directory or under the 64 name is found too.
      if (uri != u"sor.propdesc" && uri != u"sor64.propdesc")
        continue;
      const std::u16string path = readText(HKEY_LOCAL_MACHINE, sub, u"");
      if (!path.empty())
        paths.push_back(path);
    }
  } catch (const reg::RegistryException&) {}
  // A registry error ends the search quietly, and the paths gathered up to then are still
  // returned.
  return paths;
}

int32_t ShellExtRegistrar::unregisterAllSchemas()
{
  int32_t last = 0;
  // The paths are collected before the first unregistration, so changes to the registry list do
  // not disturb the loop. A failure does not stop it: results 0, E, 0 return E, and an empty list
  // returns 0.
  for (const std::u16string& path : registeredSchemas()) {
    int32_t r = m_PropSys.load();
    if (r == 0)
      r = m_PropSys.unregisterPropertySchema(path.c_str());
    if (r != 0)
      last = r;
  }
  return last;
}

void ShellExtRegistrar::reregisterSchema()
{
  if (m_Major < 6)
    return;
  std::set<int32_t> hidden;
  try {
    PropdescGenerator current;
    // The hidden properties must be read first, because registerSchema overwrites this file. If it
    // cannot be read, the set stays empty and all properties become viewable.
    current.read(win::ToHostPath(getSchemaPath()));
    hidden = current.getIndices(false);
  } catch (const std::runtime_error&) {
    hidden.clear();
  }
  // The returned code is dropped, so an old entry that cannot be removed does not keep the new
  // schema from being registered.
  unregisterAllSchemas();
  registerSchema(hidden, false);
}

}  // namespace KivraConfig
