/*
 * Lets the user browse stored captures, preview one, open it into the document, or save the
 * document's composed capture. The constructor composes that capture first, because UpdateMenuKeys
 * enables saving only if it succeeded. The selected path drives the rest: it decides which keys
 * are enabled, what ShowPreview loads and where OnSaveAsKey writes. A successful open or save ends
 * the dialog with IDOK, while a failed one reports the error and leaves it open.
 */
#include "BitmapFileSystemDialog.h"

#include "BitmapDocument.h"
#include "CaptureFiles.h"
#include "ScopeviewResources.h"
#include "devui/FatalAssertion.h"
#include "devui/FontCreator.h"
#include "devui/MenuKeyFactory.h"
#include "devui/Message.h"
#include "devui/StringUtils.h"
#include "devui/SubmenuDialog.h"
#include "devui/ToolkitResources.h"
#include "devui/WindowsPathUtils.h"
#include "win/user.h"

namespace {

constexpr const char* kAssertSource = "BitmapFileSystemDialog";

// "image/jpeg" gives "jpeg"; a text without a slash is returned whole.
CString AfterLastSlash(const CString& text)
{
  const int at = text.ReverseFind(u'/');
  return at < 0 ? text : text.Mid(at + 1);
}

}  // namespace

// Turns encoder MIME types into file extensions. JPEG files go by two extensions, so "image/jpeg"
// yields both "jpeg" and "jpg".
std::vector<CString> ImageFileExtensions(const std::vector<CString>& jpegEncoders)
{
  std::vector<CString> extensions;
  for (const CString& mime : jpegEncoders) {
    extensions.push_back(AfterLastSlash(mime));
    if (mime == u"jpeg" || AfterLastSlash(mime) == u"jpeg")
      extensions.emplace_back(u"jpg");
  }
  return extensions;
}

// Splits a path into its root and its parts. "C:\Data\a.jpg" gives "C:", "Data", "a.jpg";
// "\Data\a.jpg" gives "\", "Data", "a.jpg"; a relative "Data/a.jpg" has no root part. A trailing
// separator adds nothing, but a doubled one inside the path gives an empty part.
std::vector<CString> SplitPath(const CString& original)
{
  CString path = original;
  path.Replace(u'/', u'\\');
  std::vector<CString> parts;
  int start = 0;
  if (path.Find(u':') >= 0 || (!path.IsEmpty() && path[0] == u'\\')) {
    if (path[0] == u'\\') {
      parts.emplace_back(u"\\");
    } else {
      // Takes the drive as one letter and its colon.
      parts.push_back(path.Left(2));
    }
    const int first = path.Find(u'\\');
    // A bare drive such as "C:" has no separator and is complete as it is.
    if (first < 0)
      return parts;
    start = first + 1;
  }
  for (;;) {
    const int next = path.Find(u'\\', start);
    if (next < 0)
      break;
    parts.push_back(path.Mid(start, next - start));
    start = next + 1;
  }
  if (start < path.GetLength())
    parts.push_back(path.Mid(start));
  return parts;
}

CBitmapFileSystemDialog::CBitmapFileSystemDialog(CFileSystem& fileSystem, CAppConfig& config, CBitmapDocument& document)
    : CFileSystemDialog(fileSystem, config), document_(document)
{
  InitModalIndirect(AfxLoadDialogTemplate(AfxGetResourceHandle(), MAKEINTRESOURCE(IDD_FILE_SYSTEM)), nullptr);
  // Composing leaves its outcome in document_.composed, so the flag is read only after this call.
  ComposeCapture(document_);
  captureAvailable_ = document_.composed;
}

void CBitmapFileSystemDialog::DoDataExchange(CDataExchange* pDX)
{
  CFileSystemDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_FS_PREVIEW, preview_);
}

BOOL CBitmapFileSystemDialog::OnInitDialog()
{
  const BOOL result = CFileSystemDialog::OnInitDialog();
  // A control uses the font handle without copying it, so the font is kept in infoFont_ and not in
  // a local variable.
  if (CWnd* info = GetDlgItem(IDC_FS_INFO); info && CreateCommonFont(infoFont_, 11, 400))
    info->SetFont(&infoFont_, FALSE);
  return result;
}

void CBitmapFileSystemDialog::ClearPreview()
{
  // The preview control has no window until the dialog's controls are attached.
  if (preview_.GetSafeHwnd())
    preview_.Clear();
  SetDlgItemText(IDC_FS_INFO, u"");
}

// The comparison is exact, and an empty selection is never previewable.
bool CBitmapFileSystemDialog::IsPreviewable(const CString& path)
{
  if (path.IsEmpty())
    return false;
  const CString extension = CWindowsPathUtils::GetFileExtensions(path);
  for (const CString& known : fileExtensions)
    if (known == extension)
      return true;
  return false;
}

