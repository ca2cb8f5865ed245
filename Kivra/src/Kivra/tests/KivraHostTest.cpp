// kivra-host end to end, as a user of the file manager meets the extension:
// registered, each feature found through the registry once the
// configurator's key for it is written, "no handler" while it is not. The
// outputs and the pictures are kept in artifacts/kivra-host/.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>

#include "KivraServerFixture.h"
#include "common/sor/ZrvSorData.h"
#include "common/sor/sorpropertiesaccessor.h"

using namespace Quendor::Windows;

namespace {

// Drives kivra-host as a child process and judges it by its exit code, its printed text and the
// files it leaves. The test process and the child meet in one temporary root and one registry
// hive: the test writes handler keys there, and the next Host run has to find them. Registration
// therefore comes first, then a run that must find no handler, then the key, then the same feature
// again. Edits made through the property sheet are checked by reading the trace file directly, so
// the host's own output is not the only evidence.
const std::u16string kClsid = u"{8309DE88-AA90-496D-A213-7E6967F50AAA}";

class KivraHostTest : public KivraServerTest {
protected:
  // exitCode is -1 when the pipe could not be opened or the process did not end by a normal exit.
  // output holds stdout and stderr mixed, because the command line joins them.
  struct Run {
    int exitCode;
    std::string output;
  };
  // Runs kivra-host on this test's machine and keeps its output as
  // artifacts/kivra-host/<name>.txt.
  Run Host(const std::string& name, const std::string& arguments)
  {
    // The WIN_* assignments stand before the program, so they apply to that one command and leave
    // the test's own environment alone. Paths are put in single quotes to keep the shell from
    // touching spaces and backslashes, which means a path with a single quote in it would break
    // the command. arguments goes in as given, so each caller quotes its own Windows paths.
    const std::string command = "WIN_MACHINE=desktop WIN_ROOT='" + machine_.Root().string() + "' WIN_REGISTRY='" +
                                (machine_.Root() / "registry.hive").string() + "' '" + std::string(KIVRA_HOST_PATH) +
                                "' " + arguments + " 2>&1";
    Run run{-1, ""};
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
      return run;
    char buffer[4096];
    size_t n;
    // Reading goes on to the end of the pipe before pclose waits for the child; a child with much
    // to print would otherwise block on a full pipe. The byte count is passed to append, so zero
    // bytes in the output are kept.
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
      run.output.append(buffer, n);
    // pclose gives a wait status and not the exit code itself, so the code has to be unpacked. It
    // is meaningful only when WIFEXITED holds.
    const int status = pclose(pipe);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // Later steps write pictures and a script straight into this folder, so they rely on an
    // earlier Host call having created it. The text file is overwritten each time: two runs under
    // the same name would keep only the second output.
    std::filesystem::create_directories(KIVRA_ARTIFACTS);
    std::ofstream(std::filesystem::path(KIVRA_ARTIFACTS) / (name + ".txt")) << "$ kivra-host " << arguments << "\n"
                                                                            << run.output;
    return run;
  }
};

// One machine goes through the whole life of the registration, and the steps build on each other.
// Each feature has its own key, so a key written for one must not switch on the next: icons are
// still off after the infotip works, and columns after the icons.
TEST_F(KivraHostTest, FeaturesAppearAsTheirHandlerKeysAreWrittenAndGoWithTheServer)
{
  InteropTrace("demo_ab.sor", "link-a.sor");
  InteropTrace("example1-noyes-ofl280.sor", "link-b.sor");
  // The name ends in .sor but the content cannot be parsed. The infotip and icon runs use it for
  // their answers on an unreadable trace, and it counts as a file in the columns run.
  WriteFile("broken.sor", "this is no trace");
  WriteFile("notes.txt", "kept beside the traces");
#ifdef KIVRA_TEST_HAVE_SORGEN
  const std::string generated = (machine_.Root() / "C" / "traces" / "sorgen-1310.sor").string();
  ASSERT_EQ(std::system(("'" + std::string(SORGEN_PATH) + "' --date 1765950000 '" + std::string(SORGEN_LINK) + "' '" +
                         generated + "'")
                            .c_str()),
            0);
  // The columns run below counts the files in this folder, so a .truth file left beside the trace
  // would make the total one too high. remove does not complain when there is none.
  std::filesystem::remove(machine_.Root() / "C" / "traces" / "sorgen-1310.truth");
  const int traceFiles = 3;
#else
  const int traceFiles = 2;
#endif

  // The child registers the class in the hive that both processes use. The test's own key writes
  // below need no further step to reach later runs.
  Run reg = Host("register", "register --module '" + std::string(KIVRA64_PATH) + "'");
  EXPECT_EQ(reg.exitCode, 0) << reg.output;
  EXPECT_NE(reg.output.find(": done"), std::string::npos) << reg.output;

  // The class is registered by now, so this failure can come only from the missing handler key.
  // The same command is repeated after the key is written, and once more after unregistering.
  Run off = Host("props-switched-off", "props 'C:\\traces\\link-a.sor'");
  EXPECT_EQ(off.exitCode, 1);
  EXPECT_NE(off.output.find("no handler for property"), std::string::npos) << off.output;

  // The configurator's switches, written as it writes them.
  const std::u16string propertyHandlers =
      u"Software\\Microsoft\\Windows\\CurrentVersion\\PropertySystem\\PropertyHandlers\\.sor";
  // The branch is created before the value is set in it, the order kept for the handler keys
  // below. The value is the CLSID, which leads the host from the file extension to the class.
  createBranch(HKEY_LOCAL_MACHINE, propertyHandlers);
  setStringValue(HKEY_LOCAL_MACHINE, propertyHandlers, u"", kClsid);
  Run props = Host("props", "props 'C:\\traces\\link-a.sor'");
#ifdef KIVRA_TEST_HAVE_SORGEN
  Run generatedProps = Host("props-sorgen", "props 'C:\\traces\\sorgen-1310.sor'");
  EXPECT_EQ(generatedProps.exitCode, 0) << generatedProps.output;
  EXPECT_NE(generatedProps.output.find("sorgen"), std::string::npos) << generatedProps.output;
#endif
  EXPECT_EQ(props.exitCode, 0) << props.output;
  // Property ids run from 2 to 42, which gives 42 - 2 + 1 = 41. PropertyTexts below walks the same
  // range, so a new property changes both places.
  EXPECT_NE(props.output.find("41 properties"), std::string::npos) << props.output;
  EXPECT_NE(props.output.find("Quendor.Kivra.SupplierName"), std::string::npos);
  EXPECT_NE(props.output.find("Hewlett Packard"), std::string::npos);

  // The infotip handler on the type's ProgID, the icon handler on the
  // user's own choice.
  createBranch(HKEY_CLASSES_ROOT, u".sor");
  // The extension only names a ProgID, and the handler key is put under that ProgID. The infotip
  // is thus found by way of the association and not directly under .sor.
  setStringValue(HKEY_CLASSES_ROOT, u".sor", u"", u"Lumivex.Trace");
  createBranch(HKEY_CLASSES_ROOT, u"Lumivex.Trace\\ShellEx\\{00021500-0000-0000-C000-000000000046}");
  setStringValue(HKEY_CLASSES_ROOT, u"Lumivex.Trace\\ShellEx\\{00021500-0000-0000-C000-000000000046}", u"", kClsid);
  Run tip = Host("infotip", "infotip 'C:\\traces\\link-a.sor'");
  EXPECT_EQ(tip.exitCode, 0) << tip.output;
  EXPECT_NE(tip.output.find("Supplier name: Hewlett Packard"), std::string::npos) << tip.output;
  // An unreadable file still gets a tip, with a type line saying so, instead of an error.
  Run badTip = Host("infotip-broken", "infotip 'C:\\traces\\broken.sor'");
  EXPECT_NE(badTip.output.find("Type: Probably Incorrect SOR File"), std::string::npos) << badTip.output;

  Run noIcon = Host("icon-switched-off", "icon 'C:\\traces\\link-a.sor'");
  EXPECT_NE(noIcon.output.find("no handler for icon"), std::string::npos) << noIcon.output;
  const std::u16string choice = u"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\FileExts\\.sor\\UserChoice";
  // The .sor key still names the first ProgID, which has no IconHandler. An icon found after this
  // must have come through the Progid value of the user's choice.
  createBranch(HKEY_CURRENT_USER, choice);
  setStringValue(HKEY_CURRENT_USER, choice, u"Progid", u"Chosen.Trace");
  createBranch(HKEY_CLASSES_ROOT, u"Chosen.Trace\\ShellEx\\IconHandler");
  setStringValue(HKEY_CLASSES_ROOT, u"Chosen.Trace\\ShellEx\\IconHandler", u"", kClsid);
  const std::string good = (std::filesystem::path(KIVRA_ARTIFACTS) / "icon-readable.png").string();
  const std::string bad = (std::filesystem::path(KIVRA_ARTIFACTS) / "icon-unreadable.png").string();
  // The -o path is a path of the machine running the test, while the trace is named by its Windows
  // path. A readable trace answers with index 1 and a broken one with index 0, so the two runs
  // together show that the content decides and not the extension.
  Run icon = Host("icon", "icon 'C:\\traces\\link-a.sor' -o '" + good + "'");
  EXPECT_EQ(icon.exitCode, 0) << icon.output;
  EXPECT_NE(icon.output.find("index 1 (resource 201)"), std::string::npos) << icon.output;
  EXPECT_TRUE(std::filesystem::exists(good));
  Run badIcon = Host("icon-broken", "icon 'C:\\traces\\broken.sor' -o '" + bad + "'");
  EXPECT_NE(badIcon.output.find("index 0 (resource 200)"), std::string::npos) << badIcon.output;

  Run noColumns = Host("columns-switched-off", "columns 'C:\\traces'");
  EXPECT_NE(noColumns.output.find("no handler for columns"), std::string::npos) << noColumns.output;
  // Here the CLSID is the name of the subkey and the value is only a description. The handlers
  // above do it the other way round, with the CLSID as the value.
  createBranch(HKEY_CLASSES_ROOT, u"Folder\\Shellex\\ColumnHandlers\\" + kClsid);
  setStringValue(HKEY_CLASSES_ROOT, u"Folder\\Shellex\\ColumnHandlers\\" + kClsid, u"", u"Kivra Shell Extension");
  createBranch(HKEY_CLASSES_ROOT, u"CLSID\\" + kClsid + u"\\Settings");
  const uint8_t shown[] = {2, 0, 0, 0, 13, 0, 0, 0, 14, 0, 0, 0, 20, 0, 0, 0, 23, 0, 0, 0, 35, 0, 0, 0, 36, 0, 0, 0};
  // The host must answer with 7 columns for this list, so a change to the bytes needs a matching
  // change in the summary text below.
  setValue(HKEY_CLASSES_ROOT, u"CLSID\\" + kClsid + u"\\Settings", u"ShownColumns", REG_BINARY, shown, sizeof shown);
  Run columns = Host("columns", "columns 'C:\\traces'");
  EXPECT_EQ(columns.exitCode, 0) << columns.output;
  // The two added to traceFiles are broken.sor and notes.txt, since the listing covers the whole
  // folder. With the generated trace the text is "7 columns, 5 files", without it "7 columns, 4
  // files".
  const std::string summary = "7 columns, " + std::to_string(traceFiles + 2) + " files";
  EXPECT_NE(columns.output.find(summary), std::string::npos) << columns.output;
  EXPECT_NE(columns.output.find("SOR: Distance range, km"), std::string::npos);
  EXPECT_NE(columns.output.find("Noyes"), std::string::npos);

  Run unreg = Host("unregister", "unregister --module '" + std::string(KIVRA64_PATH) + "'");
  EXPECT_EQ(unreg.exitCode, 0) << unreg.output;
  // The handler key written earlier is still found, so the run gets as far as creating the object
  // and fails there. That is why the message differs from the first run, although both exit with
  // 1.
  Run gone = Host("props-unregistered", "props 'C:\\traces\\link-a.sor'");
  EXPECT_EQ(gone.exitCode, 1);
  EXPECT_NE(gone.output.find("0x80040154"), std::string::npos) << gone.output;  // class not registered
}

#ifdef KIVRA_TEST_HAVE_SORGEN
// Every property's text of a file.
std::map<int, std::string> PropertyTexts(const std::u16string& path)
{
  // A new object reads the file again on each call, so the texts show what is on disk at that
  // moment, including what another process has just written.
  Quendor::Sor::ZrvSorData trace;
  trace.read(path);
  std::map<int, std::string> texts;
  // Keeping all 41 texts by id lets a plain map comparison catch a change in any of them, not only
  // in the field under test.
  for (int prop = 2; prop <= 42; ++prop)
    texts[prop] = Quendor::Sor::getPropertyText(prop, trace);
  return texts;
}

// The picture handlers are checked one by one from a table, then the property sheet three ways:
// cancelled, applied by options, and operated through its window. The edits add up in
// generated.sor, and the map `before` is moved along with them as the expected state.
TEST_F(KivraHostTest, PicturesAndPagesOfAGeneratedTrace)
{
  const std::filesystem::path traces = machine_.Root() / "C" / "traces";
  ASSERT_EQ(std::system(("'" + std::string(SORGEN_PATH) + "' --date 1765950000 '" + std::string(SORGEN_LINK) + "' '" +
                         (traces / "generated.sor").string() + "'")
                            .c_str()),
            0);
  std::filesystem::remove(traces / "generated.truth");
  WriteFile("broken.sor", "this is no trace");
  const std::string art = KIVRA_ARTIFACTS;
  ASSERT_EQ(Host("register-pictures", "register --module '" + std::string(KIVRA64_PATH) + "'").exitCode, 0);

  Run off = Host("thumbnail-switched-off", "thumbnail 'C:\\traces\\generated.sor'");
  EXPECT_EQ(off.exitCode, 1);
  EXPECT_NE(off.output.find("no handler for thumbnail"), std::string::npos) << off.output;
  // These are the shell's documented ids for thumbnail providers, image extractors and preview
  // handlers. This machine has no ProgID for .sor, so the keys go directly under the extension.
  for (const char16_t* handler : {u"{E357FCCD-A995-4576-B01F-234630154E96}", u"{BB2E617C-0920-11d1-9A0B-00C04FC2D6C1}",
                                  u"{8895b1c6-b41f-4c1c-a562-0d564250836f}"}) {
    createBranch(HKEY_CLASSES_ROOT, std::u16string(u".sor\\ShellEx\\") + handler);
    setStringValue(HKEY_CLASSES_ROOT, std::u16string(u".sor\\ShellEx\\") + handler, u"", kClsid);
  }
  // A property sheet handler is named by its subkey, so no value is written.
  createBranch(HKEY_CLASSES_ROOT, u".sor\\ShellEx\\PropertySheetHandlers\\" + kClsid);

  // name serves for both the kept text and the picture, so it must differ between rows. answer is
  // only a part of the expected output.
  struct Picture {
    const char* name;
    std::string arguments;
    const char* answer;
  };
  // The rows with broken.sor expect exit code 0 and a picture of the requested kind too: an
  // unreadable trace is drawn as such and is not a failure.
  const Picture pictures[] = {
      {"thumbnail-96", "thumbnail 'C:\\traces\\generated.sor' --size 96", "96 x 96, alpha type 0"},
      {"thumbnail-256", "thumbnail 'C:\\traces\\generated.sor' --size 256", "256 x 256"},
      {"thumbnail-unreadable", "thumbnail 'C:\\traces\\broken.sor' --size 256", "256 x 256"},
      {"image-120x90", "extract-image 'C:\\traces\\generated.sor' --size 120x90", "120 x 90"},
      {"preview", "preview 'C:\\traces\\generated.sor' --size 400x520", "400 x 520, shown"},
      {"preview-unreadable", "preview 'C:\\traces\\broken.sor' --size 400x520", "shown"},
  };
  for (const Picture& p : pictures) {
    SCOPED_TRACE(p.name);
    const std::string png = art + "/" + p.name + ".png";
    // The artifacts folder outlives a run. Without this, a picture from an earlier run would
    // satisfy the exists check below.
    std::filesystem::remove(png);
    Run run = Host(p.name, p.arguments + " -o '" + png + "'");
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find(p.answer), std::string::npos) << run.output;
    EXPECT_TRUE(std::filesystem::exists(png));
  }
  EXPECT_NE(Host("image-priority", "extract-image 'C:\\traces\\generated.sor'").output.find("priority 0x10000000"),
            std::string::npos);

