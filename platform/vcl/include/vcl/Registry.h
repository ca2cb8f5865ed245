// The registry through one open key at a time.
//
// OpenKey("\A\B") opens below RootKey, OpenKey("A\B") below the open key
// (below RootKey when none is open). Reads of a missing value or one of
// another type throw ERegistryException "Invalid data type for 'x'", except
// ReadString of a missing value, which gives an empty text; failed writes
// throw ERegistryException "Failed to set data for 'x'".
#pragma once

#include <cstdint>
#include <vector>

#include "vcl/Exception.h"
#include "vcl/TObject.h"
#include "vcl/TStringList.h"
#include "vcl/UnicodeString.h"
#include "win/registry.h"

namespace vcl {

enum TRegDataType { rdUnknown, rdString, rdExpandString, rdInteger, rdBinary };

class TRegistry : public TObject {
public:
  TRegistry() = default;
  explicit TRegistry(REGSAM access) : Access(access) {}
  ~TRegistry() override;

  HKEY RootKey() const { return rootKey_; }
  void SetRootKey(HKEY root);  // closes the open key
  HKEY CurrentKey() const { return currentKey_; }
  const UnicodeString& CurrentPath() const { return currentPath_; }
  REGSAM Access = KEY_ALL_ACCESS;
  bool LazyWrite = true;  // false: every CloseKey flushes the hive

  bool OpenKey(const UnicodeString& key, bool canCreate);
  bool OpenKeyReadOnly(const UnicodeString& key);
  void CloseKey();
  bool CreateKey(const UnicodeString& key);
  bool DeleteKey(const UnicodeString& key);  // with everything below it
  bool KeyExists(const UnicodeString& key);
  bool HasSubKeys();
  void GetKeyNames(TStrings* strings);
  void GetValueNames(TStrings* strings);
  bool ValueExists(const UnicodeString& name);
  bool DeleteValue(const UnicodeString& name);
  TRegDataType GetDataType(const UnicodeString& name);
  int GetDataSize(const UnicodeString& name);  // -1 when missing

  UnicodeString ReadString(const UnicodeString& name);
  void WriteString(const UnicodeString& name, const UnicodeString& value);
  void WriteExpandString(const UnicodeString& name, const UnicodeString& value);
  int ReadInteger(const UnicodeString& name);
  void WriteInteger(const UnicodeString& name, int value);
  bool ReadBool(const UnicodeString& name);
  void WriteBool(const UnicodeString& name, bool value);
  double ReadFloat(const UnicodeString& name);  // 8 bytes of binary data
  void WriteFloat(const UnicodeString& name, double value);
  int ReadBinaryData(const UnicodeString& name, void* buffer, int bufSize);
  void WriteBinaryData(const UnicodeString& name, const void* buffer, int bufSize);

private:
  HKEY ParentFor(const UnicodeString& key, UnicodeString& relative) const;
  bool Query(const UnicodeString& name, DWORD& type, std::vector<uint8_t>& data);
  void Put(const UnicodeString& name, DWORD type, const void* data, DWORD size);

  HKEY rootKey_ = HKEY_CURRENT_USER;
  HKEY currentKey_ = nullptr;
  UnicodeString currentPath_;
};

}  // namespace vcl
