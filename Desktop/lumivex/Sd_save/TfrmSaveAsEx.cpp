/*
 * Builds a file path from rows of text boxes and drop-down lists that an ini file describes.
 * LoadSetup reads SetupFile, which must be set before, and creates one row for each visible item.
 * Leaving a text box, picking a choice, changing the folder or activating the form runs
 * BuildFileName, which puts the whole path together again from the controls. The result goes to
 * FileName for the caller and to the read-only box for the user.
 */
#include "TfrmSaveAsEx.h"

#include <cstdio>

#include "win/shlobj.h"

namespace {

// Preselects the starting folder as soon as the dialog is ready. TRUE tells the dialog that data
// is a path string and not an item list.
int CALLBACK BrowseCallback(HWND window, UINT message, LPARAM, LPARAM data)
{
  if (message == BFFM_INITIALIZED)
    SendMessageW(window, BFFM_SETSELECTIONW, TRUE, data);
  return 0;
}

}  // namespace

TfrmSaveAsEx::TfrmSaveAsEx(TComponent* AOwner) : TForm(AOwner)
{
  SetCaption(u"Save as");
  SetBorderStyle(bsDialog);
  SetPosition(poMainFormCenter);
  SetClientWidth(380);
  SetHeight(300);
  SetHelpContext(1041);

  panBottom = new TPanel(this);
  panBottom->SetParent(this);
  panBottom->SetAlign(alBottom);
  panBottom->SetHeight(72);
  panBottom->SetBevelOuter(bvNone);
  EditFileName = new TEdit(this);
  EditFileName->SetParent(panBottom);
  EditFileName->SetBounds(5, 6, 335, 22);
  EditFileName->SetReadOnly(true);
  btnBrowseForFolder = new TButton(this);
  btnBrowseForFolder->SetParent(panBottom);
  btnBrowseForFolder->SetBounds(345, 5, 28, 24);
  btnBrowseForFolder->SetCaption(u"...");
  btnBrowseForFolder->OnClick = [this](TObject* s) { BrowseForFolder(s); };
  lblAutoNum = new TLabel(this);
  lblAutoNum->SetParent(panBottom);
  lblAutoNum->SetBounds(5, 42, 160, 13);
  lblAutoNum->SetCaption(u"Autonumbering Enabled!");
  btnOk = new TButton(this);
  btnOk->SetParent(panBottom);
  btnOk->SetBounds(215, 38, 75, 25);
  btnOk->SetCaption(u"OK");
  btnOk->SetModalResult(mrOk);
  btnOk->SetDefault(true);
  btnCancel = new TButton(this);
  btnCancel->SetParent(panBottom);
  btnCancel->SetBounds(298, 38, 75, 25);
  btnCancel->SetCaption(u"Cancel");
  btnCancel->SetModalResult(mrCancel);
  btnCancel->SetCancel(true);

  ScrollBox = new TScrollBox(this);
  ScrollBox->SetParent(this);
  ScrollBox->SetAlign(alClient);

  // The process's current directory is the starting folder until the caller or the browser sets
  // another.
  char16_t folder[MAX_PATH] = {};
  GetCurrentDirectoryW(MAX_PATH, folder);
  Folder = UnicodeString(folder);
  OnActivate = [this](TObject* s) { FormActivate(s); };
}

TfrmSaveAsEx::~TfrmSaveAsEx() = default;

// Pos counts from 1 and gives 0 when there is no bar. For "Left side|L" the bar is at 10, so shown
// takes 9 characters from 1 and value takes 11 - 10 = 1 character from 11. Only the first bar
// splits: "a|b|c" gives "a" and "b|c".
void TfrmSaveAsEx::SplitChoice(const UnicodeString& choice, UnicodeString& shown, UnicodeString& value)
{
  const int bar = choice.Pos(u"|");
  if (bar == 0) {
    shown = choice;
    value = u"0";
    return;
  }
  shown = choice.SubString(1, bar - 1);
  value = choice.SubString(bar + 1, choice.Length() - bar);
}

// The rows' controls are deleted before the list, which holds the pointers to them. A row lacks at
// least one of the three, and deleting a null pointer does nothing.
void TfrmSaveAsEx::ClearRows()
{
  for (auto& item : items_) {
    delete item->Label;
    delete item->Edit;
    delete item->Combo;
  }
  items_.clear();
  visibleCount_ = 0;
}

