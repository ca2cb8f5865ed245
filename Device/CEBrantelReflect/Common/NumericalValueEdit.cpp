/*
 * Keeps a number within limits and shows it as text; input goes through a separate dialog, whose
 * result passes through SetValue again.
 */
#include "devui/NumericalValueEdit.h"

#include "devui/ChangeValueDialog.h"

IMPLEMENT_DYNAMIC(CNumericalValueEdit, CIndirectInputEdit)

void CNumericalValueEdit::SetLimits(double newMinimum, double newMaximum)
{
  minimum = newMinimum;
  maximum = newMaximum;
}

CString CNumericalValueEdit::FormatValue(double shown) const
{
  if (fixedWidth)
    return FormatFixedWidthValue(shown, digits, minimum, maximum, true);
  CString text;
  text.Format(u"%.*f", digits, shown);
  return text;
}

// Stores the clamped but unrounded number; only the text is rounded to digits. Before the window
// exists the value is kept without writing text.
void CNumericalValueEdit::SetValue(double newValue)
{
  if (newValue < minimum)
    newValue = minimum;
  else if (newValue > maximum)
    newValue = maximum;
  value = newValue;
  if (m_hWnd != nullptr)
    SetWindowText(FormatValue(value));
}

void CNumericalValueEdit::RequestInput()
{
  SetValue(ChangeValue(dialogParent, prompt, value, static_cast<int8_t>(digits), minimum, maximum));
}
