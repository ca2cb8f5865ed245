/*
 * Checks the upload frame from its file name helpers up to whole uploads against a loopback HTTPS
 * server. Plain tests cover how a name splits into title and extension and how a trace becomes an
 * upload entry. The fixture then puts the frame on a form, routes requests to a fake data or
 * authentication service and answers the credentials prompt itself. Workers hand their results to
 * the main thread, so a test starts an action and pumps until the view shows the outcome. Tests
 * that need the ready view call SetTraces, then Activate, then wait for Loaded before using the
 * controls.
 */
#include <gtest/gtest.h>

#include <minizip/unzip.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "CloudTestWorld.h"
#include "DomFixture.h"
#include "Opentraces/TRef.h"
#include "Sd_singlefileupload.h"
#include "Sd_uploadframe.h"
#include "Vcl_util/LumivexGlobals.h"
#include "Vcl_util/TStringResource.h"
#include "net/FakeAuthenticationService.h"
#include "net/FakeDataService.h"
#include "net/TestHttpsServer.h"
#include "sor/MemorySorFileBackend.h"
#include "sor/SorBytes.h"
#include "sor/TSorData.h"
#include "sor/TSorFile.h"
#include "standin/MessageBoxScript.h"
#include "vcl/DateTime.h"
#include "vcl/TApplication.h"
#include "vcl/TForm.h"
#include "vcl/TThread.h"
#include "win/user/Screen.h"

using namespace net::testing;
using vcl::UnicodeString;

