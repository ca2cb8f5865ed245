/*
 * Collects the dialog's properties, runs the file dialog through ExecuteFileDialog and reports
 * whether it gave a result. Run calls OnExecute first, so a handler can still change the
 * properties before they are copied into the setup. The target points at this object's own fields
 * and events, so the dialog object must live until the call returns.
 */
#include "vcl/TCustomFileDialog.h"

#include "FileDialogRunner.h"
#include "vcl/Exception.h"
#include "vcl/Format.h"

namespace vcl {
namespace {

struct FlagRow {
  TFileDialogOption option;
  DWORD flag;
};
constexpr FlagRow kFlags[] = {
    {fdoOverWritePrompt, OFN_OVERWRITEPROMPT},
    {fdoNoChangeDir, OFN_NOCHANGEDIR},
    {fdoNoValidate, OFN_NOVALIDATE},
    {fdoAllowMultiSelect, OFN_ALLOWMULTISELECT},
    {fdoPathMustExist, OFN_PATHMUSTEXIST},
    {fdoFileMustExist, OFN_FILEMUSTEXIST},
    {fdoCreatePrompt, OFN_CREATEPROMPT},
    {fdoShareAware, OFN_SHAREAWARE},
    {fdoNoReadOnlyReturn, OFN_NOREADONLYRETURN},
    {fdoNoTestFileCreate, OFN_NOTESTFILECREATE},
    {fdoNoDereferenceLinks, OFN_NODEREFERENCELINKS},
    {fdoDontAddToRecent, OFN_DONTADDTORECENT},
    {fdoForceShowHidden, OFN_FORCESHOWHIDDEN},
};

}  // namespace

TFileTypeItem* TFileTypeItems::Add()
{
  // Each item is allocated on its own, so the pointer returned stays valid while the vector grows,
  // until the item is deleted.
  items_.push_back(std::make_unique<TFileTypeItem>());
  return items_.back().get();
}

TFileTypeItem* TFileTypeItems::Items(int Index) const
{
  if (Index < 0 || Index >= Count())
    throw EListError(Format(u"List index out of bounds (%d)", Index));
  return items_[static_cast<size_t>(Index)].get();
}

void TFileTypeItems::Delete(int Index)
{
  // Called for its range check alone: it throws before erase gets a bad position.
  Items(Index);
  items_.erase(items_.begin() + Index);
}

TCustomFileDialog::TCustomFileDialog(TComponent* AOwner)
    : TCommonDialog(AOwner), fileTypes_(std::make_unique<TFileTypeItems>()), files_(std::make_unique<TStringList>())
{}

TCustomFileDialog::~TCustomFileDialog() = default;

bool TCustomFileDialog::Run(HWND ParentWnd, bool Save)
{
  if (OnExecute)
    OnExecute(this);
  detail::FileDialogSetup setup;
  setup.owner = ParentWnd;
  setup.save = Save;
  for (int i = 0; i < fileTypes_->Count(); ++i) {
    const TFileTypeItem* item = fileTypes_->Items(i);
    // The separator goes between items only. Text with *.txt and All with *.* give
    // "Text|*.txt|All|*.*".
    if (!setup.filter.empty())
      setup.filter += u'|';
    setup.filter += item->DisplayName.u16() + u'|' + item->FileMask.u16();
  }
  // The index counts from 1, so anything lower selects the first type.
  setup.filterIndex = static_cast<DWORD>(fileTypeIndex_ < 1 ? 1 : fileTypeIndex_);
  setup.fileName = fileName_.u16();
  setup.initialDir = defaultFolder_.u16();
  setup.title = title_.u16();
  setup.defaultExt = defaultExtension_.u16();
  setup.flags = OFN_HIDEREADONLY | OFN_ENABLESIZING;
  for (const FlagRow& row : kFlags)
    if (options_.Contains(row.option))
      setup.flags |= row.flag;

  detail::FileDialogTarget target;
  target.fileName = &fileName_;
  target.files = files_.get();
  target.typeIndex = &fileTypeIndex_;
  target.show = [this](HWND child) { Shown(child); };
  target.close = [this] { Closed(); };
  target.changed = [this](UINT code) {
    // A code that is neither of these two counts as a type change.
    const TNotifyEvent& event = code == CDN_SELCHANGE      ? OnSelectionChange
                                : code == CDN_FOLDERCHANGE ? OnFolderChange
                                                           : OnTypeChange;
    if (event)
      event(this);
  };
  target.canClose = [this] {
    // Starts as true, so without a handler, or with one that leaves it alone, the dialog may
    // close.
    bool canClose = true;
    if (OnFileOkClick)
      OnFileOkClick(this, canClose);
    return canClose;
  };

  return detail::ExecuteFileDialog(setup, target).has_value();
}

}  // namespace vcl
