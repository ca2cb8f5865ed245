/*
 * Lets the user pick temperature traces of one folder and hands copies of them to the caller. A
 * scan reads the folder's .sor files and keeps a record for each temperature trace in available,
 * which owns them. The two list boxes hold only names with plain pointers to those records, so
 * moving an item between them changes no ownership, and both must be emptied before available is.
 * OK copies the records behind the right-hand list, sorts the copies by time and passes them on.
 */
#include "TTemperatureStatisticsSetupDlg.h"

#include <algorithm>

#include "Opentraces/TTraceFiles.h"
#include "TTemperatureController.h"
#include "ThermoControls.h"
#include "Vcl_util/DialogFolder.h"
#include "vcl/AnsiString.h"
#include "vcl/FileUtils.h"
#include "vcl/TScreen.h"
#include "win/fileapi.h"

using namespace vcl;

namespace {

enum class TraceKind { Other, Rayleigh, AntiStokes, Temperature };

// The kind text of the maker block, read as the statistics read it.
TraceKind KindOf(const TRef& ref)
{
  // A trace without the block has an empty kind and ends as Other. The tests run in order, so a
  // text holding both "RL" and "TC" counts as Rayleigh.
  const std::string kind = ref.Data->ZRVParameters != nullptr ? ref.Data->ZRVParameters->TYP.c_str() : "";
  if (kind.find("RL") != std::string::npos)
    return TraceKind::Rayleigh;
  if (kind.find("AS") != std::string::npos)
    return TraceKind::AntiStokes;
  if (kind.find("TC") != std::string::npos)
    return TraceKind::Temperature;
  return TraceKind::Other;
}

std::string Ansi(const UnicodeString& s) { return AnsiString(s).c_str(); }

}  // namespace

TTemperatureStatisticsSetupDlg::TTemperatureStatisticsSetupDlg(TComponent* owner, TRefFilePropertiesList* r,
                                                               TRefPreferences* prefs)
    : TForm(owner), preferences(prefs), result(r)
{
  SetCaption(u"График макс. температуры");
  SetBorderStyle(bsDialog);
  SetPosition(poMainFormCenter);
  SetClientWidth(449);
  SetClientHeight(315);

  lblRefFolder = PlaceLabel(this, this, 8, 8, u"Папка с графиками температуры:");
  EditRefFolder = PlaceControl<TEdit>(this, this, 8, 26, 398, 21);
  btnBrowse = PlaceControl<TButton>(this, this, 412, 25, 29, 23);
  btnBrowse->SetCaption(u"...");
  SrcLabel = PlaceLabel(this, this, 8, 56, u"Доступные файлы:");
  SrcList = PlaceControl<TListBox>(this, this, 8, 74, 192, 196);
  SrcList->SetMultiSelect(true);
  SrcList->SetSorted(true);
  DstLabel = PlaceLabel(this, this, 249, 56, u"Выбранные файлы:");
  DstList = PlaceControl<TListBox>(this, this, 249, 74, 192, 196);
  DstList->SetMultiSelect(true);
  IncludeBtn = PlaceControl<TSpeedButton>(this, this, 212, 90, 25, 25);
  IncludeBtn->SetCaption(u">");
  IncAllBtn = PlaceControl<TSpeedButton>(this, this, 212, 122, 25, 25);
  IncAllBtn->SetCaption(u">>");
  ExcludeBtn = PlaceControl<TSpeedButton>(this, this, 212, 154, 25, 25);
  ExcludeBtn->SetCaption(u"<");
  ExcludeBtn->SetEnabled(false);
  ExAllBtn = PlaceControl<TSpeedButton>(this, this, 212, 186, 25, 25);
  ExAllBtn->SetCaption(u"<<");
  ExAllBtn->SetEnabled(false);
  OKBtn = PlaceControl<TButton>(this, this, 285, 282, 75, 25);
  OKBtn->SetCaption(u"OK");
  OKBtn->SetDefault(true);
  OKBtn->SetModalResult(mrOk);
  CancelBtn = PlaceControl<TButton>(this, this, 366, 282, 75, 25);
  CancelBtn->SetCaption(u"Отмена");
  CancelBtn->SetCancel(true);
  CancelBtn->SetModalResult(mrCancel);

  btnBrowse->OnClick = [this](TObject* s) { btnBrowseClick(s); };
  IncludeBtn->OnClick = [this](TObject* s) { IncludeBtnClick(s); };
  IncAllBtn->OnClick = [this](TObject* s) { IncAllBtnClick(s); };
  ExcludeBtn->OnClick = [this](TObject* s) { ExcludeBtnClick(s); };
  ExAllBtn->OnClick = [this](TObject* s) { ExcAllBtnClick(s); };
  // The button's modal result closes the dialog only after this handler has run, so the caller's
  // list is filled when ShowModal returns.
  OKBtn->OnClick = [this](TObject* s) { OKBtnClick(s); };
  // An activation scans the folder again, which also empties the list of chosen files.
  OnActivate = [this](TObject* s) { FormActivate(s); };

  // The scan uses folder; the edit only displays it in the form ShownPath gives, and its text is
  // not read back.
  folder = preferences->ThermoStatisticsDir;
  EditRefFolder->SetText(ShownPath(folder));
}

