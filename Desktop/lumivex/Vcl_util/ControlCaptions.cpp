/*
 * Puts a text on a control according to its run-time class, so callers can pass any TObject. The
 * FromResource functions and SetLabelWithUnit fetch font name, charset and text from the string
 * table and hand them to SetControlCaption or SetControlHint. Actions and menu items take the text
 * alone, while visible controls also get the font and the charset. ListResourceNames stands apart
 * and collects the resource names of a module.
 */
#include "ControlCaptions.h"

#include <windows.h>

#include <cstdio>
#include <cwctype>

#include "TStringResource.h"
#include "vcl/ActnList.h"
#include "vcl/Buttons.h"
#include "vcl/ComCtrls.h"
#include "vcl/ExtCtrls.h"
#include "vcl/Forms.h"
#include "vcl/Menus.h"
#include "vcl/StdCtrls.h"
#include "vcl/TStringList.h"

using namespace vcl;

// Accepts two code pages by name or a charset number written out. "1251" gives 204, " 134 " gives
// 134, while "300", "1252", "abc" and an empty text all give 1, the Windows default charset. The
// result is within 0 to 255, which the cast to uint8_t in SetFontAndCaption relies on.
int CharsetFromCodePage(const UnicodeString& text)
{
  const UnicodeString trimmed = text.Trim();
  if (trimmed == u"1251")
    return 204;
  if (trimmed == u"2312")
    return 134;
  if (trimmed.IsEmpty())
    return 1;
  // UnicodeString counts its characters from 1.
  for (int i = 1; i <= trimmed.Length(); ++i)
    if (trimmed[i] < u'0' || trimmed[i] > u'9')
      return 1;
  // At most three digits reach ToInt, so it can neither fail nor overflow.
  if (trimmed.Length() > 3)
    return 1;
  const int value = trimmed.ToInt();
  return value >= 0 && value <= 255 ? value : 1;
}

namespace {

void SetFontAndCaption(TControl* control, const UnicodeString& fontName, int charset, const UnicodeString& text)
{
  control->Font()->SetCharset(static_cast<uint8_t>(charset));
  control->Font()->SetName(fontName);
  control->SetCaption(text);
}

template <class... T>
bool IsOneOf(TObject* object)
{
  // A null object fails every cast and so is none of the classes; SetControlCaption then changes
  // nothing.
  return ((dynamic_cast<T*>(object) != nullptr) || ...);
}

}  // namespace

void SetControlCaption(TObject* control, const UnicodeString& fontName, const UnicodeString& charsetText,
                       const UnicodeString& text)
{
  const int charset = CharsetFromCodePage(charsetText);
  if (IsOneOf<TButton, TBitBtn, TForm, TLabel, TRadioButton, TCheckBox, TGroupBox, TTabSheet, TPanel, TStaticText>(
          control))
    SetFontAndCaption(static_cast<TControl*>(dynamic_cast<TControl*>(control)), fontName, charset, text);
  else if (auto* action = dynamic_cast<TCustomAction*>(control))
    action->SetCaption(text);
  else if (auto* item = dynamic_cast<TMenuItem*>(control))
    item->SetCaption(text);
  if (auto* speed = dynamic_cast<TSpeedButton*>(control))
    SetFontAndCaption(speed, fontName, charset, text);
}

void SetControlCaptionFromResource(TObject* control, TStringResource* table, int id)
{
  // Without a table (a screen shown before the program made one) the
  // designed caption stays.
  if (!table)
    return;
  SetControlCaption(control, table->GetFontName(), table->GetCharset(), table->GetString(id));
}

void SetLabelWithUnit(TObject* control, TStringResource* table, int id, const UnicodeString& unit)
{
  if (!table)
    return;
  const UnicodeString text = table->GetString(id);
  // "Length" with "km" gives "Length, km:"; an empty table text gives just "km:", without a
  // leading comma.
  const UnicodeString caption = text.IsEmpty() ? unit + u":" : text + u", " + unit + u":";
  SetControlCaption(control, table->GetFontName(), table->GetCharset(), caption);
}

void SetControlHint(TObject* control, const UnicodeString& fontName, const UnicodeString& charsetText,
                    const UnicodeString& text)
{
  // A null control fails every cast here too and is passed over.
  if (auto* action = dynamic_cast<TCustomAction*>(control)) {
    action->SetHint(text);
  } else if (auto* item = dynamic_cast<TMenuItem*>(control)) {
    item->SetHint(text);
  } else if (IsOneOf<TButton, TBitBtn, TForm, TLabel, TCheckBox, TRadioButton>(control)) {
    SetFontAndCaption(dynamic_cast<TControl*>(control), fontName, CharsetFromCodePage(charsetText), text);
  }
}

void SetControlHintFromResource(TObject* control, TStringResource* table, int id)
{
  if (!table)
    return;
  SetControlHint(control, table->GetFontName(), table->GetCharset(), table->GetString(id));
}

namespace {

BOOL CALLBACK AddResourceName(HMODULE, LPCWSTR, LPWSTR name, LONG_PTR list)
{
  auto* names = reinterpret_cast<TStrings*>(list);
  // A numbered resource has its number where the pointer to the name would be, so it must not be
  // read as a string. Number 101 becomes "#101"; the longest, "#65535", fits the buffer easily.
  if (IS_INTRESOURCE(name)) {
    char text[16];
    std::snprintf(text, sizeof text, "#%hu", static_cast<unsigned short>(reinterpret_cast<ULONG_PTR>(name)));
    names->Add(UnicodeString(text));
  } else {
    names->Add(UnicodeString(name));
  }
  // TRUE asks the system for the next name; FALSE would end the listing.
  return TRUE;
}

}  // namespace

void ListResourceNames(TStrings* list, HMODULE module, const char16_t* type)
{
  // The list travels through the callback's spare parameter and need only live for this call.
  // Names are added to what it already holds, and a module without such resources leaves it
  // unchanged.
  EnumResourceNamesW(module, type, AddResourceName, reinterpret_cast<LONG_PTR>(list));
}
