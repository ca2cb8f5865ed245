// Security of the process and of registry keys: the process token (its user
// and privileges), security identifiers, access-control lists and security
// descriptors in the binary layouts of the originals.
//
// The token plays one account of the machine. Until win::SetProcessToken:
// the user of the environment variable WIN_USER_SID, else a fixed local
// account; an administrator unless WIN_USER_RIGHTS is "standard". An
// administrator holds SeTakeOwnershipPrivilege and SeRestorePrivilege
// (disabled until AdjustTokenPrivileges enables them); a standard user holds
// neither, and the registry refuses it every change below
// HKEY_LOCAL_MACHINE (so also the machine's classes of HKEY_CLASSES_ROOT)
// with ERROR_ACCESS_DENIED, as a program run without administrator rights
// meets it (win/registry.h).
//
// Registry keys carry an owner and a discretionary list; a key that never
// had a list set allows everything to everybody. With a list, the access a
// caller gets is the union of the entries of its user, of Everyone
// (S-1-1-0) and, for an administrator, of the Administrators group
// (S-1-5-32-544); the owner gets READ_CONTROL and WRITE_DAC besides, and an
// enabled SeTakeOwnershipPrivilege WRITE_OWNER. Only access-allowed entries
// are kept.
#pragma once

#include <string>
#include <vector>

#include "win/registry.h"
#include "win/types.h"

typedef void* PSID;
typedef void* PSECURITY_DESCRIPTOR;
typedef DWORD SECURITY_INFORMATION;
typedef SECURITY_INFORMATION* PSECURITY_INFORMATION;

#define OWNER_SECURITY_INFORMATION 0x00000001L
#define GROUP_SECURITY_INFORMATION 0x00000002L
#define DACL_SECURITY_INFORMATION 0x00000004L
#define SACL_SECURITY_INFORMATION 0x00000008L

#define MAXIMUM_ALLOWED 0x02000000L
#ifndef GENERIC_ALL
#define GENERIC_ALL 0x10000000u
#endif

#define TOKEN_ASSIGN_PRIMARY 0x0001
#define TOKEN_DUPLICATE 0x0002
#define TOKEN_IMPERSONATE 0x0004
#define TOKEN_QUERY 0x0008
#define TOKEN_QUERY_SOURCE 0x0010
#define TOKEN_ADJUST_PRIVILEGES 0x0020
#define TOKEN_ADJUST_GROUPS 0x0040
#define TOKEN_ADJUST_DEFAULT 0x0080

#define SE_PRIVILEGE_ENABLED_BY_DEFAULT 0x00000001L
#define SE_PRIVILEGE_ENABLED 0x00000002L
#define SE_PRIVILEGE_REMOVED 0x00000004L

#define SE_TAKE_OWNERSHIP_NAME u"SeTakeOwnershipPrivilege"
#define SE_RESTORE_NAME u"SeRestorePrivilege"
#define SE_BACKUP_NAME u"SeBackupPrivilege"

#define SECURITY_DESCRIPTOR_REVISION 1
#define ACL_REVISION 2
#define ACCESS_ALLOWED_ACE_TYPE 0x0
#define SECURITY_MAX_SID_SIZE 68

#define SE_OWNER_DEFAULTED 0x0001
#define SE_DACL_PRESENT 0x0004
#define SE_DACL_DEFAULTED 0x0008
#define SE_SELF_RELATIVE 0x8000

typedef struct _LUID {
  DWORD LowPart;
  LONG HighPart;
} LUID, *PLUID;

typedef struct _LUID_AND_ATTRIBUTES {
  LUID Luid;
  DWORD Attributes;
} LUID_AND_ATTRIBUTES, *PLUID_AND_ATTRIBUTES;

typedef struct _TOKEN_PRIVILEGES {
  DWORD PrivilegeCount;
  LUID_AND_ATTRIBUTES Privileges[1];
} TOKEN_PRIVILEGES, *PTOKEN_PRIVILEGES;

typedef struct _SID_AND_ATTRIBUTES {
  PSID Sid;
  DWORD Attributes;
} SID_AND_ATTRIBUTES, *PSID_AND_ATTRIBUTES;

typedef struct _TOKEN_USER {
  SID_AND_ATTRIBUTES User;
} TOKEN_USER, *PTOKEN_USER;

typedef enum _TOKEN_INFORMATION_CLASS { TokenUser = 1 } TOKEN_INFORMATION_CLASS;

typedef struct _ACL {
  BYTE AclRevision;
  BYTE Sbz1;
  WORD AclSize;
  WORD AceCount;
  WORD Sbz2;
} ACL, *PACL;

typedef struct _ACE_HEADER {
  BYTE AceType;
  BYTE AceFlags;
  WORD AceSize;
} ACE_HEADER;

typedef struct _ACCESS_ALLOWED_ACE {
  ACE_HEADER Header;
  ACCESS_MASK Mask;
  DWORD SidStart;
} ACCESS_ALLOWED_ACE;

typedef WORD SECURITY_DESCRIPTOR_CONTROL;

