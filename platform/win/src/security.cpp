// The process token, security identifiers, lists and descriptors.
#include "win/security.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>

#include "security_internal.h"
#include "standin/text.h"
#include "win/error.h"
#include "win/handle.h"
#include "win/heap.h"
#include "win/process.h"

namespace {

// A local account of the desktop, for processes that set no other.
constexpr char16_t kDefaultUser[] = u"S-1-5-21-3623811015-3361044348-30300820-1013";

// LookupPrivilegeValueW hands these numbers out and AdjustTokenPrivileges matches on them, so both
// have to use the same constants.
constexpr DWORD kPrivilegeTakeOwnership = 9;  // the originals' LUIDs
constexpr DWORD kPrivilegeRestore = 18;
constexpr DWORD kPrivilegeBackup = 17;

// The one token of the process with its switched-on privileges. The flags live here and not in the
// handle, so a privilege enabled through one handle holds for the others too, and storing a new
// token starts with all three off.
struct TokenState {
  win::ProcessToken token;
  bool takeOwnershipEnabled = false;
  bool restoreEnabled = false;
  bool backupEnabled = false;
};

std::mutex& TokenMutex()
{
  static std::mutex m;
  return m;
}

// Empty until State() or SetProcessToken() fills it; whoever touches it holds TokenMutex().
std::optional<TokenState>& TokenSlot()
{
  static std::optional<TokenState> state;
  return state;
}

// An unset or empty WIN_USER_SID falls back to kDefaultUser, and the user is an administrator
// unless WIN_USER_RIGHTS is exactly "standard". The SID text is not checked here, so a malformed
// one first shows as ERROR_INVALID_SID from GetTokenInformation.
win::ProcessToken EnvironmentToken()
{
  win::ProcessToken token;
  const char* sid = std::getenv("WIN_USER_SID");
  token.userSid = sid && *sid ? win::Utf8ToUtf16(sid) : std::u16string(kDefaultUser);
  const char* rights = std::getenv("WIN_USER_RIGHTS");
  token.administrator = !(rights && std::strcmp(rights, "standard") == 0);
  return token;
}

// Reads the environment on first use and again after ClearProcessToken(); in between, changes to
// the variables have no effect. The caller holds TokenMutex(), since the test and the fill are
// separate steps.
TokenState& State()
{
  auto& slot = TokenSlot();
  if (!slot)
    slot = TokenState{EnvironmentToken()};
  return *slot;
}

// What a token handle refers to: just the access asked for at opening, which later calls check.
// The user and the privileges stay in the shared TokenState.
struct TokenObject : win::detail::KernelObject {
  DWORD access = 0;
};

// SID: revision 1, sub-authority count, 6-byte authority (big-endian),
// 32-bit sub-authorities.
size_t SidLength(const BYTE* sid) { return 8 + 4 * static_cast<size_t>(sid[1]); }

// Turns "S-1-5-21-7" into 16 bytes: the fields 5, 21 and 7 give a count of 2, the authority 5 and
// two sub-authorities. On failure out may hold a partial result, so callers use it only after
// true.
bool ParseSidText(std::u16string_view text, std::vector<BYTE>& out)
{
  if (text.substr(0, 4) != u"S-1-")
    return false;
  std::vector<uint64_t> fields;
  uint64_t v = 0;
  bool digits = false;
  // Goes one step past the end, so that the last field is closed by the same branch as one ended
  // by a hyphen.
  for (size_t i = 4; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == u'-') {
      // Rejects an empty field, as in "S-1-5--21" or after a trailing hyphen.
      if (!digits)
        return false;
      fields.push_back(v);
      v = 0;
      digits = false;
    } else if (text[i] >= u'0' && text[i] <= u'9') {
      v = v * 10 + static_cast<uint64_t>(text[i] - u'0');
      // The authority, the widest field, has 48 bits. Testing after each digit also keeps v from
      // overflowing its 64 bits.
      if (v > 0xFFFFFFFFFFFFull)
        return false;
      digits = true;
    } else {
      return false;
    }
  }
  // One authority and at most 15 sub-authorities.
  if (fields.empty() || fields.size() > 16)
    return false;
  out.assign(8, 0);
  out[0] = 1;
  out[1] = static_cast<BYTE>(fields.size() - 1);
  for (int i = 0; i < 6; ++i)
    out[2 + i] = static_cast<BYTE>(fields[0] >> (8 * (5 - i)));
  for (size_t i = 1; i < fields.size(); ++i) {
    if (fields[i] > 0xFFFFFFFFu)
      return false;
    // Low byte first, which is how SidText reads it back with memcpy on a little-endian host.
    for (int b = 0; b < 4; ++b)
      out.push_back(static_cast<BYTE>(fields[i] >> (8 * b)));
  }
  return true;
}

