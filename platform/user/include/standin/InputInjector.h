// Input for tests: keys and mouse actions that take the path real input
// takes (the system's input queue, the key state, hit testing, focus and
// capture), so the window procedures see them as from the keyboard and
// mouse. Nothing is delivered until the receiving thread pumps messages.
#pragma once

#include <string_view>

#include "win/user.h"

namespace win::user {

class InputInjector {
public:
  enum class Button { Left, Right, Middle };

  // Keyboard: the message goes to the focus window (the active window when
  // nothing has the focus), WM_SYSKEY* while Alt is down or for F10.
  void KeyDown(BYTE vk);
  void KeyUp(BYTE vk);
  // Down and up.
  void Key(BYTE vk);
  // The key with modifiers held around it, e.g. Chord({VK_CONTROL}, 'C').
  void Chord(std::initializer_list<BYTE> modifiers, BYTE vk);
  // One character as a VK_PACKET key press (TranslateMessage gives WM_CHAR).
  void Char(char16_t ch);
  void Text(std::u16string_view text);

  // Mouse, in screen coordinates. Buttons go to the capture window or the
  // window under the cursor; a press on another top-level window activates
  // it first.
  void MouseMove(POINT screen);
  void MouseDown(Button button = Button::Left);
  void MouseUp(Button button = Button::Left);
  void Click(POINT screen, Button button = Button::Left);
  void DoubleClick(POINT screen, Button button = Button::Left);
  void Wheel(int delta);

  // The centre of a window's client area on the screen.
  static POINT ClientCenter(HWND hwnd);
  // A client point of a window on the screen.
  static POINT ClientPoint(HWND hwnd, int x, int y);
};

}  // namespace win::user
