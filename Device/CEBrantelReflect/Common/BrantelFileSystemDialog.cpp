/*
 * Lets the user browse trace files, preview the selected one, open it, show its details or save
 * the loaded traces at its place. For a preview the document loads the trace, the preview window
 * draws it and the information field gets text built from its parameter blocks. Measurement
 * messages, document changes and the dialog's setup all refresh the keys, because opening and
 * saving are barred while a measurement runs. Opening and saving end the dialog with IDOK; showing
 * information leaves it open.
 */
#include "devui/BrantelFileSystemDialog.h"

#include <cmath>
#include <string>

#include "devui/AppConfig.h"
#include "devui/FatalAssertion.h"
#include "devui/MenuKey.h"
#include "devui/MenuKeyFactory.h"
#include "devui/Message.h"
#include "devui/StringUtils.h"
#include "devui/SubmenuDialog.h"
#include "devui/ToolkitResources.h"
#include "devui/TraceToolkitResources.h"
#include "devui/WindowsPathUtils.h"
#include "sor/SorDistance.h"
#include "sor/TLenUnit.h"
#include "sor/TSorData.h"
#include "sor/TSorFile.h"

namespace {
constexpr const char* kAssertSource = "BrantelFileSystemDialog";
constexpr UINT kMeasurementStartedMessage = WM_USER + 29;
constexpr UINT kMeasurementStoppedMessage = WM_USER + 30;
constexpr UINT kMeasurementStateMessage = WM_USER + 35;

// Code page 1251 first, the system's when that one is missing.
CString Narrow1251ToWide(const char* text)
{
  if (text == nullptr || *text == '\0')
    return CString();
  for (UINT codePage : {1251u, static_cast<UINT>(CP_ACP)}) {
    // The length includes the terminating null, hence the string is cut by one after the
    // conversion. A code page that yields no length is passed over.
    const int length = MultiByteToWideChar(codePage, 0, text, -1, nullptr, 0);
    if (length <= 0)
      continue;
    std::u16string wide(static_cast<size_t>(length), u'\0');
    MultiByteToWideChar(codePage, 0, text, -1, wide.data(), length);
    wide.resize(static_cast<size_t>(length - 1));
    return CString(wide.c_str());
  }
  return CString();
}

// Finds the last place of the wavelength in OMID and takes the characters just before it as the
// tag. With 1550, "AB/SM1550" gives p = 5 and "/SM", cut to "SM" because of the slash, so the line
// reads "SM 1550 nm". If neither these nor the first two characters are SM or MM, SM is used. Text
// without the wavelength gives the number alone.
CString WavelengthLine(const TSorData& trace)
{
  CString wavelength;
  wavelength.Format(u"%d", static_cast<int>(trace.GeneralParameters->NW));
  const CString module = Narrow1251ToWide(trace.SupplierParameters->OMID.c_str());
  const std::u16string text(module.GetString());
  const size_t p = text.rfind(std::u16string(wavelength.GetString()));
  if (p == std::u16string::npos)
    return wavelength + u" nm";
  std::u16string tag = p < 3 ? text.substr(0, p) : text.substr(p - 3, 3);
  if (tag.find(u'/') != std::u16string::npos)
    tag = tag.size() > 1 ? tag.substr(1, 2) : std::u16string();
  if (tag != u"SM" && tag != u"MM")
    tag = text.substr(0, 2);
  if (tag != u"SM" && tag != u"MM")
    tag = u"SM";
  return CString(tag.c_str()) + u" " + wavelength + u" nm";
}

// Km of a trace time by the folded rule the parameters block shows.
float KmOfTime(const TSorData& trace, double time)
{
  const double n = SorDistance::GroupIndex(trace.FixedParameters->GI);
  // No distance can be worked out from such an index; the 0 makes RangeLine leave out the length.
  if (n <= 0)
    return 0.0f;
  return static_cast<float>(SorDistance::KmOfTimeFolded(time - trace.GeneralParameters->UO, n));
}

CString RangeLine(const TSorData& trace, TLenUnit& lengthUnit)
{
  const TSorBlockFixedParameters& fixed = *trace.FixedParameters;
  const float lmax = KmOfTime(trace, fixed.AR);
  CString range;
  range.Format(u"%d", static_cast<int>(std::floor(lengthUnit.FromKm(lmax) + 0.5)));
  // The distance of the last point goes beside the range only when it is under 80 percent of it:
  // 60 of 80 gives 0.75 and is shown, 70 of 80 gives 0.875 and is not.
  const int32_t points = fixed.GetPointsCount();
  if (points > 0) {
    const float length = KmOfTime(trace, fixed.PointToTime(points - 1));
    // A zero range makes the share undefined: no length beside it then.
    if (lmax > 0.0f && length / lmax < 0.8f)
      range.AppendFormat(u" (%.1lf)", lengthUnit.FromKm(length));
  }
  return u"Lmax = " + range + u" " + Narrow1251ToWide(lengthUnit.GetCurrentName());
}

CString AveragingLine(const TSorData& trace)
{
  const TSorBlockFixedParameters& fixed = *trace.FixedParameters;
  CString line;
  if (trace.ZRVParameters->IsTimeMode()) {
    // AT counts tenths of a second here: 1850 gives 1850 / 600 = 3 and 185 % 60 = 5, so
    // Time=03:05.
    const unsigned t = fixed.AT;
    line.Format(u"Time=%02d:%02d", static_cast<int>(t / 600), static_cast<int>((t / 10) % 60));
    return line;
  }
  // A scale factor of 0 counts as 1.
  const uint16_t nasf = trace.ZRVParameters->NASF;
  const int32_t averages = nasf == 0 ? fixed.NAV : fixed.NAV / nasf;
  line.Format(u"Nav = %d", static_cast<int>(averages));
  return line;
}
}  // namespace