BOOL Fail(DWORD error)
{
  SetLastError(error);
  return FALSE;
}

}  // namespace

namespace win {

// Handles already open report the new user from here on, because they hold no copy of the token.
void SetProcessToken(const ProcessToken& token)
{
  std::lock_guard lock(TokenMutex());
  TokenSlot() = TokenState{token};
}

void ClearProcessToken()
{
  std::lock_guard lock(TokenMutex());
  TokenSlot().reset();
}

ProcessToken CurrentProcessToken()
{
  std::lock_guard lock(TokenMutex());
  return State().token;
}

namespace security {

// Taken under one lock, so the user and the privilege flags belong to the same token.
TokenView CurrentToken()
{
  std::lock_guard lock(TokenMutex());
  const TokenState& s = State();
  return TokenView{s.token.userSid, s.token.administrator, s.takeOwnershipEnabled, s.restoreEnabled};
}

// Null, a revision other than 1 or more than 15 sub-authorities gives none. The caller must pass a
// complete identifier, as 8 + 4 * p[1] bytes are read.
std::optional<std::u16string> SidText(const void* sid)
{
  const auto* p = static_cast<const BYTE*>(sid);
  if (!p || p[0] != 1 || p[1] > 15)
    return std::nullopt;
  uint64_t authority = 0;
  for (int i = 0; i < 6; ++i)
    authority = (authority << 8) | p[2 + i];
  std::string text = "S-1-" + std::to_string(authority);
  for (int i = 0; i < p[1]; ++i) {
    uint32_t sub = 0;
    // Copied because the identifier need not be aligned for 32-bit access.
    std::memcpy(&sub, p + 8 + 4 * i, 4);
    text += "-" + std::to_string(sub);
  }
  return Utf8ToUtf16(text);
}

}  // namespace security
}  // namespace win

