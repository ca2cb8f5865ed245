/*
 * Chooses between the two generations of file dialog and adds what the save and open wrappers need
 * on top of the shared template. In the save wrapper both dialogs report a type change to the same
 * TypeChange, which rewrites the name in the dialog's box and then passes the event on through
 * OnTypeChange. The open wrapper's calls go only to the dialog in use.
 */
#include "TFileDialogUniversal.h"

#include "win/sysinfo.h"

bool IsNewStyleFileDialogSystem()
{
  OSVERSIONINFOW info{};
  // GetVersionExW fails unless the structure's size is filled in first.
  info.dwOSVersionInfoSize = sizeof(info);
  if (!GetVersionExW(&info))
    return false;
  return info.dwMajorVersion > 5;
}

TFileSaveDlgAllWinOS::TFileSaveDlgAllWinOS(TComponent* owner) : TFileDialogUniversal(owner)
{
  classicDialog_->OnTypeChange = [this](TObject* s) { TypeChange(s); };
  newStyleDialog_->OnTypeChange = [this](TObject* s) { TypeChange(s); };
}

UnicodeString TFileSaveDlgAllWinOS::ReplaceExtension(const UnicodeString& name, const UnicodeString& previous,
                                                     const UnicodeString& next)
{
  const std::u16string text = name.u16();
  const std::u16string old = previous.u16();
  // An empty search text would be found at the end of the name, and next would simply be appended.
  if (old.empty())
    return name;
  const size_t at = text.rfind(old);
  if (at == std::u16string::npos)
    return name;
  // Whatever follows the match goes too: with ".sor" changed to ".txt", "a.sor.bak" becomes
  // "a.txt".
  return UnicodeString(text.substr(0, at)) + next;
}

void TFileSaveDlgAllWinOS::TypeChange(TObject*)
{
  // The dialogs count types from 1, fileTypes_ from 0.
  const int newIndex = (newStyle_ ? newStyleDialog_->FileTypeIndex() : classicDialog_->FilterIndex()) - 1;
  HWND child = newStyle_ ? newStyleDialog_->Handle() : classicDialog_->Handle();
  HWND box = child != nullptr ? GetDlgItem(GetParent(child), FileNameBoxId) : nullptr;
  if (box != nullptr && previousTypeIndex_ >= 0 && previousTypeIndex_ < FileTypeCount() && newIndex >= 0 &&
      newIndex < FileTypeCount()) {
    char16_t buffer[260] = {};
    GetWindowTextW(box, buffer, 260);
    const UnicodeString text = ReplaceExtension(UnicodeString(buffer), fileTypes_[previousTypeIndex_].Extension,
                                                fileTypes_[newIndex].Extension);
    SetWindowTextW(box, text.c_str());
    if (!newStyle_) {
      Sleep(0);
    } else if (firstTypeChange_) {
      newStyleDialog_->SetFileName(text);
      firstTypeChange_ = false;
    }
  }
  // Updated even when the name was left alone, so the next change looks for the extension of the
  // type now chosen.
  previousTypeIndex_ = newIndex;
  if (OnTypeChange)
    OnTypeChange(this->classicDialog_.get());
}

void TFileOpenDlgAllWinOS::SetMultiSelect(bool on)
{
  if (newStyle_) {
    TFileDialogOptions options = newStyleDialog_->Options();
    newStyleDialog_->SetOptions(on ? options << fdoAllowMultiSelect : options >> fdoAllowMultiSelect);
  } else {
    TOpenOptions options = classicDialog_->Options();
    classicDialog_->SetOptions(on ? options << ofAllowMultiSelect : options >> ofAllowMultiSelect);
  }
}

int TFileOpenDlgAllWinOS::GetFileCount() const
{
  return newStyle_ ? newStyleDialog_->Files()->Count() : classicDialog_->Files()->Count();
}

UnicodeString TFileOpenDlgAllWinOS::GetFileName(int index) const
{
  return newStyle_ ? newStyleDialog_->Files()->Strings(index) : classicDialog_->Files()->Strings(index);
}