namespace {

// One file name with its expected split. The extension is in the known table's spelling, not the
// name's own, and is empty when the ending is unknown.
struct NameCase {
  const char16_t* name;
  const char16_t* extension;
  const char16_t* stem;
  const char16_t* retitled;  // ReplaceTitle(name, u"T")
};

// Matching ignores case and the longest known ending wins, so report.sor.pdf yields .sor.pdf and
// not .pdf. Only one ending is removed: x.sor.old.sor keeps x.sor.old. With an unknown ending the
// whole name counts as the title, so retitling notes.txt to T loses the .txt as well.
TEST(UploadFrameNames, KnownExtensionStemAndTitle)
{
  const NameCase cases[] = {
      {u"trace.sor", u".sor", u"trace", u"T.sor"},
      {u"TRACE.SOR", u".sor", u"TRACE", u"T.sor"},
      {u"report.sor.pdf", u".sor.pdf", u"report", u"T.sor.pdf"},
      {u"report.PDF", u".pdf", u"report", u"T.pdf"},
      {u"x.sor.old.sor", u".sor", u"x.sor.old", u"T.sor"},
      {u"notes.txt", u"", u"notes.txt", u"T"},
      {u"", u"", u"", u"T"},
      {u".sor", u".sor", u"", u"T.sor"},
  };
  for (const NameCase& c : cases) {
    SCOPED_TRACE(vcl::UnicodeString(c.name).ToUtf8());
    EXPECT_EQ(GetKnownExtension(c.name).u16(), c.extension);
    EXPECT_EQ(StripKnownExtension(c.name).u16(), c.stem);
    EXPECT_EQ(ReplaceTitle(c.name, u"T").u16(), c.retitled);
  }
}

// The pdf and name fields matter only when made is true; the loop skips them for names that give
// no entry.
struct EntryCase {
  const char* fileName;
  bool made;
  bool pdf;
  const char* name;
};

TEST(UploadFrameEntries, KindAndNameByExactExtension)
{
  const EntryCase cases[] = {
      {"trace.sor", true, false, "trace"},
      {"report.sor.pdf", true, true, "report"},
      {"report.pdf", true, true, "report"},
      {"x.sor.old.sor", true, false, "x.sor.old"},
      // Exact case here: the screen rewrites TRACE.SOR to TRACE.sor first.
      {"TRACE.SOR", false, false, ""},
      {"notes.txt", false, false, ""},
      {"", false, false, ""},
      // A system code page name arrives as UTF-8.
      {"\xD2\xF0\xE0\xF1\xF1\xE0.sor", true, false, "\xD0\xA2\xD1\x80\xD0\xB0\xD1\x81\xD1\x81\xD0\xB0"},
  };
  // Fresh entries of both kinds serve as the reference. The kind of a made entry is recognised by
  // its templates matching one of these.
  TFileUploader::TSorFileEntry sorTemplates;
  TFileUploader::TPdfFileEntry pdfTemplates;
  for (const EntryCase& c : cases) {
    SCOPED_TRACE(c.fileName);
    TRwTraceData trace;
    trace.FileName = c.fileName;
    auto entry = MakeUploadEntry(trace, u"\u041A\u043E\u043B");
    ASSERT_EQ(entry != nullptr, c.made);
    if (!c.made)
      continue;
    // The two entry types are siblings, so both branches are cast to the common base to give the
    // conditional a single type.
    const TFileUploader::TEntry& templates =
        c.pdf ? static_cast<TFileUploader::TEntry&>(pdfTemplates) : static_cast<TFileUploader::TEntry&>(sorTemplates);
    EXPECT_EQ(entry->EntryTemplate, templates.EntryTemplate);
    EXPECT_EQ(entry->EntityUrlFormat, templates.EntityUrlFormat);
    EXPECT_EQ(entry->UriTemplate, templates.UriTemplate);
    EXPECT_EQ(entry->Name, c.name);
    // The collection name goes in as UTF-16 and must come out as UTF-8, two bytes for each of its
    // three Cyrillic letters.
    EXPECT_EQ(entry->CollectionName, "\xD0\x9A\xD0\xBE\xD0\xBB");
    EXPECT_TRUE(entry->Data.empty());  // no trace: the client reads FileName
  }
}

TEST(UploadFrameEntries, TraceEntryCarriesTheTraceReportEntryTheReportPath)
{
  TSorData trace;
  std::vector<uint8_t> bytes = WriteSorBytes(trace);
  ASSERT_FALSE(bytes.empty());
  TSorData back;
  TSorFile in("m");
  // Reading the bytes back with status 0 shows that they form a readable trace, so the comparison
  // with the entry's data below is against valid content.
  in.LoadBuffer(static_cast<int32_t>(bytes.size()), bytes.data());
  back.Read(in);
  EXPECT_EQ(in.GetStatus(), 0);

  // The path is carried over unchanged even though the entry already holds the trace's bytes.
  TRwTraceData sor{&trace, "a.sor", "/kept/as/is"};
  auto sorEntry = MakeUploadEntry(sor, u"");
  ASSERT_NE(sorEntry, nullptr);
  EXPECT_EQ(sorEntry->Data, bytes);
  EXPECT_EQ(sorEntry->FileName, "/kept/as/is");
  EXPECT_EQ(sorEntry->CollectionName, "");

  // Never the trace under a report's name: the report file is read instead.
  for (const char* name : {"a.sor.pdf", "a.pdf"}) {
    SCOPED_TRACE(name);
    TRwTraceData pdf{&trace, name, "/reports/a.pdf"};
    auto entry = MakeUploadEntry(pdf, u"");
    ASSERT_NE(entry, nullptr);
    EXPECT_TRUE(entry->Data.empty());
    EXPECT_EQ(entry->FileName, "/reports/a.pdf");
  }
}

// A trace the memory writer fails on part way is no upload entry, not the
// part of it that was written.
TEST(UploadFrameEntries, ATraceThatCannotBeWrittenWholeIsNoEntry)
{
  TSorData trace;
  const size_t whole = WriteSorBytes(trace).size();
  // With more than one byte in the whole trace, the limit of one byte less is still above zero.
  // The writer then fails part way and not at its first byte.
  ASSERT_GT(whole, 1u);
  TRwTraceData sor{&trace, "a.sor", "/kept/as/is"};
  {
    // The limit ends with this scope. The same call afterwards succeeds with the full size, which
    // ties the null result to the limit and not to the trace or its name.
    MemorySorFileBackend::ScopedWriteLimit tight(whole - 1);
    EXPECT_EQ(MakeUploadEntry(sor, u""), nullptr);
  }
  auto entry = MakeUploadEntry(sor, u"");
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->Data.size(), whole);
}

const char kUser[] = "ada@example.invalid";
const char kPassword[] = "fixture-pass-1";

