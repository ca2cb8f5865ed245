/*
 * Keeps captions in a map from number to text, filled from a built-in table on construction and
 * changed through SetString. SetControlCaptionFromResource looks up one text and puts it on a
 * control along with the table's character set and font name.
 */
#include "TStringResource.h"

#include <cstdlib>

#include "CloudLog.h"
#include "vcl/AnsiString.h"
#include "vcl/TControl.h"

TStringResource* StringResource = nullptr;

namespace {

const std::pair<int, const char*> kBuiltIn[] = {
    {1000, "&OK"},
    {1001, "&Cancel"},
    {1013, "Clo&se"},
    {3001, "Error!"},
    {60101, "Log in to Lumivex Cloud"},
    {60103, "Email:"},
    {60104, "Password:"},
    {60105, "Remember me"},
    {60106, "Upload to Cloud"},
};

// The code page comes as text: "1251" gives 204. Text that is no number becomes 0 in atoi and
// takes the default branch.
uint8_t CharsetFromCodePage(const std::string& codePage)
{
  switch (std::atoi(codePage.c_str())) {
  case 1250: return 238;  // EASTEUROPE_CHARSET
  case 1251: return 204;  // RUSSIAN_CHARSET
  case 1253: return 161;  // GREEK_CHARSET
  case 1254: return 162;  // TURKISH_CHARSET
  default: return 0;      // ANSI_CHARSET
  }
}

}  // namespace

TStringResource::TStringResource()
{
  for (const auto& [id, text] : kBuiltIn)
    strings_[id] = text;
}

void TStringResource::SetString(int id, const std::string& text) { strings_[id] = text; }

std::string TStringResource::GetString(int id)
{
  // Looks up with find because operator[] would insert an empty entry for an unknown id, and later
  // lookups would then no longer be logged.
  auto found = strings_.find(id);
  if (found != strings_.end())
    return found->second;
  CloudLogError("string resource not found, ID=", std::to_string(id).c_str());
  return {};
}

void SetControlCaptionFromResource(vcl::TControl* control, TStringResource* table, int id)
{
  if (!control || !table)
    return;
  control->SetCaption(vcl::AnsiString(table->GetString(id)).ToUnicode());
  control->Font()->SetCharset(CharsetFromCodePage(table->GetCharset()));
  control->Font()->SetName(vcl::AnsiString(table->GetFontName()).ToUnicode());
}