  // The Properties window: every page photographed, then a scripted edit
  // of the cable ID that changes that field and no other.
  const std::u16string generated = win::ToWindowsPath(traces / "generated.sor");
  // This has to be taken before the first property sheet run, as it is the reference for the
  // cancelled run and for both edits.
  auto before = PropertyTexts(generated);
  Run pages = Host("propsheet", "propsheet 'C:\\traces\\generated.sor' -o '" + art + "/propsheet.png'");
  EXPECT_EQ(pages.exitCode, 0) << pages.output;
  EXPECT_NE(pages.output.find("4 pages for 1 files"), std::string::npos) << pages.output;
  for (int page = 1; page <= 4; ++page)
    EXPECT_TRUE(std::filesystem::exists(art + "/propsheet-" + std::to_string(page) + ".png")) << page;
  EXPECT_EQ(PropertyTexts(generated), before);  // Cancel writes nothing
  // 202 is the control id of the cable ID field, the same one the window script clicks further
  // down.
  Run edit = Host("propsheet-apply", "propsheet 'C:\\traces\\generated.sor' --set 202=CABLE-42 --apply");
  EXPECT_EQ(edit.exitCode, 0) << edit.output;
  EXPECT_NE(edit.output.find("apply: done"), std::string::npos) << edit.output;
  // In the property numbering the cable ID is 3. Changing just that entry makes the comparison
  // demand the new text there and the old text in the other 40.
  before[3] = "CABLE-42";
  EXPECT_EQ(PropertyTexts(generated), before);