TTemperatureStatisticsSetupDlg::~TTemperatureStatisticsSetupDlg()
{
  // The list boxes point at the records: empty them first.
  SrcList->Items()->Clear();
  DstList->Items()->Clear();
  ClearAvailable();
}

// Changes neither the preference nor the lists: these still show the previous folder until
// LoadFolder runs.
void TTemperatureStatisticsSetupDlg::SetFolder(const UnicodeString& f)
{
  folder = f;
  EditRefFolder->SetText(ShownPath(f));
}

void TTemperatureStatisticsSetupDlg::FormActivate(TObject*)
{
  Screen->SetCursor(crHourGlass);
  LoadFolder();
  Screen->SetCursor(crDefault);
}

void TTemperatureStatisticsSetupDlg::btnBrowseClick(TObject*)
{
  UnicodeString chosen = folder;
  if (!SelectFolder(u"Папка\u00A0с\u00A0графиками\u00A0температуры:", chosen))
    return;
  EditRefFolder->SetText(ShownPath(chosen));
  // The preference takes the folder at once, so leaving the dialog with Cancel does not bring the
  // former one back.
  preferences->ThermoStatisticsDir = chosen;
  folder = chosen;
  LoadFolder();
}

void TTemperatureStatisticsSetupDlg::LoadFolder()
{
  // The time order holds for available only: SrcList is a sorted list box and shows the files by
  // name.
  if (ScanFolder() > 0)
    SortByTime(available);
  FillAvailableList();
}

void TTemperatureStatisticsSetupDlg::SortByTime(TRefFilePropertiesList& list)
{
  // Stable, so records of equal time keep the order they had.
  std::stable_sort(list.begin(), list.end(),
                   [](const TRefFileProperties* a, const TRefFileProperties* b) { return a->time < b->time; });
}