BEGIN_MESSAGE_MAP(CBrantelFileSystemDialog, CFileSystemDialog)
ON_MESSAGE(kMeasurementStartedMessage, &CBrantelFileSystemDialog::OnMeasurementMessage)
ON_MESSAGE(kMeasurementStoppedMessage, &CBrantelFileSystemDialog::OnMeasurementMessage)
ON_MESSAGE(kMeasurementStateMessage, &CBrantelFileSystemDialog::OnMeasurementMessage)
ON_NOTIFY_REFLECT(IDB_KEY_INFORMATION, &CBrantelFileSystemDialog::OnInformationKey)
END_MESSAGE_MAP()

CBrantelFileSystemDialog::CBrantelFileSystemDialog(CTraceFileDocument& document, CFileSystem& fileSystem,
                                                   CAppConfig& config, TLenUnit& lengthUnit,
                                                   std::unique_ptr<CTracePreviewWindow> previewWindow,
                                                   const bool* measurementRunning,
                                                   std::vector<MessageSource*> measurementSources)
    : CFileSystemDialog(fileSystem, config),
      previewWindow(std::move(previewWindow)),
      document(document),
      measurementRunning(measurementRunning),
      measurementSources(std::move(measurementSources)),
      lengthUnit(lengthUnit)
{
  // The parameter of the same name has been moved from and is null by now, so the check must go
  // through this.
  FATAL_ASSERT(this->previewWindow);
  fileExtensions = document.GetSupportedExtensions();
}

CBrantelFileSystemDialog::~CBrantelFileSystemDialog()
{
  measurementSubscriptions.Clear();
  measurementRunning = nullptr;
}

void CBrantelFileSystemDialog::DoDataExchange(CDataExchange* pDX)
{
  CFileSystemDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_FS_PREVIEW, previewWindow->Window());
}

BOOL CBrantelFileSystemDialog::OnInitDialog()
{
  CFileSystemDialog::OnInitDialog();
  ClearPreview();
  UpdateMenuKeys();
  for (MessageSource* source : measurementSources) {
    FATAL_ASSERT(source);
    measurementSubscriptions.Add(source->AddReceiver(GetSafeHwnd()));
  }
  // The filters come first, so that the stored path is looked for in a tree that already knows the
  // supported files. The keys are updated after that, as they depend on the selection.
  fileSystemTreeCtrl->SetFileExtensions(document.GetSupportedExtensions());
  fileSystemTreeCtrl->SelectNearestExistingPath(config.GetString(u"LastSavedPath", u""));
  TakeTreeSelection();
  UpdateMenuKeys();
  fileSystemTreeCtrl->SetFocus();
  // FALSE keeps the focus just given to the tree; TRUE would let the dialog manager set it
  // elsewhere.
  return FALSE;
}