  // The same trace analysed: its key events are listed on the events page.
  ASSERT_EQ(std::system(("'" + std::string(SORANALYSE_PATH) + "' '" + (traces / "generated.sor").string() + "' '" +
                         (traces / "analysed.sor").string() + "' > /dev/null")
                            .c_str()),
            0);
  // The analysis wrote its result to a file of its own, so generated.sor still matches `before`
  // for the last edit. The page number is added to the given name, and the events page is the
  // fourth.
  Run events = Host("propsheet-events", "propsheet 'C:\\traces\\analysed.sor' -o '" + art + "/propsheet-events.png'");
  EXPECT_EQ(events.exitCode, 0) << events.output;
  EXPECT_TRUE(std::filesystem::exists(art + "/propsheet-events-4.png"));
  const size_t list = events.output.find("288 list of ");
  ASSERT_NE(list, std::string::npos) << events.output;
  // The expected text is exactly 20 characters long, with the line end included, so a longer count
  // such as 14 rows cannot match. The rows below are searched from this position on, which keeps
  // text of earlier pages from matching.
  EXPECT_EQ(events.output.substr(list, 20), "288 list of 4 rows\n ") << events.output;
  // The front and the connector are reflective, the splice is not, the end
  // is coded as an end (its loss is the threshold, its reflectance saturated).
  for (const char* row : {"| 0 | R | 0.0000 | -49.922 |  | ", "| 1 | S | 0.6002 |  | 0.079 | 0.331",
                          "| 2 | R | 1.3000 | -47.917 | 0.349 | 0.330", "| 3 | R | 2.0000 | >-40.258 | >"})
    EXPECT_NE(events.output.find(row, list), std::string::npos) << row << "\n" << events.output;