// The only member of a zip archive.
std::string OnlyMember(const std::string& archive, const std::filesystem::path& scratch)
{
  // The temporary stream is closed at the end of this statement, so the archive is completely on
  // disk before it is opened below. Opening it this way also truncates what an earlier call left
  // in the scratch file.
  std::ofstream(scratch, std::ios::binary) << archive;
  unzFile zip = unzOpen(scratch.string().c_str());
  if (!zip)
    return "<bad archive>";
  unz_file_info info{};
  // Set to the failure marker in advance, so a step that fails anywhere in the chain below returns
  // it without a branch of its own.
  std::string data = "<bad archive>";
  if (unzGoToFirstFile(zip) == UNZ_OK &&
      unzGetCurrentFileInfo(zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) == UNZ_OK &&
      unzOpenCurrentFile(zip) == UNZ_OK) {
    data.resize(info.uncompressed_size);
    // The read returns the number of bytes delivered, or a negative error code. Anything but the
    // full uncompressed size counts as a bad archive.
    if (unzReadCurrentFile(zip, data.data(), static_cast<unsigned>(data.size())) != static_cast<int>(data.size()))
      data = "<bad archive>";
    unzCloseCurrentFile(zip);
  }
  unzClose(zip);
  return data;
}

// The frame on a form of its own, against the fake services on the
// loopback; the login dialog is replaced by a counted answer.
class UploadFrameTest : public ::testing::Test {
protected:
  // The server takes its certificate and key files from world_, which must therefore be
  // constructed before it. The handler is installed once the user exists, and sends a request to
  // the authentication fake unless the data fake claims it.
  UploadFrameTest()
      : server_(world_.Certificates().CertificateFile(ServerCertificate::Good),
                world_.Certificates().KeyFile(ServerCertificate::Good))
  {
    auth_.AddUser(kUser, kPassword);
    server_.SetHandler(
        [this](const HttpRequest& r) { return FakeDataService::Serves(r) ? data_.Handle(r) : auth_.Handle(r); });
  }
  void SetUp() override
  {
    win::user::SetCrossProcessWindows(false);
    win::user::MessageBoxScript::Reset();
    RegisterDomServer();
    saved_ = vcl::Application;
    app_ = std::make_unique<vcl::TApplication>(nullptr);
    vcl::Application = app_.get();
    app_->Initialize();
    for (const TBuiltinStrings& table : BuiltinStringTables)
      strings_.AddArray(table.Pairs, table.Count);
    StringResource = &strings_;
    host_ = std::make_unique<vcl::TForm>(nullptr);
    host_->SetBounds(0, 0, 600, 420);
  }
  void TearDown() override
  {
    // The frame goes before the form because the form is its owner and parent. A form destroyed
    // first would free its owned components and leave frame_ holding a dead pointer. The string
    // table and the application stay in place until both are gone.
    frame_.reset();
    host_.reset();
    StringResource = nullptr;
    app_.reset();
    vcl::Application = saved_;
    win::user::MessageBoxScript::Reset();
  }

  // Builds the frame hidden, with its captions loaded. A negative port means the fixture's own
  // server; a test passes another one to get a connection that fails. The reference is valid until
  // the next call or TearDown.
  TUploadFrame& MakeFrame(int port = -1)
  {
    frame_ = std::make_unique<TUploadFrame>(host_.get(), port < 0 ? server_.Port() : port, "localhost");
    frame_->SetParent(host_.get());
    frame_->SetVisible(false);
    frame_->LoadCaptions();
    // Stands in for the login dialog and uses its results: 1 is OK and 2 is Cancel. The count goes
    // up before the answer is chosen, so cancelled prompts are counted too. On Cancel the outputs
    // stay untouched, as they do with the dialog itself.
    frame_->Uploader.Provider.OnCredentialsNeeded = [this](std::string& user, std::string& password, bool& remember) {
      ++prompts_;
      if (!answerPrompt_)
        return 2;
      user = kUser;
      password = kPassword;
      remember = false;
      return 1;
    };
    return *frame_;
  }

