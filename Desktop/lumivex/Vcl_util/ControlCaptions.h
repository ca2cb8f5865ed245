// Captions, hints and fonts of controls set from texts of the string table,
// by the control's class.
#pragma once

#include "vcl/UnicodeString.h"
#include "win/types.h"

namespace vcl {
class TObject;
}
class TStringResource;

int CharsetFromCodePage(const vcl::UnicodeString& text);

void SetControlCaption(vcl::TObject* control, const vcl::UnicodeString& fontName, const vcl::UnicodeString& charset,
                       const vcl::UnicodeString& text);
void SetControlCaptionFromResource(vcl::TObject* control, TStringResource* table, int id);
void SetLabelWithUnit(vcl::TObject* control, TStringResource* table, int id, const vcl::UnicodeString& unit);
void SetControlHint(vcl::TObject* control, const vcl::UnicodeString& fontName, const vcl::UnicodeString& charset,
                    const vcl::UnicodeString& text);
void SetControlHintFromResource(vcl::TObject* control, TStringResource* table, int id);

namespace vcl {
class TStrings;
}

// Adds the name of every resource of the type in the module, in the order
// the system lists them; a numbered one as "#" and its number.
void ListResourceNames(vcl::TStrings* list, HMODULE module, const char16_t* type);