void CBrantelFileSystemDialog::OnDocumentChanged()
{
  // A change may be reported while there is no window, and then there are no keys to update.
  if (GetSafeHwnd() != nullptr)
    UpdateMenuKeys();
}

LRESULT CBrantelFileSystemDialog::OnMeasurementMessage(WPARAM, LPARAM)
{
  UpdateMenuKeys();
  return 0;
}

bool CBrantelFileSystemDialog::IsPreviewable(const CString& path)
{
  return !path.IsEmpty() && document.IsSupportedFile(path);
}

// Saving needs an existing path, loaded traces and no running measurement; opening needs a
// supported file and no running measurement; information needs only a supported file. A key may be
// absent, hence the null checks.
void CBrantelFileSystemDialog::UpdateMenuKeys()
{
  CFileSystemDialog::UpdateMenuKeys();
  const CString path = GetSelectedPath();
  const bool exists = !path.IsEmpty() && CWindowsPathUtils::IsExistentPath(path);
  const bool idle = !IsMeasurementRunning();
  const bool previewable = IsPreviewable(path);
  if (saveAsKey != nullptr)
    saveAsKey->EnableWindow(exists && document.HasTraces() && idle);
  if (openKey != nullptr)
    openKey->EnableWindow(previewable && idle);
  if (informationKey != nullptr)
    informationKey->EnableWindow(previewable);
}

// The information area goes with the thumbnail: it would describe a file
// that is no longer the selected one (or no longer there).
void CBrantelFileSystemDialog::ClearPreview()
{
  previewWindow->PrepareCanvas();
  SetDlgItemText(IDC_FS_INFO, u"");
}

void CBrantelFileSystemDialog::ShowPreview()
{
  // A window timer repeats until it is killed; without this the same preview would be loaded again
  // and again.
  KillTimer(kPreviewTimerId);
  // Shown before the load, which holds up this thread; the failure branches below replace it with
  // the error text.
  previewWindow->ShowMessage(LoadResourceString(IDS_PREVIEW_LOADING));
  SetDlgItemText(IDC_FS_INFO, u"");
  const CString path = GetSelectedPath();
  if (!IsPreviewable(path)) {
    previewWindow->ShowMessage(LoadResourceString(IDS_PREVIEW_LOAD_ERROR));
    return;
  }
  bool multiTrace = false;
  std::unique_ptr<TSorData> trace = document.LoadPreviewTrace(path, multiTrace);
  if (!trace) {
    previewWindow->ShowMessage(LoadResourceString(IDS_PREVIEW_LOAD_ERROR));
    return;
  }
  previewWindow->PrepareCanvas();
  DrawPreview(*trace);
  if (multiTrace)
    previewWindow->DrawCornerIcon();
}

void CBrantelFileSystemDialog::DrawPreview(const TSorData& trace)
{
  previewWindow->DrawTrace(trace);
  SetDlgItemText(IDC_FS_INFO, BuildPreviewText(trace, lengthUnit));
}

// GI and BC are scaled integers: a GI of 146800 gives n = 1.468000 and a BC of 800 gives -80.0 dB.
// Only the first PWU entry is shown, or 0 when there is none.
CString CBrantelFileSystemDialog::BuildPreviewText(const TSorData& trace, TLenUnit& lengthUnit)
{
  const TSorBlockFixedParameters& fixed = *trace.FixedParameters;
  CString text = WavelengthLine(trace) + u"\n";
  text.AppendFormat(u"n = %lf\n", fixed.GI * 0.00001);
  text.AppendFormat(u"BC = %.1lf dB\n", -fixed.BC * 0.1);
  text += RangeLine(trace, lengthUnit) + u"\n";
  text.AppendFormat(u"Tp = %d ns\n", fixed.PWU.empty() ? 0 : static_cast<int>(fixed.PWU[0]));
  text.AppendFormat(u"dL = %.2lg ", lengthUnit.ToSmallUnit(fixed.GetPointSpacing()));
  text += Narrow1251ToWide(lengthUnit.GetSmallUnitName()) + u"\n";
  text += AveragingLine(trace) + u"\n";
  text += Narrow1251ToWide(fixed.GetDateTimeText().c_str());
  return text;
}