  // Serves the workers' hand-overs until the condition holds.
  static bool PumpUntil(const std::function<bool()>& done, int timeoutMs = 20000)
  {
    // The condition is tested before the clock and before any pumping, so one that already holds
    // returns at once. Each round serves the calls queued by workers, waiting up to 10 ms for one,
    // and then the window messages. It must run on the main thread, since that is where those
    // calls are served.
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
      if (std::chrono::steady_clock::now() > end)
        return false;
      vcl::CheckSynchronize(10);
      vcl::Application->ProcessMessages();
    }
    return true;
  }
  // A click as a person's: the control checks itself and tells its form.
  static void Press(vcl::TWinControl* control) { SendMessageW(control->Handle(), BM_CLICK, 0, 0); }
  // True for the ready view and also for the warning, so a failed load ends the wait at once and
  // not after the timeout. Tests that need success check the controls afterwards.
  bool Loaded() { return frame_->btnUpload->Visible() || frame_->imgWarning->Visible(); }
  // Pos counts from 1 and gives 0 when the text is absent. The caption is read and not the label's
  // visibility, because the label can be hidden behind an error when the upload ends.
  bool Uploaded() { return frame_->lblProgressMsg->Caption().Pos(u"uploaded successfully") > 0; }

  // Every entry points at the same trace_ and has no path, so the entries differ only in their
  // names.
  TRwTraceDataList Traces(std::initializer_list<const char*> names)
  {
    TRwTraceDataList list;
    for (const char* name : names)
      list.push_back(TRwTraceData{&trace_, name, ""});
    return list;
  }

  // The order of these members matters. world_ supplies the certificate files to server_, and
  // auth_ answers the session check that data_ makes. As server_ comes after both services, it is
  // destroyed before them, while the objects its handler calls still exist.
  CloudTestWorld world_;
  FakeAuthenticationService auth_;
  FakeDataService data_{[this](const std::string& cookie) { return auth_.HasSession(cookie); }};
  TestHttpsServer server_;
  TStringResource strings_;
  vcl::TApplication* saved_ = nullptr;
  std::unique_ptr<vcl::TApplication> app_;
  std::unique_ptr<vcl::TForm> host_;
  std::unique_ptr<TUploadFrame> frame_;
  TSorData trace_;
  int prompts_ = 0;
  // When false, the credentials prompt reports Cancel.
  bool answerPrompt_ = true;
};

TEST_F(UploadFrameTest, OneTraceHidesTheNavigationAndShowsTitleAndExtension)
{
  TUploadFrame& frame = MakeFrame();
  frame.SetTraces(Traces({"TRACE.SOR"}));
  EXPECT_FALSE(frame.lblFileNumber->Visible());
  EXPECT_FALSE(frame.btnPrevTrace->Visible());
  EXPECT_FALSE(frame.btnNextTrace->Visible());
  EXPECT_EQ(frame.FileTitleEdit->Text(), u"TRACE");
  EXPECT_EQ(frame.lblExt->Caption(), u".sor");
  EXPECT_EQ(frame.Traces[0].FileName, "TRACE.sor") << "showing the title writes the extension as the table does";
  frame.FileTitleEdit->SetText(u"Span \u0414");
  // Typing alone updates the trace, with no button pressed: the Cyrillic letter becomes the single
  // byte C4 of code page 1251, and the shown extension is put back behind the title.
  EXPECT_EQ(frame.Traces[0].FileName, "Span \xC4.sor") << "stored in the system code page";
  EXPECT_EQ(frame.grbCollection->Caption(), u"Upload to collection");
  EXPECT_EQ(frame.btnUpload->Caption(), u"Upload");
  EXPECT_EQ(frame.NewCollectionName->TextHint(), u"Enter name for new collection");
}

TEST_F(UploadFrameTest, ThreeTracesWrapAroundBothWays)
{
  TUploadFrame& frame = MakeFrame();
  frame.SetTraces(Traces({"a.sor", "b.sor.pdf", "c.pdf"}));
  EXPECT_TRUE(frame.lblFileNumber->Visible());
  EXPECT_TRUE(frame.btnNextTrace->Visible());
  struct Step {
    bool next;
    const char16_t* number;
    const char16_t* title;
    const char16_t* ext;
  };
  EXPECT_EQ(frame.lblFileNumber->Caption(), u"1 of 3");
  // The walk starts at the first trace. One step back goes to 3 of 3, and one step on from there
  // returns to 1 of 3, so both ends wrap. The last four steps go once round the whole list.
  const Step steps[] = {
      {false, u"3 of 3", u"c", u".pdf"}, {false, u"2 of 3", u"b", u".sor.pdf"}, {true, u"3 of 3", u"c", u".pdf"},
      {true, u"1 of 3", u"a", u".sor"},  {true, u"2 of 3", u"b", u".sor.pdf"},  {true, u"3 of 3", u"c", u".pdf"},
      {true, u"1 of 3", u"a", u".sor"},
  };
  for (const Step& step : steps) {
    (step.next ? frame.btnNextTrace : frame.btnPrevTrace)->Click();
    EXPECT_EQ(frame.lblFileNumber->Caption(), step.number);
    EXPECT_EQ(frame.FileTitleEdit->Text(), step.title);
    EXPECT_EQ(frame.lblExt->Caption(), step.ext);
  }
  // An edited title stays with its trace when the user moves on.
  frame.FileTitleEdit->SetText(u"first");
  frame.btnNextTrace->Click();
  frame.btnPrevTrace->Click();
  EXPECT_EQ(frame.FileTitleEdit->Text(), u"first");
  EXPECT_EQ(frame.Traces[0].FileName, "first.sor");
  // The second trace was shown on the way there and back, and its name must not have changed by
  // that.
  EXPECT_EQ(frame.Traces[1].FileName, "b.sor.pdf");
}

