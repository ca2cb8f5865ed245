// The system window classes of the window system: the dialog class and the
// standard controls ("Button", "Static", "Edit", "ListBox", "ComboBox",
// "ScrollBar" and the combo box's drop-down list).
#pragma once

namespace win::user {

// Registers them as system classes; the window half calls it once, before
// the first class lookup. Calling it again does nothing.
void RegisterSystemClasses();

}  // namespace win::user