  // A person at the window, through winrun: the field typed over, Apply, OK.
  const std::string script = art + "/propsheet-edit.winrun";
  // Home and then shift+end select the whole old text, so typing replaces it. The expect line
  // checks the field before Apply is clicked. The stream is a temporary that closes at the end of
  // this statement, so the script is complete on disk before winrun opens it.
  std::ofstream(script) << "wait window caption~\"Properties\" timeout=20s\n"
                           "click control=202\n"
                           "key home\n"
                           "key shift+end\n"
                           "type \"CABLE-9\"\n"
                           "expect text control=202 equals=\"CABLE-9\"\n"
                           "click text=\"Apply\"\n"
                           "shot window caption~\"Properties\" propsheet-typed.png\n"
                           "click text=\"OK\"\n"
                           "wait exit code=0\n";
  // winrun takes the root, machine and hive as options where Host passes them as environment
  // variables. They name the same places, so the handler keys written above hold here too. The
  // output is redirected by hand because this run does not go through Host.
  const std::string command = "'" + std::string(WINRUN_PATH) + "' --root '" + machine_.Root().string() +
                              "' --machine desktop --registry '" + (machine_.Root() / "registry.hive").string() +
                              "' --out '" + art + "' --script '" + script + "' '" + std::string(KIVRA_HOST_PATH) +
                              "' propsheet 'C:\\traces\\generated.sor' > '" + art + "/propsheet-edit.txt' 2>&1";
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  EXPECT_TRUE(std::filesystem::exists(art + "/propsheet-typed.png"));
  // The field held CABLE-42 from the scripted edit. The shorter CABLE-9 also shows that nothing of
  // the old text is left behind it.
  before[3] = "CABLE-9";
  EXPECT_EQ(PropertyTexts(generated), before);
}
#endif

}  // namespace
