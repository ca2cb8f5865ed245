// kivra-host end to end, as a user of the file manager meets the extension:
// registered, each feature found through the registry once the
// configurator's key for it is written, "no handler" while it is not. The
// outputs and the icon picture are kept in artifacts/kivra-host/.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "KivraServerFixture.h"

using namespace Quendor::Windows;

namespace {

const std::u16string kClsid = u"{8309DE88-AA90-496D-A213-7E6967F50AAA}";

class KivraHostTest : public KivraServerTest {
protected:
  struct Run {
    int exitCode;
    std::string output;
  };
  // Runs kivra-host on this test's machine and keeps its output as
  // artifacts/kivra-host/<name>.txt.
  Run Host(const std::string& name, const std::string& arguments)
  {
    const std::string command = "WIN_MACHINE=desktop WIN_ROOT='" + machine_.Root().string() + "' WIN_REGISTRY='" +
                                (machine_.Root() / "registry.hive").string() + "' '" + std::string(KIVRA_HOST_PATH) +
                                "' " + arguments + " 2>&1";
    Run run{-1, ""};
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
      return run;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
      run.output.append(buffer, n);
    const int status = pclose(pipe);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::filesystem::create_directories(KIVRA_ARTIFACTS);
    std::ofstream(std::filesystem::path(KIVRA_ARTIFACTS) / (name + ".txt")) << "$ kivra-host " << arguments << "\n"
                                                                            << run.output;
    return run;
  }
};

TEST_F(KivraHostTest, FeaturesAppearAsTheirHandlerKeysAreWrittenAndGoWithTheServer)
{
  InteropTrace("demo_ab.sor", "link-a.sor");
  InteropTrace("example1-noyes-ofl280.sor", "link-b.sor");
  WriteFile("broken.sor", "this is no trace");
  WriteFile("notes.txt", "kept beside the traces");
#ifdef KIVRA_TEST_HAVE_SORGEN
  const std::string generated = (machine_.Root() / "C" / "traces" / "sorgen-1310.sor").string();
  ASSERT_EQ(std::system(("'" + std::string(SORGEN_PATH) + "' --date 1765950000 '" + std::string(SORGEN_LINK) + "' '" +
                         generated + "'")
                            .c_str()),
            0);
  std::filesystem::remove(machine_.Root() / "C" / "traces" / "sorgen-1310.truth");
  const int traceFiles = 3;
#else
  const int traceFiles = 2;
#endif

  Run reg = Host("register", "register --module '" + std::string(KIVRA64_PATH) + "'");
  EXPECT_EQ(reg.exitCode, 0) << reg.output;
  EXPECT_NE(reg.output.find(": done"), std::string::npos) << reg.output;

  Run off = Host("props-switched-off", "props 'C:\\traces\\link-a.sor'");
  EXPECT_EQ(off.exitCode, 1);
  EXPECT_NE(off.output.find("no handler for property"), std::string::npos) << off.output;

  // The configurator's switches, written as it writes them.
  const std::u16string propertyHandlers =
      u"Software\\Microsoft\\Windows\\CurrentVersion\\PropertySystem\\PropertyHandlers\\.sor";
  createBranch(HKEY_LOCAL_MACHINE, propertyHandlers);
  setStringValue(HKEY_LOCAL_MACHINE, propertyHandlers, u"", kClsid);
  Run props = Host("props", "props 'C:\\traces\\link-a.sor'");
#ifdef KIVRA_TEST_HAVE_SORGEN
  Run generatedProps = Host("props-sorgen", "props 'C:\\traces\\sorgen-1310.sor'");
  EXPECT_EQ(generatedProps.exitCode, 0) << generatedProps.output;
  EXPECT_NE(generatedProps.output.find("sorgen"), std::string::npos) << generatedProps.output;
#endif
  EXPECT_EQ(props.exitCode, 0) << props.output;
  EXPECT_NE(props.output.find("41 properties"), std::string::npos) << props.output;
  EXPECT_NE(props.output.find("Quendor.Kivra.SupplierName"), std::string::npos);
  EXPECT_NE(props.output.find("Hewlett Packard"), std::string::npos);

  // The infotip handler on the type's ProgID, the icon handler on the
  // user's own choice.
  createBranch(HKEY_CLASSES_ROOT, u".sor");
  setStringValue(HKEY_CLASSES_ROOT, u".sor", u"", u"Lumivex.Trace");
  createBranch(HKEY_CLASSES_ROOT, u"Lumivex.Trace\\ShellEx\\{00021500-0000-0000-C000-000000000046}");
  setStringValue(HKEY_CLASSES_ROOT, u"Lumivex.Trace\\ShellEx\\{00021500-0000-0000-C000-000000000046}", u"", kClsid);
  Run tip = Host("infotip", "infotip 'C:\\traces\\link-a.sor'");
  EXPECT_EQ(tip.exitCode, 0) << tip.output;
  EXPECT_NE(tip.output.find("Supplier name: Hewlett Packard"), std::string::npos) << tip.output;
  Run badTip = Host("infotip-broken", "infotip 'C:\\traces\\broken.sor'");
  EXPECT_NE(badTip.output.find("Type: Probably Incorrect SOR File"), std::string::npos) << badTip.output;

  Run noIcon = Host("icon-switched-off", "icon 'C:\\traces\\link-a.sor'");
  EXPECT_NE(noIcon.output.find("no handler for icon"), std::string::npos) << noIcon.output;
  const std::u16string choice = u"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\FileExts\\.sor\\UserChoice";
  createBranch(HKEY_CURRENT_USER, choice);
  setStringValue(HKEY_CURRENT_USER, choice, u"Progid", u"Chosen.Trace");
  createBranch(HKEY_CLASSES_ROOT, u"Chosen.Trace\\ShellEx\\IconHandler");
  setStringValue(HKEY_CLASSES_ROOT, u"Chosen.Trace\\ShellEx\\IconHandler", u"", kClsid);
  const std::string good = (std::filesystem::path(KIVRA_ARTIFACTS) / "icon-readable.png").string();
  const std::string bad = (std::filesystem::path(KIVRA_ARTIFACTS) / "icon-unreadable.png").string();
  Run icon = Host("icon", "icon 'C:\\traces\\link-a.sor' -o '" + good + "'");
  EXPECT_EQ(icon.exitCode, 0) << icon.output;
  EXPECT_NE(icon.output.find("index 1 (resource 201)"), std::string::npos) << icon.output;
  EXPECT_TRUE(std::filesystem::exists(good));
  Run badIcon = Host("icon-broken", "icon 'C:\\traces\\broken.sor' -o '" + bad + "'");
  EXPECT_NE(badIcon.output.find("index 0 (resource 200)"), std::string::npos) << badIcon.output;

  Run noColumns = Host("columns-switched-off", "columns 'C:\\traces'");
  EXPECT_NE(noColumns.output.find("no handler for columns"), std::string::npos) << noColumns.output;
  createBranch(HKEY_CLASSES_ROOT, u"Folder\\Shellex\\ColumnHandlers\\" + kClsid);
  setStringValue(HKEY_CLASSES_ROOT, u"Folder\\Shellex\\ColumnHandlers\\" + kClsid, u"", u"Kivra Shell Extension");
  createBranch(HKEY_CLASSES_ROOT, u"CLSID\\" + kClsid + u"\\Settings");
  const uint8_t shown[] = {2, 0, 0, 0, 13, 0, 0, 0, 14, 0, 0, 0, 20, 0, 0, 0, 23, 0, 0, 0, 35, 0, 0, 0, 36, 0, 0, 0};
  setValue(HKEY_CLASSES_ROOT, u"CLSID\\" + kClsid + u"\\Settings", u"ShownColumns", REG_BINARY, shown, sizeof shown);
  Run columns = Host("columns", "columns 'C:\\traces'");
  EXPECT_EQ(columns.exitCode, 0) << columns.output;
  const std::string summary = "7 columns, " + std::to_string(traceFiles + 2) + " files";
  EXPECT_NE(columns.output.find(summary), std::string::npos) << columns.output;
  EXPECT_NE(columns.output.find("SOR: Distance range, km"), std::string::npos);
  EXPECT_NE(columns.output.find("Noyes"), std::string::npos);

  Run unreg = Host("unregister", "unregister --module '" + std::string(KIVRA64_PATH) + "'");
  EXPECT_EQ(unreg.exitCode, 0) << unreg.output;
  Run gone = Host("props-unregistered", "props 'C:\\traces\\link-a.sor'");
  EXPECT_EQ(gone.exitCode, 1);
  EXPECT_NE(gone.output.find("0x80040154"), std::string::npos) << gone.output;  // class not registered
}

}  // namespace
