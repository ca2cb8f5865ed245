/*
 * Shows the toolkit's file manager as a modal dialog over the open document. The dialog reaches
 * the document through an adapter that forwards loading, opening and saving, and changes of the
 * document travel back through the adapter's observer registration. Previews go to a child
 * thumbnail window that is created on first use and kept until the preview area has another size.
 * Adapter and dialog are locals of the function that shows them, so the links between them are
 * made just before the modal loop and undone right after it.
 */
#include "TraceFileManager.h"

#include "appcore/ApplicationMembers.h"
#include "appcore/CEMorvikReflectConfig.h"
#include "appcore/OtdrDeviceManager.h"
#include "appcore/TMeasure.h"
#include "appcore/TraceViewResources.h"
#include "devui/FatalAssertion.h"
#include "devui/FileSystem.h"
#include "devui/Message.h"
#include "sor/TLenUnit.h"
#include "traceview/PrevDialog.h"

namespace {
constexpr const char* kAssertSource = "TraceFileManager";
}  // namespace

std::vector<CString> CReflectTraceFiles::GetSupportedExtensions() const
{
  return CCEMorvikReflectDoc::GetSupportedExtensions();
}

bool CReflectTraceFiles::IsSupportedFile(const CString& path) const
{
  return CCEMorvikReflectDoc::IsSupportedFile(path);
}

std::unique_ptr<TSorData> CReflectTraceFiles::LoadPreviewTrace(const CString& path, bool& multiTrace)
{
  std::unique_ptr<CRef> ref = document.LoadPreviewRef(path, multiTrace);
  if (!ref)
    return nullptr;
  // The CRef ends with this call, so the caller gets a TSorData of its own, filled from it.
  auto trace = std::make_unique<TSorData>();
  trace->Assign(ref->Data.get());
  return trace;
}

void CReflectTraceFiles::OpenFile(const CString& path) { document.OpenFile(path); }

void CReflectTraceFiles::SaveRefs(const CString& folder, const CString& name) { document.SaveRefs(folder, name); }

void CReflectTraceFiles::SaveTraces(SaveMode mode, const CString& folder, const CString& name)
{
  document.SaveTraces(mode == BriefReport ? 1 : 0, folder, name);
}

bool CReflectTraceFiles::HasTraces() const { return document.refsList.GetRefCount() > 0; }

void CReflectTraceFiles::ShowTraceInformation(CWnd& parent, OwnedPtrArray<TSorData>& traces)
{
  // The acquisition parameters of the file, as the preview lists them.
  if (traces.GetCount() < 1 || traces[0] == nullptr || LenUnit == nullptr)
    return;
  ShowMessageText(CBrantelFileSystemDialog::BuildPreviewText(*traces[0], *LenUnit), &parent);
}

void CReflectTraceFiles::OnDocumentChanged(CCEMorvikReflectDoc&, int32_t)
{
  // Null outside the modal loop, so a change reported then goes nowhere.
  if (dialog != nullptr)
    dialog->OnDocumentChanged();
}

CReflectTracePreview::CReflectTracePreview() = default;

CReflectTracePreview::~CReflectTracePreview()
{
  // The window must go before the members do: shownRef is declared after thumbnail and so is
  // released first, while a living window could still draw from it.
  if (thumbnail && thumbnail->m_hWnd != nullptr)
    thumbnail->DestroyWindow();
}

CPrevDialog& CReflectTracePreview::Thumbnail()
{
  CRect area;
  GetClientRect(&area);
  // A thumbnail made for 200x100 serves again at 200x100; at 240x100 it is replaced, which ends
  // any reference returned earlier.
  if (thumbnail && thumbnail->m_hWnd != nullptr && area.Size() == thumbnailSize)
    return *thumbnail;
  if (thumbnail && thumbnail->m_hWnd != nullptr)
    thumbnail->DestroyWindow();
  thumbnail = std::make_unique<CPrevDialog>(this);
  FATAL_ASSERT(thumbnail->Create(IDD_PREVIEW, this));
  thumbnail->MoveWindow(0, 0, area.Width(), area.Height());
  thumbnail->ShowWindow(SW_SHOWNA);
  thumbnailSize = area.Size();
  return *thumbnail;
}

void CReflectTracePreview::PrepareCanvas() { Thumbnail().PrepareCanvas(); }

void CReflectTracePreview::ShowMessage(const CString& text)
{
  CPrevDialog& preview = Thumbnail();
  preview.PrepareCanvas();
  preview.ShowMessage(text);
}

void CReflectTracePreview::DrawTrace(const TSorData& trace)
{
  auto ref = std::make_unique<CRef>();
  ref->Data->Assign(&trace);
  ref->colour = RGB(0, 0, 255);
  CPrevDialog& preview = Thumbnail();
  // The new trace is handed over before shownRef changes, so the previous one is released only
  // once the thumbnail has its successor.
  preview.DrawTrace(ref.get(), nullptr, nullptr);
  // The thumbnail keeps drawing from this trace.
  shownRef = std::move(ref);
}

void CReflectTracePreview::DrawCornerIcon() { Thumbnail().DrawCornerIcon(); }

void ShowFileSystemDialog(CCEMorvikReflectDoc& document, CWnd* parent)
{
  FATAL_ASSERT_TEXT(LenUnit, "LenUnit");
  CReflectTraceFiles files(document);
  std::vector<MessageSource*> sources;
  // Without a device manager or measurer the list stays empty and the dialog still opens.
  if (OtdrDeviceManager* manager = FindAppDeviceManager(); manager != nullptr && manager->GetMeasurer() != nullptr) {
    TMeasure& measure = *manager->GetMeasurer();
    sources = {&measure.startedSource, &measure.errorSource, &measure.completedSource};
  }
  CBrantelFileSystemDialog dialog(files, GetAppFileSystem(), GetAppConfiguration().GetStore(), *LenUnit,
                                  std::make_unique<CReflectTracePreview>(), &document.measuring, sources);
  dialog.fileExtensions = CCEMorvikReflectDoc::GetSupportedExtensions();
  // Owned by the screen it was opened over, which is active again after it.
  dialog.m_pParentWnd = parent;
  files.SetDialog(&dialog);
  document.AddObserver(&files);
  dialog.DoModal();
  // The document must drop its pointer to files before this function returns and files is
  // destroyed.
  document.RemoveObserver(&files);
  files.SetDialog(nullptr);
}
