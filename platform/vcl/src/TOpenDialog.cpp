/*
 * Collects the dialog's properties into a setup record, hands it to the shared file dialog runner
 * together with a target of pointers and callbacks, and blocks until the runner returns. While the
 * dialog is up, its notifications come back through the callbacks to the Do methods, which fire
 * the events. The target points at this object's own fields, so the object must outlive the call.
 * After acceptance two result flags are folded back into the options.
 */
#include "vcl/TOpenDialog.h"

#include "FileDialogRunner.h"
#include "win/module.h"

namespace vcl {
namespace {

struct FlagRow {
  TOpenOption option;
  DWORD flag;
};
// Pairs an option with the OFN bit it turns on. Run walks this table, so an option without a row
// here has no effect on the flags.
constexpr FlagRow kFlags[] = {
    {ofReadOnly, OFN_READONLY},
    {ofOverwritePrompt, OFN_OVERWRITEPROMPT},
    {ofHideReadOnly, OFN_HIDEREADONLY},
    {ofNoChangeDir, OFN_NOCHANGEDIR},
    {ofShowHelp, OFN_SHOWHELP},
    {ofNoValidate, OFN_NOVALIDATE},
    {ofAllowMultiSelect, OFN_ALLOWMULTISELECT},
    {ofExtensionDifferent, OFN_EXTENSIONDIFFERENT},
    {ofPathMustExist, OFN_PATHMUSTEXIST},
    {ofFileMustExist, OFN_FILEMUSTEXIST},
    {ofCreatePrompt, OFN_CREATEPROMPT},
    {ofShareAware, OFN_SHAREAWARE},
    {ofNoReadOnlyReturn, OFN_NOREADONLYRETURN},
    {ofNoTestFileCreate, OFN_NOTESTFILECREATE},
    {ofNoNetworkButton, OFN_NONETWORKBUTTON},
    {ofNoLongNames, OFN_NOLONGNAMES},
    {ofNoDereferenceLinks, OFN_NODEREFERENCELINKS},
    {ofEnableIncludeNotify, OFN_ENABLEINCLUDENOTIFY},
    {ofEnableSizing, OFN_ENABLESIZING},
    {ofDontAddToRecent, OFN_DONTADDTORECENT},
    {ofForceShowHidden, OFN_FORCESHOWHIDDEN},
};

}  // namespace

TOpenDialog::TOpenDialog(TComponent* AOwner) : TCommonDialog(AOwner), files_(std::make_unique<TStringList>()) {}

TOpenDialog::~TOpenDialog() = default;

bool TOpenDialog::Execute(HWND ParentWnd) { return Run(ParentWnd, false); }

bool TOpenDialog::Run(HWND ParentWnd, bool Save)
{
  detail::FileDialogSetup setup;
  setup.owner = ParentWnd;
  setup.save = Save;
  setup.filter = filter_.u16();
  // The common dialog counts filters from 1, so 0 or a negative index is sent as 1 while
  // filterIndex_ itself stays as it was.
  setup.filterIndex = static_cast<DWORD>(filterIndex_ < 1 ? 1 : filterIndex_);
  setup.fileName = fileName_.u16();
  setup.initialDir = initialDir_.u16();
  setup.title = title_.u16();
  setup.defaultExt = defaultExt_.u16();
  for (const FlagRow& row : kFlags)
    if (options_.Contains(row.option))
      setup.flags |= row.flag;
  setup.templateModule = TemplateModule ? TemplateModule : GetModuleHandleW(nullptr);
  setup.templateName = template_.u16();

  detail::FileDialogTarget target;
  target.fileName = &fileName_;
  target.files = files_.get();
  target.typeIndex = &filterIndex_;
  target.show = [this](HWND child) { Shown(child); };
  target.close = [this] { Closed(); };
  // Selection and folder changes are told apart by code; whatever other code the runner passes
  // ends up as a type change.
  target.changed = [this](UINT code) {
    if (code == CDN_SELCHANGE)
      DoSelectionChange();
    else if (code == CDN_FOLDERCHANGE)
      DoFolderChange();
    else
      DoTypeChange();
  };
  target.canClose = [this] { return DoCanClose(); };
  target.message = [this](TMessage& m) { return DialogWndProc(m); };

  // An empty result means there are no flags to read back: Execute then returns false and options_
  // keeps its value.
  std::optional<DWORD> flags = detail::ExecuteFileDialog(setup, target);
  if (!flags)
    return false;
  // Both branches are needed, because a bit left over from an earlier run must be cleared when
  // this run did not report it.
  if (*flags & OFN_EXTENSIONDIFFERENT)
    options_ << ofExtensionDifferent;
  else
    options_ >> ofExtensionDifferent;
  if (*flags & OFN_READONLY)
    options_ << ofReadOnly;
  else
    options_ >> ofReadOnly;
  return true;
}

bool TOpenDialog::DoCanClose()
{
  // Without a handler the dialog may close; a handler vetoes by setting the flag to false.
  bool canClose = true;
  if (OnCanClose)
    OnCanClose(this, canClose);
  return canClose;
}

void TOpenDialog::DoSelectionChange()
{
  if (OnSelectionChange)
    OnSelectionChange(this);
}

void TOpenDialog::DoFolderChange()
{
  if (OnFolderChange)
    OnFolderChange(this);
}

void TOpenDialog::DoTypeChange()
{
  if (OnTypeChange)
    OnTypeChange(this);
}

bool TOpenDialog::DialogWndProc(TMessage&) { return false; }

}  // namespace vcl
