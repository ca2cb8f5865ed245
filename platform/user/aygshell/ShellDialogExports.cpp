// SHInitDialog of the instrument's shell: a dialog asks for the input panel
// to go down (and the other set-ups of the original, which this screen has
// no use for).
#include "win/error.h"
#include "win/sipapi.h"
#include "win/user.h"

#define AYGSHELL_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

constexpr DWORD kFlagsValid = 0x1;
constexpr DWORD kSipDown = 0x8;

struct ShellInitDialogInfo {
  DWORD dwMask;
  HWND hDlg;
  DWORD dwFlags;
};

}  // namespace

AYGSHELL_EXPORT BOOL WINAPI SHInitDialog(ShellInitDialogInfo* info)
{
  if (info == nullptr || !IsWindow(info->hDlg)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if ((info->dwMask & kFlagsValid) && (info->dwFlags & kSipDown))
    SipShowIM(SIPF_OFF);
  return TRUE;
}