void TfrmSaveAsEx::LoadSetup()
{
  ClearRows();
  // The end of this method may shrink the form, so a reload has to start from the full height
  // again.
  SetHeight(300);
  TMemIniFile ini(SetupFile);
  SetCaption(ini.ReadString(u"global", u"Caption", u""));
  BrowseTitle = ini.ReadString(u"global", u"BFF_Title", u"");
  lblAutoNum->SetCaption(ini.ReadString(u"global", u"AutonumberingSign", u""));
  const int count = ini.ReadInteger(u"global", u"Count", 0);
  int y = 4;
  // Sections are named by number, "1" up to Count, and their order is the order of the parts in
  // the name.
  for (int i = 1; i <= count; ++i) {
    char number[16];
    std::snprintf(number, sizeof(number), "%d", i);
    const UnicodeString section(number);
    auto item = std::make_unique<SaveAsExItem>();
    item->Items = ini.ReadInteger(section, u"Items", 0);
    item->IsDirEnd = ini.ReadInteger(section, u"IsDirEnd", 0) != 0;
    item->Visible = ini.ReadInteger(section, u"Visible", 1) != 0;
    for (int k = 1; k <= item->Items; ++k) {
      char key[16];
      // Keys have two digits at least: Item01, Item02 and so on.
      std::snprintf(key, sizeof(key), "Item%02d", k);
      UnicodeString shown, value;
      SplitChoice(ini.ReadString(section, UnicodeString(key), u""), shown, value);
      item->Shown.push_back(shown);
      item->Values.push_back(value);
    }
    // A hidden item is kept in the list but gets no controls, and BuildFileName skips it.
    if (item->Visible) {
      item->Label = new TLabel(this);
      item->Label->SetParent(ScrollBox);
      item->Label->SetAlignment(taRightJustify);
      item->Label->SetAutoSize(false);
      item->Label->SetBounds(5, y + 4, 235, 13);
      item->Label->SetCaption(ini.ReadString(section, u"Description", u""));
      if (item->Items == 0) {
        item->Edit = new TEdit(this);
        item->Edit->SetParent(ScrollBox);
        item->Edit->SetBounds(245, y, 120, 22);
        item->Edit->SetText(u"");
        // The name follows when the box is left, not with each key typed.
        item->Edit->OnExit = [this](TObject*) { BuildFileName(); };
      } else {
        item->Combo = new TComboBox(this);
        item->Combo->SetParent(ScrollBox);
        item->Combo->SetStyle(csDropDownList);
        item->Combo->SetBounds(245, y, 120, 22);
        item->Combo->SetDropDownCount(3);
        for (const UnicodeString& shown : item->Shown)
          item->Combo->Items()->Add(shown);
        // The first choice is preselected; the name is then built once by the call at the end of
        // the method.
        item->Combo->SetItemIndex(0);
        item->Combo->OnSelect = [this](TObject*) { BuildFileName(); };
      }
      y += 25;
      ++visibleCount_;
    }
    items_.push_back(std::move(item));
  }
  // Shrinks the form when the rows need less than the scroll box offers. Three rows leave y at 79;
  // with a room of 200 the height drops by 124, and the remaining 76 is the lower edge of the last
  // row (54 + 22). With more rows than fit, the height stays and the box scrolls.
  const int room = ScrollBox->ClientHeight();
  if (y < room + 3)
    SetHeight(Height() - (room + 3 - y));
  BuildFileName();
}

// Joins the parts in list order behind the folder; a part marked IsDirEnd closes a subfolder. With
// folder C:\Data, a part "A" marked so and a part "L", the name is C:\Data\A\L. Extension is added
// only when Autonumbering is on.
void TfrmSaveAsEx::BuildFileName()
{
  UnicodeString name = IncludeTrailingPathDelimiter(Folder);
  for (const auto& item : items_) {
    if (!item->Visible)
      continue;
    if (item->Edit != nullptr) {
      name += item->Edit->Text();
    } else if (item->Combo != nullptr) {
      const int chosen = item->Combo->ItemIndex();
      // An index of -1 means that nothing is selected, and the part is left out.
      if (chosen >= 0 && chosen < static_cast<int>(item->Values.size()))
        name += item->Values[static_cast<size_t>(chosen)];
    }
    if (item->IsDirEnd)
      name += u"\\";
  }
  if (Autonumbering) {
    UnicodeString candidate = name + Extension;
    // The plain name is tried first, then _01, _02 and on to _99, _100, until no such file exists;
    // the search ends at _9999.
    for (int n = 1; FileExists(candidate) && n < 10000; ++n) {
      char suffix[16];
      std::snprintf(suffix, sizeof(suffix), "_%.2d", n);
      candidate = name + UnicodeString(suffix) + Extension;
    }
    name = candidate;
  }
  FileName = name;
  EditFileName->SetText(name);
}

// The public settings may have been changed since the last build and files may have appeared on
// disk, so the name is built again.
void TfrmSaveAsEx::FormActivate(TObject*)
{
  lblAutoNum->SetVisible(Autonumbering);
  BuildFileName();
}

void TfrmSaveAsEx::BrowseForFolder(TObject*)
{
  BROWSEINFOW info{};
  info.hwndOwner = Handle();
  // The title and Folder are passed as bare pointers, so both strings must stay unchanged until
  // the dialog returns.
  const UnicodeString title = BrowseTitle;
  info.lpszTitle = title.c_str();
  info.ulFlags = BIF_RETURNONLYFSDIRS;
  info.lpfn = BrowseCallback;
  info.lParam = reinterpret_cast<LPARAM>(Folder.c_str());
  PIDLIST_ABSOLUTE chosen = SHBrowseForFolderW(&info);
  if (chosen != nullptr) {
    char16_t path[MAX_PATH] = {};
    if (SHGetPathFromIDListW(chosen, path))
      Folder = UnicodeString(path);
    CoTaskMemFree(chosen);
  }
  BuildFileName();
}
