/*
 * Writes and removes the registry entries through which COM and the shell find the extension, all
 * built from one record. Registration rebuilds the class, ProgID and AppID keys under
 * HKEY_CLASSES_ROOT, then adds the approved entry on the NT family; unregistration takes those
 * entries away. The icon pair uses no record: it moves the default value of the trace icon key to
 * and from a second value beside it. An exception ends the run and leaves the earlier steps done.
 */
#include "KivraRegistration.h"

#include <stdexcept>

#include "common/win/registryutils.h"
#include "win/module.h"
#include "win/sysinfo.h"

using namespace Quendor::Windows;

namespace {

constexpr const char16_t* kApprovedKey = u"Software\\Microsoft\\Windows\\CurrentVersion\\Shell Extensions\\Approved";
constexpr const char16_t* kTraceIconKey = u".sor\\DefaultIcon";
constexpr const char16_t* kOldIconValue = u"OldDefaultIcon";
constexpr const char16_t* kSurrogate = u"%SystemRoot%\\system32\\prevhost.exe";

// The NT family: the version word's top bit clear.
bool isNtFamily() { return (GetVersion() & 0x80000000u) == 0; }

}  // namespace

std::u16string KivraRegistration::modulePath() const
{
  WCHAR path[MAX_PATH];
  // The count excludes the terminating null and equals MAX_PATH when the path was cut, so with 260
  // the longest accepted path has 259 characters.
  const DWORD n = GetModuleFileNameW(m_Record.module, path, MAX_PATH);
  // A path that does not fit is refused rather than registered cut.
  if (n == 0 || n >= MAX_PATH)
    throw std::runtime_error("Could not get module path");
  return std::u16string(path, n);
}

void KivraRegistration::registerServer() const
{
  const std::u16string classKey = u"CLSID\\" + m_Record.clsid;
  const std::u16string appIdKey = u"AppID\\" + m_Record.appId;
  // Read before the first deletion, so a path failure throws while the old registration is still
  // whole.
  const std::u16string path = modulePath();

  deleteKey(HKEY_CLASSES_ROOT, classKey, true);
  createBranch(HKEY_CLASSES_ROOT, classKey);
  setStringValue(HKEY_CLASSES_ROOT, classKey, u"", classDescription());
  setStringValue(HKEY_CLASSES_ROOT, classKey, u"AppID", m_Record.appId);
  createKey(HKEY_CLASSES_ROOT, classKey, u"InprocServer32");
  setStringValue(HKEY_CLASSES_ROOT, classKey + u"\\InprocServer32", u"", path);
  // Must match the class's CComSingleThreadModel, whose reference count is not interlocked: COM
  // then keeps each object in a single-threaded apartment.
  setStringValue(HKEY_CLASSES_ROOT, classKey + u"\\InprocServer32", u"ThreadingModel", u"Apartment");

  deleteKey(HKEY_CLASSES_ROOT, progId(), true);
  createKey(HKEY_CLASSES_ROOT, progId());
  setStringValue(HKEY_CLASSES_ROOT, progId(), u"", classDescription());
  createKey(HKEY_CLASSES_ROOT, progId(), u"CLSID");
  setStringValue(HKEY_CLASSES_ROOT, progId() + u"\\CLSID", u"", m_Record.clsid);
  createKey(HKEY_CLASSES_ROOT, progId(), u"CurVer");
  // CurVer leads from the plain name to the versioned one, for example from Kivra.KivraShellExt to
  // Kivra.KivraShellExt.1.
  setStringValue(HKEY_CLASSES_ROOT, progId() + u"\\CurVer", u"", versionedProgId());

  deleteKey(HKEY_CLASSES_ROOT, versionedProgId(), true);
  createKey(HKEY_CLASSES_ROOT, versionedProgId());
  setStringValue(HKEY_CLASSES_ROOT, versionedProgId(), u"", classDescription());
  createKey(HKEY_CLASSES_ROOT, versionedProgId(), u"CLSID");
  setStringValue(HKEY_CLASSES_ROOT, versionedProgId() + u"\\CLSID", u"", m_Record.clsid);

  deleteKey(HKEY_CLASSES_ROOT, appIdKey, true);
  deleteKey(HKEY_CLASSES_ROOT, m_Record.project + u".DLL", true);
  createBranch(HKEY_CLASSES_ROOT, appIdKey);
  // Stored as expandable because the path holds %SystemRoot%; COM uses the surrogate to host the
  // DLL out of process.
  setStringValue(HKEY_CLASSES_ROOT, appIdKey, u"DllSurrogate", kSurrogate, Expandable);

  if (isNtFamily()) {
    // The system always has this key; a fresh registry may not yet.
    createBranch(HKEY_LOCAL_MACHINE, kApprovedKey);
    ensureStringValue(HKEY_LOCAL_MACHINE, kApprovedKey, m_Record.clsid, m_Record.description);
  }
}

void KivraRegistration::unregisterServer() const
{
  if (isNtFamily())
    deleteValue(HKEY_LOCAL_MACHINE, kApprovedKey, m_Record.clsid);
  deleteKey(HKEY_CLASSES_ROOT, u"AppID\\" + m_Record.appId, true);
  deleteKey(HKEY_CLASSES_ROOT, progId(), true);
  deleteKey(HKEY_CLASSES_ROOT, versionedProgId(), true);
  deleteKey(HKEY_CLASSES_ROOT, u"CLSID\\" + m_Record.clsid, true);
}

void KivraRegistration::backupTraceFileIcon()
{
  // An existing saved value wins; a repeated call would otherwise replace the first icon with the
  // default of that moment.
  if (!keyExists(HKEY_CLASSES_ROOT, kTraceIconKey) || valueExists(HKEY_CLASSES_ROOT, kTraceIconKey, kOldIconValue))
    return;
  copyValue(HKEY_CLASSES_ROOT, kTraceIconKey, u"", kOldIconValue);
}

void KivraRegistration::restoreTraceFileIcon()
{
  if (!keyExists(HKEY_CLASSES_ROOT, kTraceIconKey) || !valueExists(HKEY_CLASSES_ROOT, kTraceIconKey, kOldIconValue))
    return;
  copyValue(HKEY_CLASSES_ROOT, kTraceIconKey, kOldIconValue, u"");
}