void CBitmapFileSystemDialog::ShowPreview()
{
  // A window timer repeats until it is killed, so stopping it here makes the preview load once per
  // start.
  KillTimer(kPreviewTimerId);
  const CString path = GetSelectedPath();
  preview_.ShowMessage(LoadResourceString(IDS_SCOPE_LOADING));
  const CString text = ResultText(document_, path);
  // A failed load is tried once more before the error is shown.
  IBitmapImage* half = LoadAnalysedHalf(document_, path);
  if (!half)
    half = LoadAnalysedHalf(document_, path);
  if (!half) {
    preview_.ShowMessage(LoadResourceString(IDS_SCOPE_LOAD_ERROR));
    return;
  }
  // QueryInterface adds a reference, so the picture is now held twice, through image and through
  // half.
  IImage* image = nullptr;
  half->QueryInterface(IID_IImage, reinterpret_cast<void**>(&image));
  preview_.ShowImage(image);
  // The first release must leave exactly the reference of half and the second none. A preview
  // control that kept its own reference to the picture would trip these assertions.
  FATAL_ASSERT_TEXT(image->Release() == 1, "pImage->Release() == 1");
  FATAL_ASSERT_TEXT(!half->Release(), "!bitmap->Release()");
  // The text is set only once the picture is shown, so a failed load never puts its result beside
  // the error message.
  SetDlgItemText(IDC_FS_INFO, text);
}

void CBitmapFileSystemDialog::OpenSelected()
{
  const CString path = GetSelectedPath();
  // Starts as a failure, so a file that has vanished since it was selected ends in the same error
  // message as one that cannot be opened.
  HRESULT opened = E_FAIL;
  if (CWindowsPathUtils::IsExistentFile(path)) {
    try {
      opened = OpenCapture(document_, path);
    } catch (const std::exception& error) {
      // The picture is open; only the analyser for its scope is missing.
      ShowMessageBoxEx(CString(std::u16string(error.what(), error.what() + std::strlen(error.what())).c_str()),
                       u"Error", 0, this, true);
      EndDialog(IDOK);
      return;
    }
  }
  if (SUCCEEDED(opened)) {
    EndDialog(IDOK);
    return;
  }
  ::MessageBoxW(GetSafeHwnd(), u"Error on oopen", u"Error", MB_OK);
}

void CBitmapFileSystemDialog::UpdateMenuKeys()
{
  CFileSystemDialog::UpdateMenuKeys();
  const CString path = GetSelectedPath();
  CMenuCtrl& keys = GetMenuCtrl();
  // A key slot may be empty, hence the test of each pointer. Saving accepts a folder as well as a
  // file, but needs a composed capture; opening needs a known image extension.
  if (CMenuKey* save = keys.GetCurrentKey(0))
    save->EnableWindow(!path.IsEmpty() && CWindowsPathUtils::IsExistentPath(path) && captureAvailable_);
  if (CMenuKey* open = keys.GetCurrentKey(1))
    open->EnableWindow(IsPreviewable(path));
  if (CMenuKey* information = keys.GetCurrentKey(2))
    information->EnableWindow(FALSE);
}

void CBitmapFileSystemDialog::OnSaveAsKey()
{
  CMenuKey* saveKey = GetMenuCtrl().GetCurrentKey(0);
  const std::vector<CString> encoders = ListJpegEncoders(document_);
  if (encoders.empty()) {
    ShowMessageBoxEx(u"No exists encoders to save", u"Error", 0, this, true);
    return;
  }
  // With a single encoder there is nothing to choose, and it is used without asking.
  CString chosen = encoders.front();
  if (encoders.size() > 1) {
    CSubmenuDialog column(saveKey, VK_F1);
    // Command ids start at 1000 in list order, so subtracting 1000 gives back the index: the third
    // encoder has id 1002 and index 2.
    for (size_t i = 0; i < encoders.size(); ++i)
      column.AddMenuKey(CreateTextMenuKey(static_cast<UINT>(1000 + i), AfterLastSlash(encoders[i])), true);
    if (column.DoModal() != IDOK)
      return;
    chosen = encoders[column.GetChosenCommandId() - 1000];
  }
  const CString selected = GetSelectedPath();
  // The selection may be a file, in which case the capture goes to the nearest existing folder on
  // its path.
  const CString folder = CWindowsPathUtils::IsExistentDirectory(selected)
                             ? selected
                             : CWindowsPathUtils::GetNearestExistingDirectory(selected);
  // A negative result means that nothing was saved; the dialog then stays open for another try.
  if (SaveImage(document_, folder, AfterLastSlash(chosen), CString(), this) < 0) {
    ShowMessageBoxEx(u"Error to save", u"Error", 0, this, true);
    return;
  }
  EndDialog(IDOK);
}

BOOL CBitmapFileSystemDialog::OnEscapeKey()
{
  EndDialog(IDCANCEL);
  return TRUE;
}
