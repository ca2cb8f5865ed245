// The registry: keys and values in a hive file shared by every process of a
// machine.
//
// Where the hive lives, first rule that applies:
//   1. the path given to win::SetRegistryHive (tests, tools);
//   2. the environment variable WIN_REGISTRY: the path of the hive file;
//   3. the machine's own place (standin/path.h): "\Windows\Registry\instrument.hive"
//      on the instrument, "C:\Windows\Registry\desktop.hive" on the desktop
//      (WIN_MACHINE and WIN_ROOT choose the machine and its root folder).
// The rule is applied at the first registry call.
// A missing hive file is an empty registry; the first write creates it (and
// its folder).
//
// Every call sees what other processes wrote before it: each writer raises a
// change count shared through "<hive>.lock" (mapped into every process), and
// a call reads the hive again when the count moved; while it stands still,
// reads take no lock and make no system call. A hive file changed by other
// means is read again at a process's first call, or after
// win::RegistryFileChanged (standin/RegistryFileChanged.h). Each change is written at once to a new
// file that then replaces the hive (rename), so other processes see it when
// the call returns and a process killed mid-write leaves the previous hive
// whole. RegFlushKey takes the hive file to the disk (fsync), for power loss.
// Readers hold a shared lock, writers an exclusive one (flock on
// "<hive>.lock"); a writer applies its change to the hive as it is on disk
// under its lock, so concurrent writers never lose each other's keys.
//
// A hive file that fails its checks (torn, truncated, wrong checksum) is
// never overwritten: it is renamed to "<hive>.corrupt" (".corrupt.1", ... when
// taken), a line on stderr says so, and the registry starts empty. A hive of
// a newer format version is left alone and every call fails with ERROR_BADDB.
// (The file format is described in src/registry_file.h.)
//
// Win32 rules kept here:
// - Key and value names are compared without regard to case and keep the
//   case they were created with; the empty value name (or NULL) is the key's
//   default value. A key path starting with a backslash is ERROR_BAD_PATHNAME.
// - Subkeys enumerate in case-insensitive name order, values in the order
//   they were first set.
// - Data are stored exactly as given, whatever the type (a REG_SZ is
//   returned with or without its NUL as it was written).
// - Results are the function's return value; the last error is not touched.
// - RegDeleteKey refuses a key that has subkeys with ERROR_ACCESS_DENIED (the
//   desktop's rule, kept on the instrument too, whose system deleted the
//   branch); RegDeleteTree and SHDeleteKey delete a whole branch.
// - A handle to a key that has been deleted (by any process) stays open but
//   its calls fail with ERROR_KEY_DELETED.
// - HKEY_CLASSES_ROOT is the merged view of HKCU\Software\Classes over
//   HKLM\Software\Classes: a key is read from the per-user classes when
//   they hold it, else from the machine's; values are written to the key
//   read; new keys are made below the machine's classes; subkeys enumerate
//   as the union of both. Deleting takes the per-user key first.
// Differences: HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE and HKEY_USERS are
// separate trees of the hive (no link from HKCU into HKU); the other
// predefined handles are ERROR_INVALID_HANDLE. There is no security: access masks are
// accepted and not checked (the instrument's system ignores them too), and
// volatile keys are stored like the others.
#pragma once

#include <filesystem>

#include "win/error.h"
#include "win/types.h"

typedef DWORD ACCESS_MASK;
typedef ACCESS_MASK REGSAM;
typedef LONG LSTATUS;

// Sign-extended like the 64-bit originals' values.
#define WIN_PREDEFINED_HKEY(v) (reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(static_cast<LONG>(v))))
#define HKEY_CLASSES_ROOT WIN_PREDEFINED_HKEY(0x80000000)
#define HKEY_CURRENT_USER WIN_PREDEFINED_HKEY(0x80000001)
#define HKEY_LOCAL_MACHINE WIN_PREDEFINED_HKEY(0x80000002)
#define HKEY_USERS WIN_PREDEFINED_HKEY(0x80000003)
#define HKEY_PERFORMANCE_DATA WIN_PREDEFINED_HKEY(0x80000004)
#define HKEY_CURRENT_CONFIG WIN_PREDEFINED_HKEY(0x80000005)
#define HKEY_DYN_DATA WIN_PREDEFINED_HKEY(0x80000006)
#define HKEY_CURRENT_USER_LOCAL_SETTINGS WIN_PREDEFINED_HKEY(0x80000007)
#define HKEY_PERFORMANCE_TEXT WIN_PREDEFINED_HKEY(0x80000050)
#define HKEY_PERFORMANCE_NLSTEXT WIN_PREDEFINED_HKEY(0x80000060)

#define REG_NONE 0
#define REG_SZ 1
#define REG_EXPAND_SZ 2
#define REG_BINARY 3
#define REG_DWORD 4
#define REG_DWORD_LITTLE_ENDIAN 4
#define REG_DWORD_BIG_ENDIAN 5
#define REG_LINK 6
#define REG_MULTI_SZ 7
#define REG_RESOURCE_LIST 8
#define REG_QWORD 11
#define REG_QWORD_LITTLE_ENDIAN 11

