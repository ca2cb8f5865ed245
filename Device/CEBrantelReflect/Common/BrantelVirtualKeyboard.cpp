/*
 * Runs the on-screen keyboard for plain text or for file names and returns what was entered. In
 * file mode it tidies the initial name and builds the final one from the text, an optional number,
 * an optional laser placeholder and the extension. The keyboard layout comes from the settings and
 * is stored back on OK.
 */
#include "devui/BrantelVirtualKeyboard.h"

#include "devui/FatalAssertion.h"
#include "devui/FileNameTemplate.h"
#include "devui/KeyboardSettings.h"
#include "devui/WindowsPathUtils.h"

namespace {
constexpr const char* kAssertSource = "BrantelVirtualKeyboard";

// Any stored value other than 0 counts as layout 1.
int StoredLayout() { return GetKeyboardSettings().GetKeybLang() != 0 ? 1 : 0; }
}  // namespace

CString NormalizeInitialName(const CString& name)
{
  const auto parsed = FileNameTemplate::ParsePath(name);
  if (!parsed)
    return name;
  // Only the number and the text are carried over, so the other parsed parts drop out of the name.
  // A name that cannot be parsed comes back unchanged.
  FileNameFields kept;
  kept.number = parsed->number;
  kept.text = parsed->text;
  return FileNameTemplate(GetKeyboardSettings()).Format(kept);
}

BOOL CBrantelVirtualKeyboard::OnInitDialog()
{
  CVirtualKeyboard::OnInitDialog();
  if (IsFileMode())
    initialText = NormalizeInitialName(initialText);
  ShowInitialText();
  return FALSE;
}

void CBrantelVirtualKeyboard::OnOK()
{
  // Stored only here, so a cancelled keyboard leaves the setting as it was.
  GetKeyboardSettings().SetKeybLang(IsLocalLayout() ? 1 : 0);
  CVirtualKeyboard::OnOK();
}

CString CBrantelVirtualKeyboard::BuildFileName(const CString& text, bool autoNumbering)
{
  FATAL_ASSERT(IsFileMode());
  const FileNameParameters& parameters = GetFileNameParameters();
  FATAL_ASSERT(parameters.initialized);
  const CKeyboardSettings& config = GetKeyboardSettings();
  const CString delimiterText = config.GetTemplateDelimeter();
  const TCHAR delimiter = delimiterText.IsEmpty() ? 0 : delimiterText[0];
  // Numbering works on the bare name, before the placeholder is attached. Without numbering and
  // with the delimiter _, "line" becomes "line_[laser]"; with an empty delimiter it becomes
  // "line[laser]".
  CString name = text;
  if (autoNumbering)
    name = FileNameTemplate(config).MakeNextFileName(name, parameters.targetDirectory,
                                                     CString(u".") + parameters.extension);
  if (parameters.addWavelengthPlaceholder) {
    if (delimiter != 0)
      name += delimiter;
    name += u"[laser]";
  }
  return CWindowsPathUtils::AddExtension(name, parameters.extension);
}

OptionalString ShowVirtualKeyboard(const CString& title, const CString& text, CWnd* parent)
{
  CBrantelVirtualKeyboard keyboard(StoredLayout(), title, text, parent);
  OptionalString result;
  if (keyboard.DoModal() == IDOK)
    result.Set(keyboard.GetText());
  return result;
}

FileNameKeyboardResult ShowFileNameKeyboard(const FileNameParameters& parameters, const CString& title,
                                            const CString& text, CWnd* parent)
{
  FATAL_ASSERT_TEXT(parameters.initialized, "FileNameParameters should be properly initialized");
  CBrantelVirtualKeyboard keyboard(parameters, StoredLayout(), title, text, parent);
  FileNameKeyboardResult result;
  if (keyboard.DoModal() == IDOK) {
    result.accepted = true;
    // The window is gone once DoModal returns, so the text must come from the object's own state.
    result.text = keyboard.GetText();
    result.autoNumbering = keyboard.IsAutoNumbering();
  }
  return result;
}
