/*
 * Wraps a Windows EDIT control as the cell editor of a grid. Keys that move between cells or end
 * the editing go to the grid's EditorKey, and the remaining ones stay with the EDIT control. Each
 * change typed by the user is written to the grid's current cell at once, while quiet_ holds this
 * back when the program sets the text.
 */
#include "vcl/TInplaceEdit.h"

#include "vcl/TCustomGrid.h"

namespace vcl {

// Has no owner component, and uses grid_ without a null test, so the grid must outlive the editor.
TInplaceEdit::TInplaceEdit(TCustomGrid* Grid) : TWinControl(nullptr), grid_(Grid)
{
  SetVisible(false);
  SetTabStop(false);
  SetParentColor(false);
  SetColor(clWindow);
}

void TInplaceEdit::CreateParams(TCreateParams& Params)
{
  TWinControl::CreateParams(Params);
  CreateSubClass(Params, u"EDIT");
  Params.Style |= ES_AUTOHSCROLL | ES_LEFT;
  // The borders come off after CreateSubClass, so the editor lies flat in its cell.
  Params.Style &= ~static_cast<DWORD>(WS_BORDER);
  Params.ExStyle &= ~static_cast<DWORD>(WS_EX_CLIENTEDGE);
}

void TInplaceEdit::SetTextQuietly(const UnicodeString& Value)
{
  quiet_ = true;
  try {
    SetText(Value);
  } catch (...) {
    // Left set, the flag would keep all later typing from reaching the grid.
    quiet_ = false;
    throw;
  }
  quiet_ = false;
}

void TInplaceEdit::SelectAll()
{
  if (HandleAllocated())
    SendMessageW(Handle(), EM_SETSEL, 0, -1);
}

void TInplaceEdit::WndProc(TMessage& Message)
{
  switch (Message.Msg) {
  case WM_GETDLGCODE:
    // Enter, Escape and Tab belong to the editor, not to the form.
    Message.Result = DLGC_WANTALLKEYS | DLGC_WANTARROWS | DLGC_WANTCHARS | DLGC_WANTTAB;
    return;
  case WM_KEYDOWN: {
    WORD key = static_cast<WORD>(Message.WParam);
    switch (key) {
    case VK_RETURN:
    case VK_ESCAPE:
    case VK_UP:
    case VK_DOWN:
    case VK_PRIOR:
    case VK_NEXT:
    case VK_TAB:
      // Without goTabs the Tab key takes the normal path through the base class.
      if (key == VK_TAB && !grid_->Options().Contains(goTabs))
        break;
      grid_->EditorKey(key, KeyboardStateToShiftState());
      Message.Result = 0;
      return;
    default:
      break;
    }
    break;
  }
  case WM_CHAR:
    // The keys above make no character in the text.
    if (Message.WParam == u'\r' || Message.WParam == 0x1B || Message.WParam == u'\t') {
      Message.Result = 0;
      return;
    }
    break;
  case CN_COMMAND:
    // The notification is used only while the grid is in editor mode, since Col and Row name the
    // edited cell only then.
    if (HIWORD(Message.WParam) == EN_CHANGE && !quiet_ && grid_->EditorMode()) {
      grid_->SetEditText(grid_->Col(), grid_->Row(), Text());
      Message.Result = 0;
      return;
    }
    break;
  default:
    break;
  }
  TWinControl::WndProc(Message);
}

}  // namespace vcl
