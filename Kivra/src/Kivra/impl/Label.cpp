/*
 * Copies the stored text into the control, if the page has it.
 */
#include "Label.h"

void Label::init(HWND page)
{
  if (HWND control = window(page))
    SetWindowTextW(control, m_Text.c_str());
}