// The absolute form.
typedef struct _SECURITY_DESCRIPTOR {
  BYTE Revision;
  BYTE Sbz1;
  SECURITY_DESCRIPTOR_CONTROL Control;
  PSID Owner;
  PSID Group;
  PACL Sacl;
  PACL Dacl;
} SECURITY_DESCRIPTOR, *PISECURITY_DESCRIPTOR;

#define ERROR_NOT_ALL_ASSIGNED 1300L
#define ERROR_NO_SUCH_PRIVILEGE 1313L
#define ERROR_INVALID_OWNER 1307L
#define ERROR_INVALID_SID 1337L
#define ERROR_INVALID_ACL 1336L
#define ERROR_INVALID_SECURITY_DESCR 1338L
#define ERROR_ALLOTTED_SPACE_EXCEEDED 1344L
#define ERROR_PRIVILEGE_NOT_HELD 1314L

extern "C" {
// The token of this process (the process handle must be GetCurrentProcess()).
BOOL WINAPI OpenProcessToken(HANDLE ProcessHandle, DWORD DesiredAccess, PHANDLE TokenHandle);
// TokenUser only: TOKEN_USER followed by the user's identifier.
BOOL WINAPI GetTokenInformation(HANDLE TokenHandle, TOKEN_INFORMATION_CLASS TokenInformationClass,
                                LPVOID TokenInformation, DWORD TokenInformationLength, PDWORD ReturnLength);
BOOL WINAPI LookupPrivilegeValueW(LPCWSTR lpSystemName, LPCWSTR lpName, PLUID lpLuid);
// TRUE when the call worked; the last error is then ERROR_NOT_ALL_ASSIGNED
// when the token lacks one of the privileges, else ERROR_SUCCESS. Needs a
// token opened with TOKEN_ADJUST_PRIVILEGES.
BOOL WINAPI AdjustTokenPrivileges(HANDLE TokenHandle, BOOL DisableAllPrivileges, PTOKEN_PRIVILEGES NewState,
                                  DWORD BufferLength, PTOKEN_PRIVILEGES PreviousState, PDWORD ReturnLength);

BOOL WINAPI IsValidSid(PSID pSid);
DWORD WINAPI GetLengthSid(PSID pSid);
BOOL WINAPI EqualSid(PSID pSid1, PSID pSid2);
// "S-1-5-21-…"; the text is LocalAlloc'd (LocalFree).
BOOL WINAPI ConvertSidToStringSidW(PSID Sid, LPWSTR* StringSid);
// The identifier is LocalAlloc'd (LocalFree).
BOOL WINAPI ConvertStringSidToSidW(LPCWSTR StringSid, PSID* Sid);

BOOL WINAPI InitializeAcl(PACL pAcl, DWORD nAclLength, DWORD dwAclRevision);
BOOL WINAPI AddAccessAllowedAce(PACL pAcl, DWORD dwAceRevision, DWORD AccessMask, PSID pSid);

BOOL WINAPI InitializeSecurityDescriptor(PSECURITY_DESCRIPTOR pSecurityDescriptor, DWORD dwRevision);
BOOL WINAPI SetSecurityDescriptorOwner(PSECURITY_DESCRIPTOR pSecurityDescriptor, PSID pOwner, BOOL bOwnerDefaulted);
BOOL WINAPI SetSecurityDescriptorDacl(PSECURITY_DESCRIPTOR pSecurityDescriptor, BOOL bDaclPresent, PACL pDacl,
                                      BOOL bDaclDefaulted);

// Owner: the handle needs WRITE_OWNER, and the new owner must be the
// token's user unless SeRestorePrivilege is enabled (ERROR_INVALID_OWNER).
// DACL: the handle needs WRITE_DAC; a null list removes it (everything
// allowed). Other parts are accepted and not kept.
LSTATUS WINAPI RegSetKeySecurity(HKEY hKey, SECURITY_INFORMATION SecurityInformation,
                                 PSECURITY_DESCRIPTOR pSecurityDescriptor);
}

#define LookupPrivilegeValue LookupPrivilegeValueW
#define ConvertSidToStringSid ConvertSidToStringSidW
#define ConvertStringSidToSid ConvertStringSidToSidW

namespace win {

struct ProcessToken {
  std::u16string userSid;  // "S-1-5-21-…"
  bool administrator = true;
};
// Replaces this process's token (privileges start disabled).
void SetProcessToken(const ProcessToken& token);
// Back to the environment's token.
void ClearProcessToken();
ProcessToken CurrentProcessToken();

// A key's owner and list as the registry keeps them, for tests and tools:
// the owner's identifier as text (empty: the system's default owner) and
// the entries (identifier, mask); no list when hasDacl is false.
struct KeySecurity {
  std::u16string owner;
  bool hasDacl = false;
  std::vector<std::pair<std::u16string, ACCESS_MASK>> dacl;
};
LSTATUS GetKeySecurityInfo(HKEY key, KeySecurity& security);

}  // namespace win