extern "C" {

// Accepts only the handle that GetCurrentProcess() returns. DesiredAccess is stored as given; the
// calls below test it for TOKEN_QUERY or TOKEN_ADJUST_PRIVILEGES.
BOOL WINAPI OpenProcessToken(HANDLE ProcessHandle, DWORD DesiredAccess, PHANDLE TokenHandle)
{
  if (!TokenHandle)
    return Fail(ERROR_INVALID_PARAMETER);
  if (ProcessHandle != GetCurrentProcess())
    return Fail(ERROR_ACCESS_DENIED);
  auto token = std::make_shared<TokenObject>();
  token->access = DesiredAccess;
  *TokenHandle = win::detail::AllocHandle(std::move(token));
  return TRUE;
}

// Answers TokenUser alone. A call with a null or short buffer fails with ERROR_INSUFFICIENT_BUFFER
// but still sets ReturnLength, so a caller can ask for the size first and then call again.
BOOL WINAPI GetTokenInformation(HANDLE TokenHandle, TOKEN_INFORMATION_CLASS TokenInformationClass,
                                LPVOID TokenInformation, DWORD TokenInformationLength, PDWORD ReturnLength)
{
  auto token = win::detail::LookupHandleAs<TokenObject>(TokenHandle);
  if (!token)
    return Fail(ERROR_INVALID_HANDLE);
  if (!(token->access & TOKEN_QUERY))
    return Fail(ERROR_ACCESS_DENIED);
  if (TokenInformationClass != TokenUser || !ReturnLength)
    return Fail(ERROR_INVALID_PARAMETER);
  std::vector<BYTE> sid;
  if (!ParseSidText(win::CurrentProcessToken().userSid, sid))
    return Fail(ERROR_INVALID_SID);
  // The structure and the identifier it points to share one buffer: a SID with five
  // sub-authorities adds 8 + 4 * 5 = 28 bytes.
  const DWORD needed = static_cast<DWORD>(sizeof(TOKEN_USER) + sid.size());
  *ReturnLength = needed;
  if (!TokenInformation || TokenInformationLength < needed)
    return Fail(ERROR_INSUFFICIENT_BUFFER);
  auto* user = static_cast<TOKEN_USER*>(TokenInformation);
  BYTE* sidCopy = static_cast<BYTE*>(TokenInformation) + sizeof(TOKEN_USER);
  std::memcpy(sidCopy, sid.data(), sid.size());
  // Points into the caller's buffer, so it is valid only while that buffer is and is not freed by
  // itself.
  user->User.Sid = sidCopy;
  user->User.Attributes = 0;
  return TRUE;
}

// Succeeds for a known name whether or not the user holds the privilege; AdjustTokenPrivileges
// decides that.
BOOL WINAPI LookupPrivilegeValueW(LPCWSTR, LPCWSTR lpName, PLUID lpLuid)
{
  if (!lpName || !lpLuid)
    return Fail(ERROR_INVALID_PARAMETER);
  const std::u16string_view name(lpName, win::WideLength(lpName));
  DWORD id = 0;
  if (name == SE_TAKE_OWNERSHIP_NAME)
    id = kPrivilegeTakeOwnership;
  else if (name == SE_RESTORE_NAME)
    id = kPrivilegeRestore;
  else if (name == SE_BACKUP_NAME)
    id = kPrivilegeBackup;
  else
    return Fail(ERROR_NO_SUCH_PRIVILEGE);
  lpLuid->LowPart = id;
  lpLuid->HighPart = 0;
  return TRUE;
}

// Returns TRUE even when some privileges could not be set, so a caller must also look for
// ERROR_NOT_ALL_ASSIGNED in the last error.
BOOL WINAPI AdjustTokenPrivileges(HANDLE TokenHandle, BOOL DisableAllPrivileges, PTOKEN_PRIVILEGES NewState, DWORD,
                                  PTOKEN_PRIVILEGES, PDWORD)
{
  auto token = win::detail::LookupHandleAs<TokenObject>(TokenHandle);
  if (!token)
    return Fail(ERROR_INVALID_HANDLE);
  if (!(token->access & TOKEN_ADJUST_PRIVILEGES))
    return Fail(ERROR_ACCESS_DENIED);
  // Held for the whole list, so other threads do not see it half applied.
  std::lock_guard lock(TokenMutex());
  TokenState& s = State();
  if (DisableAllPrivileges) {
    s.takeOwnershipEnabled = s.restoreEnabled = s.backupEnabled = false;
    SetLastError(ERROR_SUCCESS);
    return TRUE;
  }
  if (!NewState)
    return Fail(ERROR_INVALID_PARAMETER);
  bool notAll = false;
  for (DWORD i = 0; i < NewState->PrivilegeCount; ++i) {
    const LUID_AND_ATTRIBUTES& p = NewState->Privileges[i];
    const bool enable = (p.Attributes & SE_PRIVILEGE_ENABLED) != 0;
    bool* flag = nullptr;
    if (p.Luid.HighPart == 0 && p.Luid.LowPart == kPrivilegeTakeOwnership)
      flag = &s.takeOwnershipEnabled;
    else if (p.Luid.HighPart == 0 && p.Luid.LowPart == kPrivilegeRestore)
      flag = &s.restoreEnabled;
    else if (p.Luid.HighPart == 0 && p.Luid.LowPart == kPrivilegeBackup)
      flag = &s.backupEnabled;
    // An administrator holds the three known privileges and any other user none, so for the latter
    // even switching one off counts as not assigned. The remaining entries are still handled.
    if (!flag || !s.token.administrator) {
      notAll = true;  // the token does not hold it
      continue;
    }
    *flag = enable;
  }
  SetLastError(notAll ? ERROR_NOT_ALL_ASSIGNED : ERROR_SUCCESS);
  return TRUE;
}

BOOL WINAPI IsValidSid(PSID pSid) { return win::security::SidText(pSid).has_value(); }

DWORD WINAPI GetLengthSid(PSID pSid)
{
  return IsValidSid(pSid) ? static_cast<DWORD>(SidLength(static_cast<BYTE*>(pSid))) : 0;
}

// Compares the text forms, which only valid identifiers have, so two invalid ones are not equal.
// The last error ends as ERROR_SUCCESS whatever the answer.
BOOL WINAPI EqualSid(PSID pSid1, PSID pSid2)
{
  auto a = win::security::SidText(pSid1);
  auto b = win::security::SidText(pSid2);
  SetLastError(ERROR_SUCCESS);
  return a && b && *a == *b;
}

// The text is allocated with LocalAlloc and belongs to the caller, who releases it with LocalFree.
BOOL WINAPI ConvertSidToStringSidW(PSID Sid, LPWSTR* StringSid)
{
  auto text = win::security::SidText(Sid);
  if (!text || !StringSid)
    return Fail(ERROR_INVALID_SID);
  auto* out = static_cast<char16_t*>(LocalAlloc(0, (text->size() + 1) * sizeof(char16_t)));
  if (!out)
    return Fail(ERROR_NOT_ENOUGH_MEMORY);
  std::memcpy(out, text->c_str(), (text->size() + 1) * sizeof(char16_t));
  *StringSid = out;
  return TRUE;
}

BOOL WINAPI ConvertStringSidToSidW(LPCWSTR StringSid, PSID* Sid)
{
  std::vector<BYTE> sid;
  if (!StringSid || !Sid || !ParseSidText(std::u16string_view(StringSid, win::WideLength(StringSid)), sid))
    return Fail(ERROR_INVALID_SID);
  void* out = LocalAlloc(0, sid.size());
  if (!out)
    return Fail(ERROR_NOT_ENOUGH_MEMORY);
  std::memcpy(out, sid.data(), sid.size());
  *Sid = out;
  return TRUE;
}

BOOL WINAPI InitializeAcl(PACL pAcl, DWORD nAclLength, DWORD dwAclRevision)
{
  // 0xFFFC is the largest multiple of 4 that the 16-bit AclSize can hold.
  if (!pAcl || nAclLength < sizeof(ACL) || nAclLength > 0xFFFC || dwAclRevision != ACL_REVISION)
    return Fail(ERROR_INVALID_PARAMETER);
  std::memset(pAcl, 0, sizeof(ACL));
  pAcl->AclRevision = static_cast<BYTE>(dwAclRevision);
  // Rounded down to whole DWORDs: 103 bytes count as 100.
  pAcl->AclSize = static_cast<WORD>(nAclLength & ~3u);
  return TRUE;
}

// Entries lie back to back and the end is not stored, so it is found by adding up each AceSize
// from the header on. The list must have gone through InitializeAcl.
BOOL WINAPI AddAccessAllowedAce(PACL pAcl, DWORD, DWORD AccessMask, PSID pSid)
{
  if (!pAcl || pAcl->AclRevision != ACL_REVISION)
    return Fail(ERROR_INVALID_ACL);
  if (!IsValidSid(pSid))
    return Fail(ERROR_INVALID_SID);
  auto* base = reinterpret_cast<BYTE*>(pAcl);
  size_t used = sizeof(ACL);
  for (WORD i = 0; i < pAcl->AceCount; ++i)
    used += reinterpret_cast<ACE_HEADER*>(base + used)->AceSize;
  // SidStart is the first DWORD of the identifier and already part of the structure, hence the
  // subtraction: a 28-byte SID makes an entry of 12 - 4 + 28 = 36 bytes.
  const size_t aceSize = sizeof(ACCESS_ALLOWED_ACE) - sizeof(DWORD) + GetLengthSid(pSid);
  // Tested before anything is written, so a full list stays as it was.
  if (used + aceSize > pAcl->AclSize)
    return Fail(ERROR_ALLOTTED_SPACE_EXCEEDED);
  auto* ace = reinterpret_cast<ACCESS_ALLOWED_ACE*>(base + used);
  ace->Header.AceType = ACCESS_ALLOWED_ACE_TYPE;
  ace->Header.AceFlags = 0;
  ace->Header.AceSize = static_cast<WORD>(aceSize);
  ace->Mask = AccessMask;
  std::memcpy(&ace->SidStart, pSid, GetLengthSid(pSid));
  ++pAcl->AceCount;
  return TRUE;
}

BOOL WINAPI InitializeSecurityDescriptor(PSECURITY_DESCRIPTOR pSecurityDescriptor, DWORD dwRevision)
{
  if (!pSecurityDescriptor || dwRevision != SECURITY_DESCRIPTOR_REVISION)
    return Fail(ERROR_INVALID_PARAMETER);
  auto* sd = static_cast<SECURITY_DESCRIPTOR*>(pSecurityDescriptor);
  std::memset(sd, 0, sizeof *sd);
  // The setters below accept a descriptor only with this revision, so it must be initialised
  // first.
  sd->Revision = SECURITY_DESCRIPTOR_REVISION;
  return TRUE;
}

BOOL WINAPI SetSecurityDescriptorOwner(PSECURITY_DESCRIPTOR pSecurityDescriptor, PSID pOwner, BOOL bOwnerDefaulted)
{
  auto* sd = static_cast<SECURITY_DESCRIPTOR*>(pSecurityDescriptor);
  if (!sd || sd->Revision != SECURITY_DESCRIPTOR_REVISION)
    return Fail(ERROR_INVALID_SECURITY_DESCR);
  // Only the pointer is stored, so the identifier must live as long as the descriptor uses it.
  sd->Owner = pOwner;
  sd->Control = static_cast<WORD>((sd->Control & ~SE_OWNER_DEFAULTED) | (bOwnerDefaulted ? SE_OWNER_DEFAULTED : 0));
  return TRUE;
}

BOOL WINAPI SetSecurityDescriptorDacl(PSECURITY_DESCRIPTOR pSecurityDescriptor, BOOL bDaclPresent, PACL pDacl,
                                      BOOL bDaclDefaulted)
{
  auto* sd = static_cast<SECURITY_DESCRIPTOR*>(pSecurityDescriptor);
  if (!sd || sd->Revision != SECURITY_DESCRIPTOR_REVISION)
    return Fail(ERROR_INVALID_SECURITY_DESCR);
  // Dacl is null both for no list and for a list given as null; SE_DACL_PRESENT in Control tells
  // the two apart.
  sd->Dacl = bDaclPresent ? pDacl : nullptr;
  WORD control = static_cast<WORD>(sd->Control & ~(SE_DACL_PRESENT | SE_DACL_DEFAULTED));
  if (bDaclPresent)
    control |= SE_DACL_PRESENT;
  if (bDaclDefaulted)
    control |= SE_DACL_DEFAULTED;
  sd->Control = control;
  return TRUE;
}

}  // extern "C"