#ifndef DELETE
#define DELETE 0x00010000
#endif
#ifndef READ_CONTROL
#define READ_CONTROL 0x00020000
#endif
#ifndef WRITE_DAC
#define WRITE_DAC 0x00040000
#endif
#ifndef WRITE_OWNER
#define WRITE_OWNER 0x00080000
#endif
#ifndef SYNCHRONIZE
#define SYNCHRONIZE 0x00100000
#endif
#ifndef STANDARD_RIGHTS_REQUIRED
#define STANDARD_RIGHTS_REQUIRED 0x000F0000
#endif
#ifndef STANDARD_RIGHTS_READ
#define STANDARD_RIGHTS_READ READ_CONTROL
#endif
#ifndef STANDARD_RIGHTS_WRITE
#define STANDARD_RIGHTS_WRITE READ_CONTROL
#endif
#ifndef STANDARD_RIGHTS_EXECUTE
#define STANDARD_RIGHTS_EXECUTE READ_CONTROL
#endif

#define KEY_QUERY_VALUE 0x0001
#define KEY_SET_VALUE 0x0002
#define KEY_CREATE_SUB_KEY 0x0004
#define KEY_ENUMERATE_SUB_KEYS 0x0008
#define KEY_NOTIFY 0x0010
#define KEY_CREATE_LINK 0x0020
#define KEY_WOW64_64KEY 0x0100
#define KEY_WOW64_32KEY 0x0200
#define KEY_READ 0x00020019
#define KEY_WRITE 0x00020006
#define KEY_EXECUTE 0x00020019
#define KEY_ALL_ACCESS 0x000F003F

#define REG_OPTION_RESERVED 0x00000000
#define REG_OPTION_NON_VOLATILE 0x00000000
#define REG_OPTION_VOLATILE 0x00000001
#define REG_OPTION_CREATE_LINK 0x00000002
#define REG_OPTION_BACKUP_RESTORE 0x00000004
#define REG_OPTION_OPEN_LINK 0x00000008

#define REG_CREATED_NEW_KEY 0x00000001
#define REG_OPENED_EXISTING_KEY 0x00000002

extern "C" {
LSTATUS WINAPI RegOpenKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD ulOptions, REGSAM samDesired, PHKEY phkResult);
LSTATUS WINAPI RegCreateKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD Reserved, LPWSTR lpClass, DWORD dwOptions,
                               REGSAM samDesired, LPSECURITY_ATTRIBUTES lpSecurityAttributes, PHKEY phkResult,
                               LPDWORD lpdwDisposition);
LSTATUS WINAPI RegCloseKey(HKEY hKey);
LSTATUS WINAPI RegFlushKey(HKEY hKey);

// Without lpData only the type and size are reported; a buffer too small
// gives ERROR_MORE_DATA with the size needed in *lpcbData.
LSTATUS WINAPI RegQueryValueExW(HKEY hKey, LPCWSTR lpValueName, LPDWORD lpReserved, LPDWORD lpType, LPBYTE lpData,
                                LPDWORD lpcbData);
LSTATUS WINAPI RegSetValueExW(HKEY hKey, LPCWSTR lpValueName, DWORD Reserved, DWORD dwType, const BYTE* lpData,
                              DWORD cbData);
LSTATUS WINAPI RegDeleteValueW(HKEY hKey, LPCWSTR lpValueName);

LSTATUS WINAPI RegDeleteKeyW(HKEY hKey, LPCWSTR lpSubKey);
// The subkey with its whole branch; without a subkey, the values and subkeys
// of hKey itself (the key stays).
LSTATUS WINAPI RegDeleteTreeW(HKEY hKey, LPCWSTR lpSubKey);
// The shell's form: the subkey with its whole branch.
LSTATUS WINAPI SHDeleteKeyW(HKEY hKey, LPCWSTR pszSubKey);

// Name counts are in characters: in, the buffer with room for the NUL; out,
// the name without it. ERROR_NO_MORE_ITEMS past the last entry.
LSTATUS WINAPI RegEnumKeyExW(HKEY hKey, DWORD dwIndex, LPWSTR lpName, LPDWORD lpcchName, LPDWORD lpReserved,
                             LPWSTR lpClass, LPDWORD lpcchClass, PFILETIME lpftLastWriteTime);
LSTATUS WINAPI RegEnumValueW(HKEY hKey, DWORD dwIndex, LPWSTR lpValueName, LPDWORD lpcchValueName, LPDWORD lpReserved,
                             LPDWORD lpType, LPBYTE lpData, LPDWORD lpcbData);
// Longest names in characters without the NUL, longest data in bytes; the
// hive keeps no security descriptors (size 0).
LSTATUS WINAPI RegQueryInfoKeyW(HKEY hKey, LPWSTR lpClass, LPDWORD lpcchClass, LPDWORD lpReserved, LPDWORD lpcSubKeys,
                                LPDWORD lpcbMaxSubKeyLen, LPDWORD lpcbMaxClassLen, LPDWORD lpcValues,
                                LPDWORD lpcbMaxValueNameLen, LPDWORD lpcbMaxValueLen, LPDWORD lpcbSecurityDescriptor,
                                PFILETIME lpftLastWriteTime);
}

#define RegOpenKeyEx RegOpenKeyExW
#define RegCreateKeyEx RegCreateKeyExW
#define RegQueryValueEx RegQueryValueExW
#define RegSetValueEx RegSetValueExW
#define RegDeleteValue RegDeleteValueW
#define RegDeleteKey RegDeleteKeyW
#define RegDeleteTree RegDeleteTreeW
#define SHDeleteKey SHDeleteKeyW
#define RegEnumKeyEx RegEnumKeyExW
#define RegEnumValue RegEnumValueW
#define RegQueryInfoKey RegQueryInfoKeyW

namespace win {

// Makes this process use the hive file at the path from now on (an empty
// path: back to the environment's rule). Keys already open stay on the hive
// they were opened in.
void SetRegistryHive(const std::filesystem::path& hiveFile);
// The hive file the predefined keys reach now.
std::filesystem::path RegistryHive();

}  // namespace win