TEST_F(UploadFrameTest, ActivateLoadsTheCollectionsIntoTheReadyView)
{
  data_.AddTag("5D1C6A34-0B7E-4F21-9A3C-2E8D7F6B1A90", "Route 7");
  data_.AddTag("7F0E2B9C-1D3A-4C5B-8E6F-0A1B2C3D4E5F", "M\xC3\xBCller");
  TUploadFrame& frame = MakeFrame();
  frame.SetTraces(Traces({"a.sor"}));
  // Activate returns while the list is still being fetched. The result is taken over only when the
  // test pumps, so the checks of the loading view below do not race with the worker.
  ASSERT_TRUE(frame.Activate());
  EXPECT_EQ(prompts_, 1);
  EXPECT_TRUE(frame.Visible());
  // The loading view until the list arrives.
  EXPECT_TRUE(frame.lblProgressMsg->Visible());
  EXPECT_EQ(frame.lblProgressMsg->Caption(), u"Loading collections list...");
  EXPECT_TRUE(frame.InProgressAnimation->Visible());
  EXPECT_FALSE(frame.grbCollection->Visible());
  EXPECT_FALSE(frame.btnLogout->Visible());
  // The animation is centred in its area: 50 + 64 = 114. The label is then centred on the
  // animation: 114 + 8 = 122.
  EXPECT_EQ(frame.InProgressAnimation->Top(), 50 + (157 - 29) / 2);
  EXPECT_EQ(frame.lblProgressMsg->Top(), frame.InProgressAnimation->Top() + (29 - 13) / 2);
  EXPECT_EQ(frame.lblUserEmail->Caption(), u"You are signed in as:  <ada@example.invalid>");

  ASSERT_TRUE(PumpUntil([&] { return Loaded(); }));
  EXPECT_TRUE(frame.lblErrorMsg->Caption().IsEmpty());
  EXPECT_FALSE(frame.imgWarning->Visible());
  EXPECT_FALSE(frame.lblProgressMsg->Visible());
  EXPECT_FALSE(frame.InProgressAnimation->Visible());
  EXPECT_TRUE(frame.grbCollection->Visible());
  EXPECT_TRUE(frame.btnLogout->Visible());
  EXPECT_EQ(frame.btnLogout->Caption(), u"Log out");
  // Asserted, not just expected, because the next lines index the items and would run past a
  // shorter list.
  ASSERT_EQ(frame.cbxExistingCollections->Items()->Count(), 2);
  EXPECT_EQ(frame.cbxExistingCollections->Items()->Strings(0), u"Route 7");
  EXPECT_EQ(frame.cbxExistingCollections->Items()->Strings(1), u"M\u00FCller");
  EXPECT_EQ(frame.cbxExistingCollections->ItemIndex(), 0);
  EXPECT_TRUE(frame.rbAddToExistingCollection->Checked());
  EXPECT_TRUE(frame.rbAddToExistingCollection->Enabled());
  EXPECT_TRUE(frame.cbxExistingCollections->Enabled());
  EXPECT_FALSE(frame.NewCollectionName->Enabled());
  EXPECT_EQ(frame.NewCollectionName->Color(), vcl::clBtnFace);
  EXPECT_TRUE(frame.NewCollectionName->Text().IsEmpty());

  // Choosing a target enables its own input and disables the other one. The edit's colour goes
  // with it, from the button face while it is off to the window colour once it can be typed in.
  Press(frame.rbAddToNewCollection);
  EXPECT_TRUE(frame.NewCollectionName->Enabled());
  EXPECT_FALSE(frame.cbxExistingCollections->Enabled());
  EXPECT_EQ(frame.NewCollectionName->Color(), vcl::clWindow);
  EXPECT_TRUE(frame.NewCollectionName->Font()->Style().Contains(vcl::fsItalic)) << "empty: the hint's style";
}

