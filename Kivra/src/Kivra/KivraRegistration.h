// The extension's own registry entries: class, ProgID and AppID keys, the
// approved-extension entry, and the back-up of the trace-file icon. Every
// failure is a RegistryException (or "Could not get module path").
#pragma once

#include <string>

#include "win/types.h"

struct KivraRegistrationRecord {
  std::u16string clsid;  // braced, upper-case hexadecimal
  std::u16string appId;
  std::u16string project;    // "Kivra"
  std::u16string className;  // "KivraShellExt"
  std::u16string version;    // "1"
  std::u16string description;
  HMODULE module = nullptr;  // for the server's own path
};

class KivraRegistration {
public:
  explicit KivraRegistration(KivraRegistrationRecord record) : m_Record(std::move(record)) {}

  void registerServer() const;
  void unregisterServer() const;
  // HKCR\.sor\DefaultIcon: the default value copied once into
  // "OldDefaultIcon", and back.
  static void backupTraceFileIcon();
  static void restoreTraceFileIcon();

  std::u16string classDescription() const { return m_Record.className + u" Class"; }
  std::u16string progId() const { return m_Record.project + u"." + m_Record.className; }
  std::u16string versionedProgId() const { return progId() + u"." + m_Record.version; }

private:
  std::u16string modulePath() const;

  KivraRegistrationRecord m_Record;
};
