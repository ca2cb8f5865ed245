/*
 * Walks the token list once, front to back, and turns resource statements into Resource records
 * that hold finished bytes. Parse reads a name and a type, then calls the method for that type; it
 * builds a template, a version tree or a plain buffer, or reads a file, and passes the bytes to
 * Add. The helpers and Expression share pos_, so whatever reads an element leaves pos_ just behind
 * it. String table entries collect in strings_ until the script ends, after which the whole list
 * is sorted and checked for duplicates. The first error throws, so there is no recovery.
 */
#include "Parser.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <tuple>

#include "ByteWriter.h"
#include "CodePage.h"
#include "standin/DialogTemplateLayout.h"

namespace rcc {
namespace fs = std::filesystem;

namespace {

constexpr uint32_t kWsChild = 0x40000000;
constexpr uint32_t kWsVisible = 0x10000000;
constexpr uint32_t kWsPopup = 0x80000000;
constexpr uint32_t kWsBorder = 0x00800000;
constexpr uint32_t kWsSysMenu = 0x00080000;
constexpr uint32_t kWsCaption = 0x00C00000;
constexpr uint32_t kWsGroup = 0x00020000;
constexpr uint32_t kWsTabStop = 0x00010000;

constexpr uint16_t kClassButton = 0x80;
constexpr uint16_t kClassEdit = 0x81;
constexpr uint16_t kClassStatic = 0x82;
constexpr uint16_t kClassListBox = 0x83;
constexpr uint16_t kClassScrollBar = 0x84;
constexpr uint16_t kClassComboBox = 0x85;

// The control statements: keyword, has a text, window class, default style
// (WS_CHILD | WS_VISIBLE are added to every control), size optional.
struct ControlKind {
  const char* keyword;
  bool hasText;
  uint16_t windowClass;
  uint32_t style;
  // When set, the statement may stop after y, leaving width and height at zero.
  bool sizeOptional;
};

// The styles here are defaults that a script's own style adds to or clears with NOT. LTEXT without
// a style ends up as 0x50020000 once WS_CHILD and WS_VISIBLE are added.
constexpr ControlKind kControls[] = {
    {"LTEXT", true, kClassStatic, 0x0000 | kWsGroup, false},
    {"RTEXT", true, kClassStatic, 0x0002 | kWsGroup, false},
    {"CTEXT", true, kClassStatic, 0x0001 | kWsGroup, false},
    {"PUSHBUTTON", true, kClassButton, 0x0000 | kWsTabStop, false},
    {"DEFPUSHBUTTON", true, kClassButton, 0x0001 | kWsTabStop, false},
    {"EDITTEXT", false, kClassEdit, 0x0000 | kWsBorder | kWsTabStop, false},
    {"COMBOBOX", false, kClassComboBox, 0x0001 | kWsTabStop, false},
    {"LISTBOX", false, kClassListBox, 0x0001 | kWsBorder, false},
    {"GROUPBOX", true, kClassButton, 0x0007, false},
    {"CHECKBOX", true, kClassButton, 0x0002 | kWsTabStop, false},
    {"AUTOCHECKBOX", true, kClassButton, 0x0003 | kWsTabStop, false},
    {"RADIOBUTTON", true, kClassButton, 0x0004 | kWsTabStop, false},
    {"AUTORADIOBUTTON", true, kClassButton, 0x0009 | kWsTabStop, false},
    {"SCROLLBAR", false, kClassScrollBar, 0x0000, false},
    {"ICON", true, kClassStatic, 0x0003, true},
};

// Window class names that the template stores as ordinals.
struct ClassName {
  const char* name;
  uint16_t ordinal;
};
// Names are in capitals because Control compares them with the upper-cased class name.
constexpr ClassName kClassNames[] = {
    {"BUTTON", kClassButton},   {"EDIT", kClassEdit},           {"STATIC", kClassStatic},
    {"LISTBOX", kClassListBox}, {"SCROLLBAR", kClassScrollBar}, {"COMBOBOX", kClassComboBox},
};

// Options of MENU items: the extended type or state bits each stands for.
struct MenuOption {
  const char* keyword;
  uint32_t type;
  uint32_t state;
};
constexpr MenuOption kMenuOptions[] = {
    {"CHECKED", 0, 0x0008}, {"GRAYED", 0, 0x0003},       {"INACTIVE", 0, 0x0002},
    {"HELP", 0x4000, 0},    {"MENUBARBREAK", 0x0020, 0}, {"MENUBREAK", 0x0040, 0},
};
constexpr uint32_t kMftSeparator = 0x0800;

// These words are accepted in statement headers and have no effect on the output.
constexpr const char* kMemoryFlags[] = {"PRELOAD", "LOADONCALL", "FIXED",  "MOVEABLE", "DISCARDABLE",
                                        "PURE",    "IMPURE",     "SHARED", "NONSHARED"};

// The cast matters: toupper is undefined for negative values other than EOF, which a plain char
// above 0x7F can be.
std::string Upper(std::string s)
{
  for (char& c : s)
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// Statement keywords are matched without regard to case.
std::string Keyword(const Token& t) { return t.IsIdent() ? Upper(t.text) : std::string(); }

// Widens char by char without decoding, which suits identifiers, as the lexer builds them from
// letters, digits and underscores.
std::u16string Ascii(const std::string& s) { return std::u16string(s.begin(), s.end()); }

}  // namespace

// The default language applies until the first LANGUAGE statement outside a resource.
Parser::Parser(std::vector<Token> tokens, std::vector<fs::path> includeDirs, uint16_t defaultLanguage)
    : tokens_(std::move(tokens)), includeDirs_(std::move(includeDirs)), language_(defaultLanguage)
{}

// Never fails: past the last token it returns an end token, which carries the last real token's
// position so that errors at the end of the script still point somewhere. That token is one static
// object, shared by the calls.
const Token& Parser::Peek(size_t ahead) const
{
  static Token end;
  if (pos_ + ahead < tokens_.size())
    return tokens_[pos_ + ahead];
  end.pos = tokens_.empty() ? SourcePos{} : tokens_.back().pos;
  return end;
}

// Returns the token it steps over. The reference stays usable while later tokens are read, because
// the list does not change during parsing. At the end the position stays put and the end token is
// returned again.
const Token& Parser::Next()
{
  const Token& t = Peek();
  if (!AtEnd())
    ++pos_;
  return t;
}

// Throws in every case; callers count on it and go on as if the check had passed.
void Parser::Fail(const Token& at, const std::string& message) const { throw CompileError(at.pos, message); }

// The word must be given in capitals. A token that is not an identifier yields an empty keyword
// and so matches none, which means a quoted "END" does not close a block.
bool Parser::PeekKeyword(const char* word, size_t ahead) const { return Keyword(Peek(ahead)) == word; }

bool Parser::PeekBegin() const { return PeekKeyword("BEGIN") || Peek().IsPunct("{"); }

bool Parser::PeekEnd() const { return PeekKeyword("END") || Peek().IsPunct("}"); }

void Parser::ExpectBegin(const char* what)
{
  if (!PeekBegin())
    Fail(Peek(), std::string("expected BEGIN or '{' ") + what);
  Next();
}

void Parser::ExpectComma(const char* what)
{
  if (!Peek().IsPunct(","))
    Fail(Peek(), std::string("expected ',' before ") + what);
  Next();
}

bool Parser::SkipComma()
{
  if (!Peek().IsPunct(","))
    return false;
  Next();
  return true;
}

ExprValue Parser::Number()
{
  if (AtEnd())
    Fail(Peek(), "unexpected end of file, expected a number");
  // The expression works directly on pos_ and stops at the first token it cannot use, such as a
  // comma or BEGIN. No lookup for identifiers is passed, so a name left over from macro expansion
  // is an error, except NOT.
  Expression e(tokens_, pos_);
  return e.Parse();
}

// Accepts -32768 to 65535, seen as unsigned 32-bit values: -1 is 0xFFFFFFFF and is stored as
// 0xFFFF, while 70000 and -40000 are refused.
uint16_t Parser::Word(const char* what)
{
  const Token& at = Peek();
  uint32_t v = Number().value;
  // -1 (IDC_STATIC) and the like are stored as their low 16 bits.
  if (v > 0xFFFF && v < 0xFFFF8000u)
    Fail(at, std::string(what) + " " + std::to_string(v) + " does not fit in 16 bits");
  return static_cast<uint16_t>(v);
}

// Unlike Word, the value is read as signed, so 40000 is refused here instead of turning negative.
int16_t Parser::Coordinate(const char* what)
{
  const Token& at = Peek();
  int32_t v = static_cast<int32_t>(Number().value);
  if (v < -32768 || v > 32767)
    Fail(at, std::string(what) + " " + std::to_string(v) + " out of range");
  return static_cast<int16_t>(v);
}

std::u16string Parser::Text(const char* what)
{
  if (Peek().kind != Token::Kind::String)
    Fail(Peek(), std::string("expected a string for ") + what);
  std::u16string text = Next().wide;
  // Adjacent literals join.
  while (Peek().kind == Token::Kind::String)
    text += Next().wide;
  return text;
}

// An identifier is tried first and becomes a string name, although Expression::Starts would accept
// it too; a number can therefore begin with a digit, a sign or a bracket, but not with a name.
// Negative numbers are refused, since -1 is above 0xFFFF when unsigned.
ResourceId Parser::Name()
{
  const Token& t = Peek();
  if (t.kind == Token::Kind::Identifier) {
    Next();
    return ResourceId::String(Ascii(t.text));
  }
  if (t.kind == Token::Kind::String) {
    Next();
    return ResourceId::String(t.wide);
  }
  if (Expression::Starts(t)) {
    uint32_t v = Number().value;
    if (v > 0xFFFF)
      Fail(t, "resource id " + std::to_string(v) + " does not fit in 16 bits");
    return ResourceId::Ordinal(static_cast<uint16_t>(v));
  }
  Fail(t, "expected a resource name or number");
}

uint16_t Parser::Language()
{
  const Token& at = Peek();
  uint32_t primary = Number().value;
  ExpectComma("the sublanguage");
  uint32_t sub = Number().value;
  if (primary > 0x3FF || sub > 0x3F)
    Fail(at, "bad LANGUAGE values");
  // The primary language fills the low 10 bits and the sublanguage the high 6: LANGUAGE 9, 1 gives
  // (1 << 10) | 9 = 0x0409.
  return static_cast<uint16_t>((sub << 10) | primary);
}

void Parser::SkipMemoryFlags()
{
  while (std::any_of(std::begin(kMemoryFlags), std::end(kMemoryFlags),
                     [&](const char* f) { return Keyword(Peek()) == f; }))
    Next();
}

// LANGUAGE, CHARACTERISTICS and VERSION of a resource's header.
bool Parser::CommonOption(uint16_t& language)
{
  if (PeekKeyword("LANGUAGE")) {
    Next();
    language = Language();
    return true;
  }
  if (PeekKeyword("CHARACTERISTICS") || PeekKeyword("VERSION")) {
    Next();
    // The number is parsed to step over it, and its value is dropped.
    Number();
    return true;
  }
  return false;
}

std::vector<Resource> Parser::Parse()
{
  while (!AtEnd()) {
    const Token& t = Peek();
    // Outside a resource, LANGUAGE changes the language of the statements after it. Each statement
    // copies language_ first, so a LANGUAGE in its own header ends with it.
    if (PeekKeyword("LANGUAGE")) {
      Next();
      language_ = Language();
      continue;
    }
    // STRINGTABLE has no name before it, so it must be caught here, or Name would take the keyword
    // as a resource name.
    if (PeekKeyword("STRINGTABLE")) {
      Next();
      StringTableStatement();
      continue;
    }
    SourcePos pos = t.pos;
    ResourceId name = Name();
    const Token& type = Next();
    // If the script ends after the name, the error points at the name.
    if (!type.IsIdent())
      Fail(type.kind == Token::Kind::End ? t : type, "expected a resource type after " + name.Describe());
    const std::string k = Keyword(type);
    if (k == "DIALOG" || k == "DIALOGEX")
      DialogStatement(name, k == "DIALOGEX", pos);
    else if (k == "MENU" || k == "MENUEX")
      MenuStatement(name, k == "MENUEX", pos);
    else if (k == "VERSIONINFO")
      VersionStatement(name, pos);
    else if (k == "BITMAP")
      FileStatement(name, kRtBitmap, pos);
    else if (k == "ICON")
      FileStatement(name, kRtGroupIcon, pos);
    else if (k == "CURSOR")
      FileStatement(name, kRtGroupCursor, pos);
    else if (k == "RCDATA")
      RcDataStatement(name, pos);
    else
      Fail(type, "unknown resource type '" + type.text + "'");
  }
  // Bundles can be made only now, because any STRINGTABLE in the script may add to them.
  for (Resource& r : strings_.Bundles())
    resources_.push_back(std::move(r));
  // Sorting puts equal keys side by side, so comparing neighbours finds every duplicate. A stable
  // sort keeps equal ones in the order they were added, so the message names the earlier one as
  // the first.
  std::stable_sort(resources_.begin(), resources_.end(), [](const Resource& a, const Resource& b) {
    return std::tie(a.type, a.name, a.language) < std::tie(b.type, b.name, b.language);
  });
  for (size_t i = 1; i < resources_.size(); ++i) {
    const Resource& a = resources_[i - 1];
    const Resource& b = resources_[i];
    if (a.type == b.type && a.name == b.name && a.language == b.language)
      throw CompileError(b.pos, "duplicate resource " + b.name.Describe() + " of type " + b.type.Describe() +
                                    " (first at " + a.pos.Describe() + ")");
  }
  // Moves the list out, so Parse is meant to run once per parser.
  return std::move(resources_);
}

void Parser::Add(ResourceId type, ResourceId name, uint16_t language, std::vector<uint8_t> data, const SourcePos& pos)
{
  Resource r;
  r.type = std::move(type);
  r.name = std::move(name);
  r.language = language;
  r.data = std::move(data);
  r.pos = pos;
  resources_.push_back(std::move(r));
}

void Parser::StringTableStatement()
{
  uint16_t language = language_;
  // Flags and options may alternate here; the loop ends when neither is left. The other statements
  // take the flags first.
  for (;;) {
    SkipMemoryFlags();
    if (!CommonOption(language))
      break;
  }
  ExpectBegin("after STRINGTABLE");
  while (!PeekEnd()) {
    if (AtEnd())
      Fail(Peek(), "unexpected end of file in STRINGTABLE");
    const Token& at = Peek();
    uint16_t id = Word("string id");
    // The comma between id and text is optional.
    SkipComma();
    std::u16string text = Text("the string table entry");
    strings_.Add(language, id, std::move(text), at.pos);
  }
  Next();
}

void Parser::DialogStatement(const ResourceId& name, bool extended, const SourcePos& pos)
{
  SkipMemoryFlags();
  DialogTemplate d;
  uint16_t language = language_;
  d.x = Coordinate("x");
  ExpectComma("y");
  d.y = Coordinate("y");
  ExpectComma("width");
  d.cx = Coordinate("width");
  ExpectComma("height");
  d.cy = Coordinate("height");
  // Only DIALOGEX takes a help id after the height.
  if (extended && SkipComma())
    d.helpId = Number().value;

  bool hasCaption = false;
  // Used only when there is no STYLE statement, which replaces it as a whole.
  uint32_t style = kWsPopup | kWsBorder | kWsSysMenu;
  while (!PeekBegin()) {
    if (AtEnd())
      Fail(Peek(), "unexpected end of file in dialog header");
    // Tried before the token is consumed, as the chain below would report these keywords as
    // unknown.
    if (CommonOption(language))
      continue;
    const Token& kw = Next();
    if (!kw.IsIdent())
      Fail(kw, "expected a dialog statement or BEGIN");
    const std::string k = Keyword(kw);
    if (k == "CAPTION") {
      d.caption = Text("CAPTION");
      hasCaption = true;
    } else if (k == "STYLE") {
      // Applied to 0, not to the default style, so NOT can only clear bits named in the same
      // expression.
      style = Number().Apply(0);
    } else if (k == "EXSTYLE") {
      d.exStyle = Number().Apply(0);
    } else if (k == "FONT") {
      d.hasFont = true;
      d.pointSize = Word("font size");
      ExpectComma("the font name");
      d.typeface = Text("FONT");
      // Weight, italic and charset are optional from the right: each can be given only if the one
      // before it is. Left out, they keep the template's initial values.
      if (SkipComma()) {
        d.weight = Word("font weight");
        if (SkipComma()) {
          d.italic = static_cast<uint8_t>(Number().value != 0);
          if (SkipComma())
            d.charset = static_cast<uint8_t>(Number().value);
        }
      }
    } else if (k == "MENU") {
      ResourceId menu = Name();
      d.menu = menu.isString ? SzOrOrd::Str(menu.name) : SzOrOrd::Ord(menu.ordinal);
    } else if (k == "CLASS") {
      if (Peek().kind == Token::Kind::String)
        d.windowClass = SzOrOrd::Str(Text("CLASS"));
      else
        d.windowClass = SzOrOrd::Ord(Word("class"));
    } else {
      Fail(kw, "unknown dialog statement '" + kw.text + "'");
    }
  }
  // These bits are added after the whole header is read, so the order of STYLE, CAPTION and FONT
  // does not matter: STYLE 0x80000000 with a CAPTION gives 0x80C00000.
  if (hasCaption)
    style |= kWsCaption;
  // Serialize decides by this bit whether to write the font fields.
  if (d.hasFont)
    style |= win::dialog_template::kFontStyle;
  d.style = style;
  Next();  // BEGIN
  while (!PeekEnd()) {
    if (AtEnd())
      Fail(Peek(), "unexpected end of file in dialog (missing END)");
    const Token& kw = Next();
    d.controls.push_back(Control(kw));
  }
  Next();
  // The template counts its controls in 16 bits, so this must be checked before Serialize.
  if (d.controls.size() > 0xFFFF)
    throw CompileError(pos, "too many controls");
  Add(ResourceId::Ordinal(kRtDialog), name, language, d.Serialize(), pos);
}

// Reads one control, whose keyword the caller has already consumed. CONTROL spells out class,
// style and size; the other keywords take class and default style from kControls. Trailing fields
// are optional, but each needs the one before it.
DialogControl Parser::Control(const Token& keyword)
{
  if (!keyword.IsIdent())
    Fail(keyword, "expected a control statement");
  DialogControl c;
  const std::string k = Keyword(keyword);
  // A control's text is a string or an ordinal; ICON and CONTROL also take a bare identifier,
  // which for other keywords would end as an undefined symbol.
  auto controlText = [&]() {
    const Token& t = Peek();
    if (t.kind == Token::Kind::String)
      return SzOrOrd::Str(Text("the control text"));
    if (t.kind == Token::Kind::Identifier && (k == "ICON" || k == "CONTROL")) {
      // An icon or bitmap named by a string name.
      Next();
      // Built through ResourceId::String, as Name builds a resource's own name, so that the two
      // are formed alike.
      return SzOrOrd::Str(ResourceId::String(Ascii(t.text)).name);
    }
    return SzOrOrd::Ord(Word("control text ordinal"));
  };

  if (k == "CONTROL") {
    c.title = controlText();
    ExpectComma("the control id");
    c.id = Number().value;
    ExpectComma("the window class");
    const Token& cls = Next();
    std::u16string className;
    if (cls.kind == Token::Kind::String)
      className = cls.wide;
    else if (cls.IsIdent())
      className = Ascii(cls.text);
    else
      Fail(cls, "expected a window class name");
    // The name is kept as a string unless the loop below knows it: "button" in any case becomes
    // ordinal 0x80.
    c.windowClass = SzOrOrd::Str(className);
    for (const ClassName& known : kClassNames)
      if (Upper(EncodeUtf8(className)) == known.name)
        c.windowClass = SzOrOrd::Ord(known.ordinal);
    ExpectComma("the style");
    // NOT reaches the defaults too: NOT 0x10000000 leaves 0x40000000, a control that starts
    // hidden.
    c.style = Number().Apply(kWsChild | kWsVisible);
    ExpectComma("x");
    c.x = Coordinate("x");
    ExpectComma("y");
    c.y = Coordinate("y");
    ExpectComma("width");
    c.cx = Coordinate("width");
    ExpectComma("height");
    c.cy = Coordinate("height");
    if (SkipComma()) {
      c.exStyle = Number().Apply(0);
      if (SkipComma())
        c.helpId = Number().value;
    }
    return c;
  }

  const ControlKind* kind = nullptr;
  for (const ControlKind& known : kControls)
    if (k == known.keyword)
      kind = &known;
  if (!kind)
    Fail(keyword, "unknown control statement '" + keyword.text + "'");
  c.windowClass = SzOrOrd::Ord(kind->windowClass);
  // Without a text the statement begins with the id, so there is no comma to expect before it.
  if (kind->hasText) {
    c.title = controlText();
    ExpectComma("the control id");
  }
  c.id = Number().value;
  ExpectComma("x");
  c.x = Coordinate("x");
  ExpectComma("y");
  c.y = Coordinate("y");
  uint32_t style = kind->style | kWsChild | kWsVisible;
  c.style = style;
  bool more = true;
  // For ICON a comma after y promises both width and height; a style cannot follow y directly.
  // Without that comma the statement is over.
  if (kind->sizeOptional) {
    more = SkipComma();
    if (more) {
      c.cx = Coordinate("width");
      ExpectComma("height");
      c.cy = Coordinate("height");
      more = true;
    }
  } else {
    ExpectComma("width");
    c.cx = Coordinate("width");
    ExpectComma("height");
    c.cy = Coordinate("height");
  }
  if (more && SkipComma()) {
    // The script's style is combined with the keyword's defaults: PUSHBUTTON starts from
    // 0x50010000, and NOT 0x00010000 leaves 0x50000000.
    c.style = Number().Apply(style);
    if (SkipComma()) {
      c.exStyle = Number().Apply(0);
      if (SkipComma())
        c.helpId = Number().value;
    }
  }
  return c;
}

void Parser::MenuStatement(const ResourceId& name, bool extended, const SourcePos& pos)
{
  SkipMemoryFlags();
  uint16_t language = language_;
  while (CommonOption(language)) {}
  MenuTemplate m;
  ExpectBegin("after MENU");
  // MenuItems also consumes the closing END, so none is expected here.
  m.items = MenuItems(extended);
  Add(ResourceId::Ordinal(kRtMenu), name, language, m.Serialize(), pos);
}

// Items up to and including the END of their level.
std::vector<MenuItem> Parser::MenuItems(bool extended)
{
  std::vector<MenuItem> items;
  while (!PeekEnd()) {
    if (AtEnd())
      Fail(Peek(), "unexpected end of file in menu (missing END)");
    const Token& kw = Next();
    MenuItem item;
    const std::string k = Keyword(kw);
    // Must come before the text is read, as a separator has none; it takes no id or options
    // either.
    if (k == "MENUITEM" && PeekKeyword("SEPARATOR")) {
      Next();
      item.type = kMftSeparator;
      items.push_back(std::move(item));
      continue;
    }
    bool popup = k == "POPUP";
    if (!popup && k != "MENUITEM")
      Fail(kw, "expected MENUITEM or POPUP");
    item.isPopup = popup;
    item.text = Text(popup ? "POPUP" : "MENUITEM");
    if (extended) {
      // "text" [, [id] [, [type] [, [state] [, helpid]]]]: any may be empty.
      uint32_t* fields[] = {&item.id, &item.type, &item.state, &item.helpId};
      // Only a popup has the fourth field, the help id.
      size_t count = popup ? 4 : 3;
      for (size_t f = 0; f < count && SkipComma(); ++f) {
        // An empty field keeps its zero. In MENUITEM "x", , 0x20 the first comma is followed by
        // another, so the id is skipped and 0x20 goes to the type.
        if (Peek().IsPunct(",") || PeekBegin() || PeekEnd() || PeekKeyword("MENUITEM") || PeekKeyword("POPUP"))
          continue;
        *fields[f] = Number().value;
      }
    } else {
      if (!popup) {
        ExpectComma("the item id");
        item.id = Number().value;
      }
      // Options, separated by commas or blanks.
      for (;;) {
        // After a comma an option must follow; without one, a word that is no option simply begins
        // the next item.
        bool comma = SkipComma();
        const MenuOption* option = nullptr;
        for (const MenuOption& o : kMenuOptions)
          if (Keyword(Peek()) == o.keyword)
            option = &o;
        if (!option) {
          if (comma)
            Fail(Peek(), "unknown menu option '" + Peek().text + "'");
          break;
        }
        Next();
        // Options add up: CHECKED and GRAYED together give the state 0x0008 | 0x0003 = 0x000B.
        item.type |= option->type;
        item.state |= option->state;
      }
    }
    if (popup) {
      const Token& at = Peek();
      ExpectBegin("after POPUP");
      item.children = MenuItems(extended);
      // The end of a level is marked on its last item, so a popup without children would have
      // nowhere to carry the mark.
      if (item.children.empty())
        Fail(at, "empty POPUP");
    }
    items.push_back(std::move(item));
  }
  Next();
  return items;
}

void Parser::VersionStatement(const ResourceId& name, const SourcePos& pos)
{
  SkipMemoryFlags();
  uint16_t language = language_;
  VersionInfo v;
  // Packs up to four parts into two words, the earlier part in the high half: 1,2,3,4 gives ms
  // 0x00010002 and ls 0x00030004. Parts left out are 0, so 5 alone gives 0x00050000 and 0.
  auto versionPair = [&](uint32_t& ms, uint32_t& ls) {
    uint16_t parts[4] = {0, 0, 0, 0};
    parts[0] = Word("version part");
    for (int i = 1; i < 4 && SkipComma(); ++i)
      parts[i] = Word("version part");
    ms = (static_cast<uint32_t>(parts[0]) << 16) | parts[1];
    ls = (static_cast<uint32_t>(parts[2]) << 16) | parts[3];
  };
  while (!PeekBegin()) {
    if (AtEnd())
      Fail(Peek(), "unexpected end of file in VERSIONINFO");
    if (CommonOption(language))
      continue;
    const Token& kw = Next();
    const std::string k = Keyword(kw);
    if (k == "FILEVERSION")
      versionPair(v.fileVersionMS, v.fileVersionLS);
    else if (k == "PRODUCTVERSION")
      versionPair(v.productVersionMS, v.productVersionLS);
    else if (k == "FILEFLAGSMASK")
      v.fileFlagsMask = Number().Apply(0);
    else if (k == "FILEFLAGS")
      v.fileFlags = Number().Apply(0);
    else if (k == "FILEOS")
      v.fileOS = Number().Apply(0);
    else if (k == "FILETYPE")
      v.fileType = Number().Apply(0);
    else if (k == "FILESUBTYPE")
      v.fileSubtype = Number().Apply(0);
    else
      Fail(kw, "unknown VERSIONINFO statement '" + kw.text + "'");
  }
  Next();
  while (!PeekEnd()) {
    if (AtEnd())
      Fail(Peek(), "unexpected end of file in VERSIONINFO (missing END)");
    v.children.push_back(VersionEntry());
  }
  Next();
  Add(ResourceId::Ordinal(kRtVersion), name, language, v.Serialize(pos), pos);
}

// Reads one BLOCK or VALUE. A BLOCK calls this again for each entry up to its own END, so the
// nodes nest as the script does.
VersionNode Parser::VersionEntry()
{
  const Token& kw = Next();
  VersionNode n;
  if (Keyword(kw) == "BLOCK") {
    n.isBlock = true;
    n.key = Text("BLOCK");
    ExpectBegin("after BLOCK");
    while (!PeekEnd()) {
      if (AtEnd())
        Fail(Peek(), "unexpected end of file in BLOCK (missing END)");
      n.children.push_back(VersionEntry());
    }
    Next();
    return n;
  }
  if (Keyword(kw) != "VALUE")
    Fail(kw, "expected BLOCK or VALUE");
  n.key = Text("VALUE");
  bool sawText = false;
  bool sawNumber = false;
  ByteWriter words;
  // Strings are joined with nothing between them, even across commas: "a", "b" gives ab. Numbers
  // are packed one after another, so 0x409, 1200 gives the bytes 09 04 B0 04.
  while (SkipComma()) {
    if (Peek().kind == Token::Kind::String) {
      n.text += Text("VALUE");
      sawText = true;
    } else {
      ExprValue e = Number();
      if (e.isLong)
        words.U32(e.value);
      else
        words.U16(static_cast<uint16_t>(e.value));
      sawNumber = true;
    }
  }
  // A node is either text or binary, so a mixture has no form to be stored in.
  if (sawText && sawNumber)
    Fail(kw, "VALUE mixes text and numbers");
  // The terminator is stored once whether or not the script wrote "\0".
  while (!n.text.empty() && n.text.back() == 0)
    n.text.pop_back();
  // A VALUE with no data at all counts as empty text.
  n.isText = !sawNumber;
  n.binary = words.Take();
  return n;
}

// Tries the candidates in order and returns the bytes of the first that is a regular file. If that
// one cannot be read, it is an error; later candidates are not tried.
std::vector<uint8_t> Parser::ReadDataFile(const Token& fileName)
{
  // Names use either slash; relative ones are found beside the script that
  // names them, then on the include path.
  std::string name = EncodeUtf8(fileName.wide);
  for (char& c : name)
    if (c == '\\')
      c = '/';
  std::vector<fs::path> candidates;
  fs::path p(name);
  if (p.is_absolute()) {
    candidates.push_back(p);
  } else {
    // The position is that of the file name's own token, so a name inside an included script is
    // looked up beside that script. A token without a file has only the include path.
    if (fileName.pos.file)
      candidates.push_back(fs::path(*fileName.pos.file).parent_path() / p);
    for (const fs::path& dir : includeDirs_)
      candidates.push_back(dir / p);
  }
  for (const fs::path& c : candidates) {
    std::error_code ec;
    // This overload reports trouble through ec instead of throwing, so a missing directory just
    // moves on to the next candidate.
    if (!fs::is_regular_file(c, ec))
      continue;
    std::ifstream in(c, std::ios::binary);
    if (!in)
      Fail(fileName, "cannot read '" + name + "'");
    // The extra parentheses are needed: without them the line would declare a function, not a
    // vector.
    std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad())
      Fail(fileName, "cannot read '" + name + "'");
    // Records only the file that was used, not the paths that were tried.
    dataFiles_.push_back(c);
    return data;
  }
  Fail(fileName, "cannot open '" + name + "'");
}

void Parser::FileStatement(const ResourceId& name, uint16_t type, const SourcePos& pos)
{
  SkipMemoryFlags();
  uint16_t language = language_;
  while (CommonOption(language)) {}
  if (Peek().kind != Token::Kind::String)
    Fail(Peek(), "expected a file name in quotes");
  const Token& file = Next();
  Add(ResourceId::Ordinal(type), name, language, ReadDataFile(file), pos);
}

void Parser::RcDataStatement(const ResourceId& name, const SourcePos& pos)
{
  SkipMemoryFlags();
  uint16_t language = language_;
  while (CommonOption(language)) {}
  // A string before BEGIN names a file to read, while strings inside the block are data
  // themselves.
  if (Peek().kind == Token::Kind::String) {
    const Token& file = Next();
    Add(ResourceId::Ordinal(kRtRcData), name, language, ReadDataFile(file), pos);
    return;
  }
  ExpectBegin("or a file name after RCDATA");
  ByteWriter w;
  while (!PeekEnd()) {
    if (AtEnd())
      Fail(Peek(), "unexpected end of file in RCDATA (missing END)");
    const Token& t = Peek();
    if (t.kind == Token::Kind::String) {
      // Raw data: no terminator is added.
      Next();
      // Wide strings give two bytes per unit; narrow ones give the bytes as the script wrote them,
      // not the decoded text.
      if (t.isWide)
        for (char16_t c : t.wide)
          w.U16(c);
      else
        w.Bytes(t.bytes);
    } else {
      ExprValue e = Number();
      // The L suffix chooses the width: 1, 2L, "ab" is stored as 01 00, 02 00 00 00, 61 62, with
      // no padding between.
      if (e.isLong)
        w.U32(e.value);
      else
        w.U16(static_cast<uint16_t>(e.value));
    }
    // Commas between items may be left out.
    SkipComma();
  }
  Next();
  Add(ResourceId::Ordinal(kRtRcData), name, language, w.Take(), pos);
}

}  // namespace rcc