TEST_F(UploadFrameTest, WithoutCollectionsANewOneIsNamedForToday)
{
  TUploadFrame& frame = MakeFrame();
  frame.SetTraces(Traces({"a.sor"}));
  ASSERT_TRUE(frame.Activate());
  ASSERT_TRUE(PumpUntil([&] { return Loaded(); }));
  // With no collections on the server the frame suggests a name: the prefix and then today's date
  // as eight digits, year first.
  EXPECT_EQ(frame.NewCollectionName->Text(), u"Desktop_" + vcl::FormatDateTime(u"yyyymmdd", vcl::Now()));
  EXPECT_TRUE(frame.rbAddToNewCollection->Checked());
  EXPECT_FALSE(frame.rbAddToExistingCollection->Checked());
  // There is nothing to add to, so this choice is disabled and the new collection is the only one
  // left.
  EXPECT_FALSE(frame.rbAddToExistingCollection->Enabled());
  EXPECT_TRUE(frame.NewCollectionName->Enabled());
}

TEST_F(UploadFrameTest, ATakenOrEmptyNameIsRefusedAndNothingGoesUp)
{
  data_.AddTag("5D1C6A34-0B7E-4F21-9A3C-2E8D7F6B1A90", "Route 7");
  TUploadFrame& frame = MakeFrame();
  frame.SetTraces(Traces({"a.sor"}));
  ASSERT_TRUE(frame.Activate());
  ASSERT_TRUE(PumpUntil([&] { return Loaded(); }));
  Press(frame.rbAddToNewCollection);
  struct Case {
    const char16_t* name;
    const char16_t* text;
  };
  // The comparison with existing names ignores case, so ROUTE 7 collides with Route 7, and the
  // message quotes the name as typed. An empty name is answered with the same words as the edit's
  // hint.
  const Case cases[] = {
      {u"ROUTE 7", u"Collection \"ROUTE 7\" already exists"},
      {u"", u"Enter name for new collection"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(UnicodeString(c.name).ToUtf8());
    win::user::MessageBoxScript::Reset();
    // The answer has to be queued before the click, because the box is raised and answered inside
    // Click. The reset before it leaves just this case's box in the record.
    win::user::MessageBoxScript::QueueAnswer(IDOK);
    frame.NewCollectionName->SetText(c.name);
    frame.btnUpload->Click();
    auto asked = win::user::MessageBoxScript::Asked();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].caption, u"Log in to Lumivex Cloud");
    EXPECT_EQ(asked[0].text, c.text);
    EXPECT_TRUE(asked[0].type & MB_ICONWARNING);
    EXPECT_TRUE(frame.btnUpload->Visible()) << "the ready view stays";
    EXPECT_FALSE(frame.InProgressAnimation->Visible());
  }
  // Seen from the service, no file arrived and the one tag is still the one this test added, so
  // neither refused click created a collection.
  EXPECT_TRUE(data_.Files().empty());
  EXPECT_EQ(data_.Tags().size(), 1u);
}