// Replaces available with the temperature traces of the folder and returns their number; a folder
// that cannot be searched gives 0. An unreadable file or one that throws is left out and the scan
// goes on.
int TTemperatureStatisticsSetupDlg::ScanFolder()
{
  const std::string folderA = Ansi(folder);
  const std::string pattern = folderA + "\\*.sor";
  // The selected items point at the records of the scan that goes now.
  DstList->Items()->Clear();
  SrcList->Items()->Clear();
  ClearAvailable();
  WIN32_FIND_DATAA fd;
  HANDLE h = FindFirstFileA(pattern.c_str(), &fd);
  if (h != INVALID_HANDLE_VALUE) {
    do {
      const std::string name = fd.cFileName;
      // The pattern also matches a directory whose name ends in .sor.
      if (name == "." || name == ".." || (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        continue;
      try {
        auto loaded = std::make_unique<TRef>(UnicodeString(AnsiString((folderA + "\\" + name).c_str())));
        // A file that does not read is no temperature trace of the folder.
        if (!TTraceFiles::ReadSorFile(loaded.get()))
          continue;
        // The loaded trace is freed at the end of this pass, so the record must not depend on it
        // later; from here on the code works with the record's own trace.
        auto record = std::make_unique<TRefFileProperties>(loaded.get());
        if (KindOf(*record->trace) == TraceKind::Temperature) {
          TTemperatureController controller(record->trace->Data.get());
          record->maxTemperature = controller.GetTraceMaxTemperature();
          record->maxDistance = controller.GetTraceMaxDistance();
          // Ownership passes to available here; a record of another kind is freed by its
          // unique_ptr.
          available.push_back(record.release());
        }
      } catch (...) {
        // A file that cannot be taken is skipped.
      }
    } while (FindNextFileA(h, &fd));
    FindClose(h);
  }
  // Both lists are empty at this point, so all four move buttons go off until the list is filled.
  SetButtons();
  return static_cast<int>(available.size());
}

// Meant to follow a scan, which empties DstList: called alone, it would list records again that
// the user has already moved to the right.
void TTemperatureStatisticsSetupDlg::FillAvailableList()
{
  SrcList->Items()->Clear();
  for (TRefFileProperties* r : available)
    SrcList->Items()->AddObject(ExtractFileName(r->trace->FileName), r);
  SetButtons();
}

void TTemperatureStatisticsSetupDlg::ClearAvailable()
{
  for (TRefFileProperties* r : available)
    delete r;
  available.clear();
}

void TTemperatureStatisticsSetupDlg::ClearSelected()
{
  for (TRefFileProperties* r : selected)
    delete r;
  selected.clear();
}

void TTemperatureStatisticsSetupDlg::OKBtnClick(TObject*) { CollectSelection(); }

void TTemperatureStatisticsSetupDlg::CollectSelection()
{
  // Copies left from an earlier call go first, or a second OK would deliver them twice.
  ClearSelected();
  TStrings* items = DstList->Items();
  for (int i = 0; i < items->Count(); ++i) {
    // The dialog deletes its own records when it is destroyed, so the caller needs copies that
    // outlive it.
    auto* copy = new TRefFileProperties();
    copy->Assign(static_cast<TRefFileProperties*>(items->Objects(i)));
    selected.push_back(copy);
  }
  // DstList keeps the order in which files were moved, and the caller is promised time order.
  SortByTime(selected);
  // Only the pointers are handed over, and selected is then emptied without deleting, which leaves
  // one owner. Records that were in the caller's list before are replaced, not freed.
  if (result != nullptr) {
    *result = selected;
    selected.clear();
  }
}

int TTemperatureStatisticsSetupDlg::GetFirstSelection(TListBox* list)
{
  for (int i = 0; i < list->Items()->Count(); ++i)
    if (list->Selected(i))
      return i;
  return -1;
}

void TTemperatureStatisticsSetupDlg::MoveSelected(TListBox* list, TStrings* items)
{
  // Runs backwards because Delete shifts the items behind it. With items 1 and 3 selected, 3 is
  // appended first and then 1, so an unsorted target receives them in reverse.
  for (int i = list->Items()->Count() - 1; i >= 0; --i) {
    if (!list->Selected(i))
      continue;
    items->AddObject(list->Items()->Strings(i), list->Items()->Objects(i));
    list->Items()->Delete(i);
  }
}

// Leaves one item selected after a move, at the index of the first moved one, where the next
// remaining item now stands. The index is clamped: -1 becomes 0, and 4 in a list shrunk to four
// items becomes 3.
void TTemperatureStatisticsSetupDlg::SetItem(TListBox* list, int index)
{
  const int count = list->Items()->Count();
  // SetFocus raises an exception on a control that cannot take the focus.
  if (list->CanFocus())
    list->SetFocus();
  if (count > 0) {
    if (index < 0)
      index = 0;
    if (index >= count)
      index = count - 1;
    for (int i = 0; i < count; ++i)
      list->SetSelected(i, i == index);
    list->SetItemIndex(index);
  }
  SetButtons();
}

// The buttons follow the contents, not the selection: a click with nothing selected moves nothing,
// and SetItem then selects the first item.
void TTemperatureStatisticsSetupDlg::SetButtons()
{
  const bool src = SrcList->Items()->Count() > 0;
  const bool dst = DstList->Items()->Count() > 0;
  IncludeBtn->SetEnabled(src);
  IncAllBtn->SetEnabled(src);
  ExcludeBtn->SetEnabled(dst);
  ExAllBtn->SetEnabled(dst);
}

void TTemperatureStatisticsSetupDlg::IncludeBtnClick(TObject*)
{
  // Read before the move, which deletes the selected items and their selection with them.
  const int i = GetFirstSelection(SrcList);
  MoveSelected(SrcList, DstList->Items());
  SetItem(SrcList, i);
}

void TTemperatureStatisticsSetupDlg::ExcludeBtnClick(TObject*)
{
  const int i = GetFirstSelection(DstList);
  MoveSelected(DstList, SrcList->Items());
  SetItem(DstList, i);
}

void TTemperatureStatisticsSetupDlg::IncAllBtnClick(TObject*)
{
  for (int i = 0; i < SrcList->Items()->Count(); ++i)
    DstList->Items()->AddObject(SrcList->Items()->Strings(i), SrcList->Items()->Objects(i));
  // Clearing drops the names and pointers only; the records stay in available and are now reached
  // through DstList.
  SrcList->Items()->Clear();
  SetItem(SrcList, 0);
}

void TTemperatureStatisticsSetupDlg::ExcAllBtnClick(TObject*)
{
  for (int i = 0; i < DstList->Items()->Count(); ++i)
    SrcList->Items()->AddObject(DstList->Items()->Strings(i), DstList->Items()->Objects(i));
  DstList->Items()->Clear();
  SetItem(DstList, 0);
}
