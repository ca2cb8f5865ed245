// The configurator's command line as a table: switch sequences and the
// state they leave, and the two syntax errors.
#include <gtest/gtest.h>

#include <sstream>

#include "KivraConfig/CKivraConfigCommandLineInfo.h"
#include "standin/text.h"

namespace {

// "+" enable, "-" disable, "." neither, per switch pair, then the rest.
std::string State(const CKivraConfigCommandLineInfo& c)
{
  // Enable is tested first, so a switch with both flags set would show as "+".
  auto pair = [](const CKivraConfigCommandLineInfo::Switch& s) { return s.enable ? '+' : s.disable ? '-' : '.'; };
  std::ostringstream out;
  // The eight signs stand for tooltips, icons, thumbnails, preview, property sheets, columns,
  // properties and update check. ".....-++" therefore means columns off, properties and update
  // check on.
  out << (c.nogui ? "nogui " : "") << pair(c.tooltips) << pair(c.icons) << pair(c.thumbnails) << pair(c.preview)
      << pair(c.propsheets) << pair(c.columns) << pair(c.properties) << pair(c.updatecheck) << " dll"
      << pair(c.registerdll) << " schema" << pair(c.registerschema) << (c.reregisterschema ? "re" : "");
  // The path is printed only when there is one, but the log appears whenever its flag is set, even
  // with an empty path.
  if (!c.dllPath.empty())
    out << " dll=" << win::Utf16ToUtf8(c.dllPath);
  if (c.log)
    out << " log=" << win::Utf16ToUtf8(c.logPath);
  return out.str();
}

std::vector<std::u16string> Arguments(const std::string& line)
{
  std::vector<std::u16string> args;
  std::istringstream in(line);
  std::string word;
  // Words split at blanks, so no argument in the table can contain one. An empty line gives no
  // arguments.
  while (in >> word)
    args.push_back(win::Utf8ToUtf16(word));
  return args;
}

TEST(CommandLineTest, SwitchSequences)
{
  struct Case {
    const char* line;
    const char* state;  // or the error text
  };
  // Where switches contradict each other, the later one wins. A switch standing where a path is
  // expected is an error, yet -registerdll at the very end is accepted without one.
  const Case cases[] = {
      {"", "........ dll. schema."},
      {"-nogui -enableall", "nogui ++++++++ dll. schema."},
      {"/nogui /disableall", "nogui -------- dll. schema."},
      {"-enableicons -disableicons", ".-...... dll. schema."},
      {"-disableall -enabletooltips", "+------- dll. schema."},
      {"-enablePreview -ENABLEALL -NoGui", "........ dll. schema."},  // capitals are not switches
      {"-whatever -enablepreview", "...+.... dll. schema."},
      {"-registerdll C:\\a.dll -unregisterdll C:\\b.dll", "........ dll- schema. dll=C:\\b.dll"},
      {"-registerdll", "........ dll+ schema."},  // the path stays empty
      {"-registerschema -unregisterschema", "........ dll. schema-"},
      {"-registerschema -reregisterschema", "........ dll. schema.re"},
      {"-reregisterschema -registerschema", "........ dll. schema+"},
      {"-nogui -log C:\\x.log -disablepreview", "nogui ...-.... dll. schema. log=C:\\x.log"},
      {"-enableupdatecheck -disablecolumns -enableproperties", ".....-++ dll. schema."},
      {"-registerdll -nogui", "Command line parameter missed"},
      {"-log -nogui", "Command line parameter missed"},
      {"-nogui trace.sor", "Extra command line parameter"},
      {"-log C:\\x.log extra", "Extra command line parameter"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    // A new object for each row, so no state carries over.
    CKivraConfigCommandLineInfo info;
    try {
      info.parse(Arguments(c.line));
      // A row that expects an error but parses fails here, since no state text equals an error
      // text; an unexpected error fails in the handler below in the same way.
      EXPECT_EQ(State(info), c.state);
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), c.state);
    }
  }
}

}  // namespace