TEST_F(UploadFrameTest, ThreeTracesOneWithoutKnownExtension)
{
  TUploadFrame& frame = MakeFrame();
  frame.SetTraces(Traces({"first.sor", "notes.txt", "third.sor"}));
  ASSERT_TRUE(frame.Activate());
  ASSERT_TRUE(PumpUntil([&] { return Loaded(); }));
  frame.NewCollectionName->SetText(u"Survey");
  std::vector<std::string> progress;
  // The frame's own handler is kept and called first, since it writes the caption that is
  // recorded. Recording before that call would pick up the previous text.
  auto started = frame.Uploader.OnFileUploadStarted;
  frame.Uploader.OnFileUploadStarted = [&](vcl::TObject* sender, int index, const UnicodeString& text) {
    started(sender, index, text);
    progress.push_back(frame.lblProgressMsg->Caption().ToUtf8());
  };
  frame.btnUpload->Click();
  EXPECT_FALSE(frame.grbCollection->Visible());
  EXPECT_TRUE(frame.InProgressAnimation->Visible());
  ASSERT_TRUE(PumpUntil([&] { return Uploaded(); }));

  // The number is the position in the list, not a count of files sent. Skipping notes.txt
  // therefore makes the text go from 1 of 3 straight to 3 of 3.
  EXPECT_EQ(progress,
            (std::vector<std::string>{"Uploading file 1 of 3: first.sor", "Uploading file 3 of 3: third.sor"}));
  // The final text counts the list; the failure of the second stays shown.
  EXPECT_EQ(frame.lblProgressMsg->Caption(), u"3 file(s) uploaded successfully.");
  EXPECT_FALSE(frame.lblProgressMsg->Visible());
  EXPECT_TRUE(frame.lblErrorMsg->Visible());
  EXPECT_EQ(frame.lblErrorMsg->Caption().Pos(u"File uploading error\n"), 1);
  // A reason follows the headline.
  EXPECT_GT(frame.lblErrorMsg->Caption().Trim().Length(), UnicodeString(u"File uploading error").Length())
      << frame.lblErrorMsg->Caption().ToUtf8();
  EXPECT_FALSE(frame.InProgressAnimation->Visible());

  // The session is closed after the upload by a request of its own. The success text may be there
  // before the service has seen that request, so it is waited for separately.
  ASSERT_TRUE(PumpUntil([&] { return auth_.Logouts() == 1; }));
  ASSERT_EQ(data_.Tags().size(), 1u) << "made once for both files";
  EXPECT_EQ(data_.Tags()[0].Name, "Survey");
  auto files = data_.Files();
  ASSERT_EQ(files.size(), 2u);
  // The fake keeps bodies as strings, so the expected trace bytes are converted once for the
  // comparison with both files.
  std::string bytes;
  for (uint8_t b : WriteSorBytes(trace_))
    bytes.push_back(static_cast<char>(b));
  for (const auto& file : files) {
    SCOPED_TRACE(file.Name);
    EXPECT_EQ(file.TagIds.size(), 1u);
    // Each body is a zip archive, so the trace is compared after unpacking. The scratch file is
    // reused, as each call overwrites it.
    EXPECT_EQ(OnlyMember(file.Body, world_.Root() / "member.zip"), bytes);
  }
}

TEST_F(UploadFrameTest, SigningOutHidesTheControlsAndSigningInLoadsAgain)
{
  data_.AddTag("5D1C6A34-0B7E-4F21-9A3C-2E8D7F6B1A90", "Route 7");
  TUploadFrame& frame = MakeFrame();
  frame.SetTraces(Traces({"a.sor"}));
  ASSERT_TRUE(frame.Activate());
  ASSERT_TRUE(PumpUntil([&] { return Loaded(); }));
  // The same button signs out and in; its caption shows which of the two comes next.
  frame.btnLogout->Click();
  for (vcl::TControl* c : std::initializer_list<vcl::TControl*>{
           frame.lblProgressMsg, frame.grbCollection, frame.lblFileTitle, frame.imgWarning, frame.lblErrorMsg,
           frame.FileTitleEdit, frame.lblExt, frame.btnUpload, frame.lblFileNumber, frame.InProgressAnimation})
    EXPECT_FALSE(c->Visible()) << c->ClassName().ToUtf8();
  EXPECT_TRUE(frame.btnLogout->Visible());
  EXPECT_EQ(frame.btnLogout->Caption(), u"Log in");
  EXPECT_EQ(frame.lblUserEmail->Caption(), u"Please Log in with your Lumivex Cloud account.");

  // A cancelled prompt keeps the signed-out view and shows nothing.
  answerPrompt_ = false;
  frame.btnLogout->Click();
  // The prompt was really raised and answered with Cancel: one call came from Activate and this is
  // the second. A cancelled sign-in is no error, so no box appears.
  EXPECT_EQ(prompts_, 2);
  EXPECT_EQ(frame.btnLogout->Caption(), u"Log in");
  EXPECT_TRUE(win::user::MessageBoxScript::Asked().empty());

  // A second collection is added while signed out. After the next sign-in the count tells the
  // cases apart: 1 would be the old list, 3 the new list appended to the old one, and 2 is a
  // proper reload.
  data_.AddTag("7F0E2B9C-1D3A-4C5B-8E6F-0A1B2C3D4E5F", "Route 8");
  answerPrompt_ = true;
  frame.btnLogout->Click();
  ASSERT_TRUE(PumpUntil([&] { return Loaded(); }));
  EXPECT_EQ(prompts_, 3);
  EXPECT_EQ(frame.btnLogout->Caption(), u"Log out");
  EXPECT_EQ(frame.cbxExistingCollections->Items()->Count(), 2) << "the list answered again, not added to";
}