void CBrantelFileSystemDialog::OpenSelected()
{
  // The key's state alone is not enough: a measurement can start after the keys were last updated.
  if (IsMeasurementRunning())
    return;
  if (!IsPreviewable(GetSelectedPath()))
    return;
  document.OpenFile(fileSystemTreeCtrl->GetSelectedPath());
  EndDialog(IDOK);
}

void CBrantelFileSystemDialog::OnSaveAsKey()
{
  if (IsMeasurementRunning())
    return;
  CSubmenuDialog column(saveAsKey, VK_F1);
  column.AddMenuKey(CreateStandardMenuKey(IDB_KEY_SAVE_AS_PDF, IDB_KEY_SAVE_AS_PDF), true);
  column.AddMenuKey(CreateStandardMenuKey(IDB_KEY_SAVE_AS_SOR, IDB_KEY_SAVE_AS_SOR), true);
  column.AddMenuKey(CreateStandardMenuKey(IDB_KEY_SAVE_AS_BRIEF_PDF, IDB_KEY_SAVE_AS_BRIEF_PDF), true);
  if (column.DoModal() != IDOK)
    return;
  const UINT chosen = column.GetChosenCommandId();
  if (chosen == IDB_KEY_SAVE_AS_PDF)
    SaveAsPdf();
  else if (chosen == IDB_KEY_SAVE_AS_BRIEF_PDF)
    SaveAsPdf(CTraceFileDocument::BriefReport);
  else
    SaveAtSelection();
}

void CBrantelFileSystemDialog::SaveAsPdf(CTraceFileDocument::SaveMode mode)
{
  if (CheckCodePageSupport())
    return;
  const CString path = fileSystemTreeCtrl->GetSelectedPath();
  // The selection may be a file or a folder, so the nearest existing directory becomes the target
  // and the item's display name is passed along.
  document.SaveTraces(mode, CWindowsPathUtils::GetNearestExistingDirectory(path), GetItemDisplayName(path));
  EndDialog(IDOK);
}

void CBrantelFileSystemDialog::SaveAtSelection()
{
  const CString path = fileSystemTreeCtrl->GetSelectedPath();
  document.SaveRefs(CWindowsPathUtils::GetNearestExistingDirectory(path), GetItemDisplayName(path));
  EndDialog(IDOK);
}

void CBrantelFileSystemDialog::OnInformationKey(NMHDR*, LRESULT* result)
{
  ShowTraceInformation();
  *result = 0;
}

void CBrantelFileSystemDialog::ShowTraceInformation()
{
  const CString path = GetSelectedPath();
  // Fewer than four characters cannot end in .sor; the comparison ignores case.
  if (path.GetLength() < 4 || path.Right(4).CompareNoCase(u".sor") != 0)
    return;
  auto trace = std::make_unique<TSorData>();
  bool read = false;
  {
    // The inner scope destroys the file object before the information is shown.
    TSorFile file("rb", path.GetString());
    if (file.GetStatus() == SorStatusOk) {
      // A damaged file may stop the reader with an exception.
      try {
        trace->Read(file);
        read = file.GetStatus() == SorStatusOk;
      } catch (...) {
        read = false;
      }
    }
  }
  // Never the information of a trace that could not be read.
  if (read) {
    OwnedPtrArray<TSorData> traces(true);
    traces.Resize(1);
    // release gives the trace up to the array, so the unique_ptr does not delete it as well.
    traces[0] = trace.release();
    document.ShowTraceInformation(*this, traces);
  } else {
    ShowMessageText(LoadResourceString(IDS_PREVIEW_LOAD_ERROR), this);
  }
  // The keys go on to the tree.
  fileSystemTreeCtrl->SetFocus();
}
