/*
 * Adds a preview strip to the common open dialog. The constructor builds the controls once; DoShow
 * attaches and places them, since only then do the dialog's windows exist to be measured. Each
 * selection change recomputes FileValid, which the paint and click handlers check before they call
 * the owner's events.
 */
#include "TOpenPreviewDialog.h"

#include <algorithm>

TOpenPreviewDialog::TOpenPreviewDialog(TComponent* AOwner) : TOpenDialog(AOwner)
{
  // No parent is set for the panel here: DoShow hangs it into the child window. The other controls
  // nest below it, the button inside the description text.
  FPanel = new TPanel(this);
  FPanel->SetName(u"FPanel");
  FPanel->SetBevelInner(bvNone);
  FPanel->SetBevelOuter(bvNone);
  FPanel->SetBorderWidth(6);
  FPanel->SetCaption(u"");
  FPanel->SetTabOrder(1);
  FPanel->SetBounds(4, 5, 169, 230);

  FPaintBoxPanel = new TPanel(this);
  FPaintBoxPanel->SetName(u"FPaintBoxPanel");
  FPaintBoxPanel->SetParent(FPanel);
  FPaintBoxPanel->SetBounds(6, 1, 157, 100);
  FPaintBoxPanel->SetBevelInner(bvNone);
  FPaintBoxPanel->SetBevelOuter(bvLowered);
  FPaintBoxPanel->SetCaption(u"");
  FPaintBoxPanel->SetColor(clWindow);

  FPaintBox = new TPaintBox(this);
  FPaintBox->SetName(u"FPaintBox");
  FPaintBox->SetParent(FPaintBoxPanel);
  FPaintBox->SetAlign(alClient);
  FPaintBox->OnPaint = [this](TObject* s) { DoPaintBoxPaint(s); };

  FStaticText = new TStaticText(this);
  FStaticText->SetName(u"FStaticText");
  FStaticText->SetParent(FPanel);
  FStaticText->SetCaption(u"");
  FStaticText->SetAutoSize(false);
  FStaticText->SetBorderStyle(sbsSunken);
  FStaticText->SetColor(clBtnFace);
  FStaticText->SetBounds(6, 107, 157, 190);
  FStaticText->Font()->SetName(u"Tahoma");
  FStaticText->Font()->SetSize(8);

  FButton = new TSpeedButton(this);
  FButton->SetName(u"FButton");
  FButton->SetParent(FStaticText);
  FButton->SetCaption(u"");
  FButton->SetNumGlyphs(2);
  FButton->OnClick = [this](TObject* s) { DoButtonClick(s); };

  if (!Options().Contains(ofOldStyleDialog))
    SetTemplate(u"DLGTEMPLATE");
}

// The controls are owned by the dialog and go with it.
TOpenPreviewDialog::~TOpenPreviewDialog() = default;

TBitmap* TOpenPreviewDialog::GetButtonGlyph() const { return FButton->Glyph(); }

void TOpenPreviewDialog::SetButtonGlyph(TBitmap* glyph) { FButton->SetGlyph(glyph); }

bool TOpenPreviewDialog::GetButtonVisible() const { return FButton->Visible(); }

void TOpenPreviewDialog::SetButtonVisible(bool visible) { FButton->SetVisible(visible); }

UnicodeString TOpenPreviewDialog::GetFileDescription() const { return FStaticText->Caption(); }

void TOpenPreviewDialog::SetFileDescription(const UnicodeString& text) { FStaticText->SetCaption(text); }