TEST_F(UploadFrameTest, AFailedSignInShowsTheErrorInABoxAndTheFrameStaysHidden)
{
  // Nobody listens on port 1: the sign-in with the entered credentials
  // fails in the exchange.
  TUploadFrame& frame = MakeFrame(1);
  frame.SetTraces(Traces({"a.sor"}));
  // The error box is raised inside Activate, so its answer must be waiting beforehand.
  win::user::MessageBoxScript::QueueAnswer(IDOK);
  EXPECT_FALSE(frame.Activate());
  EXPECT_FALSE(frame.Visible());
  auto asked = win::user::MessageBoxScript::Asked();
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].caption, u"Log in to Lumivex Cloud");
  EXPECT_FALSE(asked[0].text.empty());
  // The box and the frame's error label carry the same text, so the reason can still be read in
  // the label once the box is closed.
  EXPECT_EQ(UnicodeString(asked[0].text.c_str()), frame.lblErrorMsg->Caption());
  EXPECT_TRUE(asked[0].type & MB_ICONERROR);
  EXPECT_TRUE(frame.lblErrorMsg->Visible());
  EXPECT_FALSE(frame.btnUpload->Visible());
  EXPECT_EQ(frame.lblProgressMsg->Left(), 260);
  // The loading view puts this label at 122, as the test of a successful Activate works out.
  // Finding it at 297 shows that no loading layout was applied.
  EXPECT_EQ(frame.lblProgressMsg->Top(), 297);

  // Cancelled: nothing at all.
  win::user::MessageBoxScript::Reset();
  answerPrompt_ = false;
  EXPECT_FALSE(frame.Activate());
  // Activate returns false for a failure and for a cancelled prompt alike; the box is what sets
  // them apart. The record was reset above, so it covers only the second call.
  EXPECT_TRUE(win::user::MessageBoxScript::Asked().empty());
}

TEST_F(UploadFrameTest, TheFormFollowsTheFrameAndTakesItsCaptions)
{
  // Declared before the form and so destroyed after it, because the form's trace entry points into
  // this object's data.
  TRef ref(u"C:\\traces\\Span A.sor");
  TfrmSingleFileUpload form(nullptr, &ref, server_.Port(), "localhost");
  EXPECT_EQ(form.Caption(), u"Upload File to Lumivex Cloud");
  EXPECT_EQ(form.btnClose->Caption(), u"Clo&se");
  ASSERT_NE(form.UploadFrame, nullptr);
  EXPECT_FALSE(form.UploadFrame->Visible());
  ASSERT_EQ(form.Traces.size(), 1u);
  // Just the last part of the path becomes the file name, and the path field stays empty. The
  // entry relies on the trace data in memory.
  EXPECT_EQ(form.Traces[0].FileName, "Span A.sor");
  EXPECT_EQ(form.Traces[0].SorData, ref.Data.get());
  EXPECT_TRUE(form.Traces[0].FilePath.empty());
  form.UploadFrame->SetWidth(500);
  EXPECT_EQ(form.Width(), 500);
  // A second width rules out a match by chance with the width that the form started with.
  form.UploadFrame->SetWidth(620);
  EXPECT_EQ(form.Width(), 620);
}

TEST_F(UploadFrameTest, WithoutAStringTableTheDesignedCaptionsStay)
{
  // Cleared before the form is built, because the form loads its captions during construction.
  // Without a table it keeps the designed texts, which differ from the table's: Close here, Clo&se
  // in the test above.
  StringResource = nullptr;
  TRef ref(u"a.sor");
  TfrmSingleFileUpload form(nullptr, &ref, server_.Port(), "localhost");
  EXPECT_EQ(form.Caption(), u"Upload File");
  EXPECT_EQ(form.btnClose->Caption(), u"Close");
  EXPECT_EQ(form.UploadFrame->btnUpload->Caption(), u"Upload");
}

}  // namespace