namespace {

// Passed through the enumeration: child and dialog go in, right collects the largest right edge in
// the dialog's client coordinates.
struct StandardControls {
  HWND child;
  HWND dialog;
  LONG right;
};

BOOL CALLBACK FindRightEdge(HWND window, LPARAM data)
{
  // EnumChildWindows also visits nested windows, so the parent test keeps direct children only.
  // The style bit is tested because IsWindowVisible would be false for every control while the
  // dialog itself is still hidden. TRUE continues the enumeration.
  auto* found = reinterpret_cast<StandardControls*>(data);
  if (window == found->child || GetParent(window) != found->dialog ||
      (GetWindowLongW(window, GWL_STYLE) & WS_VISIBLE) == 0)
    return TRUE;
  RECT r{};
  GetWindowRect(window, &r);
  MapWindowPoints(nullptr, found->dialog, reinterpret_cast<POINT*>(&r), 2);
  found->right = std::max(found->right, r.right);
  return TRUE;
}

}  // namespace

void TOpenPreviewDialog::DoShow()
{
  // Handle is the child template's window; the dialog with the standard controls is its parent.
  HWND child = Handle();
  HWND dialog = GetParent(child);
  // The strip goes right of the standard controls, the dialog grown to
  // hold it and the child template stretched over the dialog.
  StandardControls standard{child, dialog, 0};
  EnumChildWindows(dialog, FindRightEdge, reinterpret_cast<LPARAM>(&standard));
  RECT dialogClient{}, placed{};
  GetClientRect(dialog, &dialogClient);
  GetWindowRect(child, &placed);
  MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&placed), 2);
  const int stripWidth = 169 + 8;
  const LONG wanted = standard.right + stripWidth;
  // The outer width grows by what the client area lacks, which leaves the frame as it is. With the
  // controls ending at 600, wanted is 777; a client width of 700 adds 77.
  if (dialogClient.right < wanted) {
    RECT outer{};
    GetWindowRect(dialog, &outer);
    SetWindowPos(dialog, nullptr, 0, 0, outer.right - outer.left + wanted - dialogClient.right,
                 outer.bottom - outer.top, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    // Measured again because the child is sized from the new client area.
    GetClientRect(dialog, &dialogClient);
  }
  SetWindowPos(child, nullptr, 0, 0, dialogClient.right - placed.left, dialogClient.bottom - placed.top,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  RECT client{};
  GetClientRect(child, &client);
  TRect rect(client.left, client.top, client.right, client.bottom);
  // With a placeholder in the template the strip starts at its right edge, converted from screen
  // to child coordinates; without one it starts from the child's left edge.
  if (HWND placeholder = GetDlgItem(child, PlaceholderId)) {
    RECT area{};
    GetWindowRect(placeholder, &area);
    POINT corner{area.right, area.bottom};
    ScreenToClient(child, &corner);
    rect.Left = corner.x;
  }
  // standard.right counts from the dialog and rect from the child, hence placed.left is
  // subtracted. The larger value wins, so the strip begins at least 4 pixels right of the standard
  // controls.
  rect.Left = std::max<int>(rect.Left, standard.right - placed.left + 4);
  rect.Top += 4;
  FPanel->SetParentWindow(child);
  FPanel->SetBoundsRect(rect);
  const TRect text = FStaticText->ClientRect();
  // The coordinates are those of the text control, the button's parent: a 23 pixel square in its
  // lower right corner.
  FButton->SetBounds(text.Right - 23, text.Bottom - 23, 23, 23);
  // Reset before the base class runs, so a selection from an earlier showing does not count.
  FileValid = false;
  TOpenDialog::DoShow();
}

void TOpenPreviewDialog::DoSelectionChange()
{
  const DWORD attributes = GetFileAttributesW(FileName().c_str());
  // A missing path and a folder both give false.
  FileValid = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
  // Cleared before the base call, so a description set by a selection handler survives. FileValid
  // is already current for that handler too.
  SetFileDescription(u"");
  TOpenDialog::DoSelectionChange();
  FPaintBox->Invalidate();
  FButton->SetEnabled(FileValid);
}

void TOpenPreviewDialog::DoPaintBoxPaint(TObject*)
{
  if (FileValid && OnPaintBoxPaint)
    OnPaintBoxPaint(this);
}

void TOpenPreviewDialog::DoButtonClick(TObject*)
{
  if (FileValid && OnButtonClick)
    OnButtonClick(this);
}
