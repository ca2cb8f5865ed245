// Opening and saving traces over fixture folders of the instrument's disk:
// groups and their cross references, the list limit, free space, names,
// overwrite questions, the PDF report with the traces inside and the
// failures that must leave the traces unsaved.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>

#include <afxwin.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "CoreTestSupport.h"
#include "SyntheticTrace.h"
#include "ToolkitTestSupport.h"
#include "appcore/ApplicationMembers.h"
#include "appcore/CEMorvikReflectDoc.h"
#include "appcore/CoreResources.h"
#include "appcore/DocumentFilePrompts.h"
#include "appcore/FileResources.h"
#include "appcore/OtdrDeviceManager.h"
#include "appcore/SorFromPdfExtractor.h"
#include "appcore/TraceReportGenerator.h"
#include "devui/FileSystem.h"
#include "devui/Logging.h"
#include "devui/ReportResourceLibrary.h"
#include "devui/StringUtils.h"
#include "devui/UnicodeUtils.h"
#include "rengine/PdfFileExtractor.h"
#include "rengine/PrinterPodofoBackend.h"
#include "sor/MemorySorFileBackend.h"
#include "sor/SorBytes.h"
#include "sor/TLenUnit.h"
#include "sor/TSorFile.h"
#include "utility/TLogFile.h"
#include "win/volumespace.h"

namespace fs = std::filesystem;

namespace {

// The same 5 km link is measured each time. Wavelength and seed are parameters so that traces can
// be told apart, and a smaller range gives a smaller file.
std::unique_ptr<TSorData> FibreTrace(int wavelength, int seed, int range = 10000)
{
  const std::string link = "link name=files\nacquisition wavelength=" + std::to_string(wavelength) +
                           " pulse=100 spacing=1 range=" + std::to_string(range) +
                           " averages=1024 launch=-4 noise=0.002 bandwidth=50 seed=" + std::to_string(seed) +
                           "\nfront reflectance=-45\nfibre length=3000\nsplice loss=0.2\nfibre length=2000\n"
                           "end reflectance=-14\n";
  LinkDescription description;
  std::string error;
  EXPECT_TRUE(ParseLinkDescription(link, description, error)) << error;
  auto data = std::make_unique<TSorData>();
  FillSorData(AcquireSyntheticTrace(description), 1700000000u, 0, *data);
  return data;
}

// Error output is joined to normal output so that a failed expectation can print what the tool
// said. A non-zero exit puts a FAILED mark with the status in front instead of dropping the text.
std::string RunTool(const std::string& command)
{
  std::string output;
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr)
    return "(no pipe)";
  char buffer[512];
  while (fgets(buffer, sizeof buffer, pipe) != nullptr)
    output += buffer;
  const int status = pclose(pipe);
  return status == 0 ? output : "FAILED(" + std::to_string(status) + "): " + output;
}

// A field of pdfinfo's listing, without the padding.
std::string InfoField(const std::string& info, const std::string& field)
{
  // For "Title:   Trace report" the search for a non-space starts at offset 6, just past the
  // colon. A missing field and a field without a value both give an empty string.
  std::istringstream lines(info);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind(field + ":", 0) != 0)
      continue;
    const size_t start = line.find_first_not_of(' ', field.size() + 1);
    return start == std::string::npos ? std::string() : line.substr(start);
  }
  return std::string();
}

class Files : public CoreMachineTest {
protected:
  void SetUp() override
  {
    CoreMachineTest::SetUp();
    const fs::path root = machine_->Root();
    program_ = root / "Hard Disk" / "Software" / "reflect";
    fs::create_directories(program_ / "share" / "fonts");
    fs::create_directories(root / "Hard Disk" / "Data");
    fs::copy_file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", program_ / "share" / "fonts" / "DejaVuSans.ttf",
                  fs::copy_options::overwrite_existing);
    // The library lies on the disk as .so but is asked for by its .dll name, as the program does
    // on the instrument's disk.
    fs::copy_file(UI_LIBRARY_RU, root / "uistrings_ru.so", fs::copy_options::overwrite_existing);
    language_ = LoadLibraryW(u"\\uistrings_ru.dll");
    ASSERT_NE(language_, nullptr);
    AfxSetResourceHandle(language_);
    fs::copy_file(REPORT_LIBRARY_RU, root / "report_uistrings_ru.so", fs::copy_options::overwrite_existing);
    // Process-wide: the first test's library serves them all.
    LoadReportResourceLibrary("\\report_uistrings_ru.dll");
    log_ = std::make_unique<TLogFile>("\\Hard Disk\\Software\\reflect\\reflect.log", true, 0);
    log_->SetLevelMask(7);
    LogFile = log_.get();
    LenUnit = &lenUnit_;
    // The application keeps a pointer to this object, so it has to live until TearDown takes the
    // pointer back.
    fileSystem_.emplace(*appStore_);
    SetApplicationFileSystem(&*fileSystem_);
    generator_ = std::make_unique<TraceReportGenerator>(
        lenUnit_, u"\\Hard Disk\\Software\\reflect\\share\\fonts\\DejaVuSans.ttf");
    SetApplicationReportGenerator(generator_.get());
    DocumentFilePrompts& prompts = GetDocumentFilePrompts();
    // Answers are used up from the front, one per question, and once they run out every question
    // gets a yes. With {true, false} the first question is accepted, the second refused and a
    // third would be accepted again.
    prompts.askYesNo = [this](const CString& question) {
      questions_.push_back(question);
      const bool yes = answers_.empty() ? true : answers_.front();
      if (!answers_.empty())
        answers_.erase(answers_.begin());
      return yes;
    };
    // This prompt records its question but says yes without touching the queued answers, so a test
    // cannot refuse through it.
    prompts.askWithButtons = [this](const CString& question, const CString&, const CString&) {
      questions_.push_back(question);
      return true;
    };
    prompts.showText = [this](const CString& text) { messages_.push_back(text); };
    prompts.fileNameKeyboard = [this](const FileNameParameters& parameters, const CString& title, const CString& text,
                                      CWnd*) {
      keyboardTitle_ = title;
      keyboardFolder_ = parameters.targetDirectory;
      keyboardInitial_ = text;
      return typed_;
    };
    prompts.templateName = [this](CCEMorvikReflectDoc&, CWnd*) { return templateAnswer_; };
    // With 5 GiB free the ordinary tests stay clear of the low-space question and message.
    win::SetVolumeSpace(u"\\Hard Disk", 8ull << 30, 5ull << 30);
    typed_.accepted = true;
    typed_.text = u"x";
    catcher_.emplace();
  }
  // The prompts capture this fixture and the globals hold bare pointers into it, so they are taken
  // back before the objects behind them are destroyed. The resource handle is likewise cleared
  // before its library is freed.
  void TearDown() override
  {
    catcher_.reset();
    ResetDocumentFilePrompts();
    win::ClearVolumeSpace();
    SetApplicationReportGenerator(nullptr);
    generator_.reset();
    SetApplicationFileSystem(nullptr);
    LenUnit = nullptr;
    LogFile = nullptr;
    log_.reset();
    AfxSetResourceHandle(nullptr);
    // TearDown also runs after a SetUp that stopped early, when the library may not have been
    // loaded.
    if (language_ != nullptr)
      FreeLibrary(language_);
    CoreMachineTest::TearDown();
  }

  fs::path Host(const char16_t* windowsPath) const { return win::ToHostPath(windowsPath); }
  std::string Log() const
  {
    std::ifstream in(program_ / "reflect.log");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  // A measured, never saved trace (or a group of them) appended to the list.
  CRef& AddMeasured(int wavelength, int32_t group, const CString& name = CString(), int range = 10000)
  {
    auto ref = std::make_unique<CRef>(name);
    ref->Data = FibreTrace(wavelength, wavelength + group, range);
    // The factory works on one particular data object. Data has just been replaced, so the factory
    // is built again over the new one.
    ref->eventsViewFactory = std::make_unique<CEventsViewFactory>(*ref->Data, *appConfig_, appPassFail_);
    ref->groupId = group;
    // The reference is taken while the pointer still owns the trace. After a successful append the
    // pointer is empty and could not be used to reach it.
    CRef& added = *ref;
    EXPECT_TRUE(document_.refsList.AppendRef(ref));
    return added;
  }
  void AddGroup(std::initializer_list<int> wavelengths, int32_t group)
  {
    for (int wavelength : wavelengths)
      AddMeasured(wavelength, group);
  }
  // One trace file written straight to the disk.
  void WriteTrace(const char16_t* path, int wavelength)
  {
    // The trace goes to the disk without passing through the document, so neither the list nor the
    // remembered paths change.
    std::unique_ptr<TSorData> data = FibreTrace(wavelength, 3);
    TSorFile file("wb", path);
    data->Write(file);
    ASSERT_EQ(file.GetStatus(), 0);
  }
  CString TypedFileName(const CString& folder, int wavelength) const
  {
    CString name;
    name.Format(u"%s\\x_%d.sor", folder.GetString(), wavelength);
    return name;
  }
  static std::vector<CString> CrossReferences(const CRef& ref)
  {
    std::vector<CString> names;
    for (const TwString& entry : ref.Data->ZRVParameters->WideNames)
      names.emplace_back(entry.c_str(), entry.Length());
    return names;
  }
  static std::vector<CString> CrossReferencesOnDisk(const CString& path)
  {
    // The file is read into a fresh trace so that the names checked are the ones really written,
    // not those still in memory.
    CRef ref;
    EXPECT_TRUE(ref.LoadFromDisk(path));
    return CrossReferences(ref);
  }

  fs::path program_;
  HMODULE language_ = nullptr;
  std::unique_ptr<TLogFile> log_;
  TLenUnit lenUnit_;
  std::optional<CFileSystem> fileSystem_;
  CCEMorvikReflectDoc document_;
  std::unique_ptr<TraceReportGenerator> generator_;
  std::vector<CString> questions_;
  std::vector<bool> answers_;
  std::vector<CString> messages_;
  FileNameKeyboardResult typed_;
  CString keyboardTitle_;
  CString keyboardFolder_;
  CString keyboardInitial_;
  TemplateNameAnswer templateAnswer_;
  std::optional<ScopedFatalAssertionCatcher> catcher_;
};

const CString kData = u"\\Hard Disk\\Data";

TEST_F(Files, SupportedFilesByTheirExtensions)
{
  // The rows show that case does not matter and that a plain .pdf is refused. "a.b.sor" is refused
  // although it ends in .sor, and in the last row the .sor belongs to a folder.
  const std::pair<const char16_t*, bool> cases[] = {
      {u"\\Hard Disk\\Data\\Trace.SOR", true},
      {u"\\Hard Disk\\Data\\Trace.sor.PDF", true},
      {u"a.b.sor", false},
      {u"\\Hard Disk\\Data\\a.pdf", false},
      {u"", false},
      {u"\\Hard Disk\\x.sor\\file", false},
  };
  for (const auto& [path, supported] : cases)
    EXPECT_EQ(CCEMorvikReflectDoc::IsSupportedFile(path), supported) << WideToUtf8String(path);
  EXPECT_EQ(CCEMorvikReflectDoc::GetSupportedExtensions(), (std::vector<CString>{u"sor", u"sor.pdf"}));
}

TEST_F(Files, SavesAGroupOfThreeWithCrossReferences)
{
  AddGroup({1310, 1550, 1625}, 5001);
  ASSERT_TRUE(document_.SaveRefs(kData, u"meas"));
  EXPECT_EQ(keyboardTitle_, LoadResourceString(IDS_SAVE_FILE_NAME_TITLE));
  EXPECT_EQ(keyboardInitial_, CString(u"meas"));
  const std::array<int, 3> wavelengths = {1310, 1550, 1625};
  std::vector<CString> names;
  for (int wavelength : wavelengths)
    names.push_back(TypedFileName(kData, wavelength));
  // Each file must name the full paths of the other two in list order and leave itself out. For i
  // = 1, x_1550.sor refers to x_1310.sor and x_1625.sor.
  for (size_t i = 0; i < names.size(); ++i) {
    EXPECT_EQ(document_.refsList.GetRef(static_cast<int>(i)).fileName, names[i]);
    std::vector<CString> others = names;
    others.erase(others.begin() + static_cast<long>(i));
    EXPECT_EQ(CrossReferencesOnDisk(names[i]), others) << i;
  }
  EXPECT_TRUE(questions_.empty());
  // The files are written in list order, so the remembered path is that of the 1625 trace.
  EXPECT_EQ(appConfig_->GetLastSavedPath(), names[2]);

  // Saving again asks for every file; a no at the second keeps the first
  // written and ends the save.
  answers_ = {true, false};
  EXPECT_FALSE(document_.SaveRefs(kData, u"meas"));
  ASSERT_EQ(questions_.size(), 2u);
  EXPECT_EQ(questions_[0], FormatString(LoadResourceString(IDS_SAVE_REPLACE_FILE), names[0].GetString()));
}

TEST_F(Files, NumberedNamesFollowTheHighestInTheFolder)
{
  // The highest number in the folder is 03, so the typed name "x" becomes 04_x with the wavelength
  // added.
  WriteTrace(u"\\Hard Disk\\Data\\03_x_1550.sor", 1550);
  AddMeasured(1550, 5001);
  typed_.autoNumbering = true;
  ASSERT_TRUE(document_.SaveRefs(kData, u"meas"));
  EXPECT_EQ(document_.refsList.GetRef(0).fileName, CString(u"\\Hard Disk\\Data\\04_x_1550.sor"));
  EXPECT_TRUE(fs::exists(Host(u"\\Hard Disk\\Data\\04_x_1550.sor")));
}

TEST_F(Files, SingleTraceOverAnExistingFileAsksOnceWithTheFullPath)
{
  AddMeasured(1550, 5001);
  // The file holds a 1310 trace under a 1550 name. The wavelength read at the end therefore tells
  // whether it was really overwritten.
  WriteTrace(u"\\Hard Disk\\Data\\x_1550.sor", 1310);
  answers_ = {false};
  EXPECT_FALSE(document_.SaveRefs(kData, u""));
  ASSERT_EQ(questions_.size(), 1u);
  EXPECT_NE(std::u16string(questions_[0].GetString()).find(u"\\Hard Disk\\Data\\x_1550.sor"), std::u16string::npos);
  EXPECT_TRUE(document_.refsList.GetRef(0).fileName.IsEmpty()) << "a refused save names nothing";
  // The only queued answer was used by the refused save, so this one gets the default yes.
  ASSERT_TRUE(document_.SaveRefs(kData, u""));
  CRef reread;
  ASSERT_TRUE(reread.LoadFromDisk(u"\\Hard Disk\\Data\\x_1550.sor"));
  EXPECT_EQ(reread.GetWavelength(), 1550);
}

TEST_F(Files, FreeSpaceDecidesBeforeAnythingIsAsked)
{
  struct Case {
    uint64_t freeBytes;
    bool asked;
    bool message;
    bool saved;  // with every question answered yes
  };
  // There are two limits: 409600 bytes (400 KiB) and 1024000 bytes (1000 KiB). Below the first the
  // save is refused with a message, from there up to the second the user is asked, and from the
  // second on it proceeds silently. The rows stand on either side of each limit.
  const Case cases[] = {
      {409599, false, true, false}, {409600, true, false, true},   {500 * 1024, true, false, true},
      {1023999, true, false, true}, {1024000, false, false, true}, {(5ull << 30) + 7, false, false, true},
  };
  AddMeasured(1550, 5001);
  for (const Case& row : cases) {
    win::SetVolumeSpace(u"\\Hard Disk", 8ull << 30, row.freeBytes);
    questions_.clear();
    messages_.clear();
    // The file from the previous row has to go, or the question about replacing it would be
    // counted as the one about free space.
    fs::remove(Host(u"\\Hard Disk\\Data\\x_1550.sor"));
    EXPECT_EQ(document_.SaveRefs(kData, u""), row.saved) << row.freeBytes;
    EXPECT_EQ(!questions_.empty(), row.asked) << row.freeBytes;
    EXPECT_EQ(!messages_.empty(), row.message) << row.freeBytes;
    if (!questions_.empty()) {
      EXPECT_EQ(questions_[0], LoadResourceString(IDS_MEMORY_FULL));
    }
  }
  // A missing folder: the removable disk's message.
  messages_.clear();
  EXPECT_FALSE(document_.SaveRefs(u"\\Removable Disk", u""));
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(messages_[0], LoadResourceString(35171));
  // No visible trace: nothing at all.
  document_.refsList.HideRef(0);
  messages_.clear();
  // The save still reports false, but there is nothing to tell the user about.
  EXPECT_FALSE(document_.SaveRefs(kData, u""));
  EXPECT_TRUE(messages_.empty());
}

TEST_F(Files, TemplateNamingFillsTheFibreNumberAndTheFolderPart)
{
  // Fibre number in the file name, the cable as a folder part.
  appConfig_->SetTemplateNameEnabled(true);
  // In the part properties the second value decides the use: 1 puts the part in the file name, 2
  // makes it a folder and 0 leaves it out. That is why "route" must not reach the trace's comment.
  appConfig_->SetTemplatePartText(tpCableID, u"c7");
  appConfig_->SetTemplatePartProperties(tpCableID, TemplatePartProperties{0, 2});
  appConfig_->SetTemplatePartProperties(tpFiberID, TemplatePartProperties{1, 1});
  appConfig_->SetFiberCounter(6);
  appConfig_->SetTemplatePartText(tpDescription, u"route");
  appConfig_->SetTemplatePartProperties(tpDescription, TemplatePartProperties{2, 0});
  AddGroup({1310, 1550}, 5001);
  // The first value accepts the template dialog, the second asks to type the name by hand.
  templateAnswer_ = {true, false};
  ASSERT_TRUE(document_.SaveRefs(kData, u""));
  // One number serves the whole group: both files carry 006 and the counter moves by one, not by
  // two.
  EXPECT_EQ(appConfig_->GetFiberCounter(), 7);
  const CRef& first = document_.refsList.GetRef(0);
  const CRef& second = document_.refsList.GetRef(1);
  EXPECT_EQ(first.fileName, CString(u"\\Hard Disk\\Data\\c7\\006_1310.sor"));
  EXPECT_EQ(second.fileName, CString(u"\\Hard Disk\\Data\\c7\\006_1550.sor"));
  // The counter was raised with the name: FID keeps the number used, and
  // the texts go to every trace of the group; a part not used stays out.
  for (const CRef* ref : {&first, &second}) {
    EXPECT_STREQ(ref->Data->GeneralParameters->FID.c_str(), "6");
    EXPECT_STREQ(ref->Data->GeneralParameters->CID.c_str(), "c7");
    EXPECT_STRNE(ref->Data->GeneralParameters->CMT.c_str(), "route");
  }
  // A folder that already ends with the folder part is used as it is.
  ASSERT_TRUE(document_.SaveRefs(u"\\Hard Disk\\Data\\c7", u""));
  EXPECT_EQ(first.fileName, CString(u"\\Hard Disk\\Data\\c7\\007_1310.sor"));
  EXPECT_FALSE(fs::exists(Host(u"\\Hard Disk\\Data\\c7\\c7")));

  // Typing by hand starts from the template's name and raises the counter
  // after the keyboard; cancelling the template dialog saves nothing.
  templateAnswer_ = {true, true};
  ASSERT_TRUE(document_.SaveRefs(kData, u"ignored"));
  // The saves so far used 6, 7 and 8, so 9 comes next. The typed save counts too, while the
  // cancelled one below leaves the counter alone.
  EXPECT_EQ(appConfig_->GetFiberCounter(), 9);
  EXPECT_NE(keyboardInitial_, CString(u"ignored"));
  templateAnswer_ = {false, false};
  EXPECT_FALSE(document_.SaveRefs(kData, u""));
  EXPECT_EQ(appConfig_->GetFiberCounter(), 9);
}

TEST_F(Files, AFailedWriteIsToldAndTheTraceKeepsItsName)
{
  AddGroup({1310, 1550}, 5001);
  // A folder in the place of the second file: it cannot be written.
  fs::create_directories(Host(u"\\Hard Disk\\Data\\x_1550.sor"));
  // The 1310 trace is written before the failure and keeps its new name. A failed group save does
  // not undo the members already on the disk.
  EXPECT_FALSE(document_.SaveRefs(kData, u""));
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_NE(std::u16string(messages_[0].GetString()).find(u"x_1550.sor"), std::u16string::npos);
  EXPECT_EQ(document_.refsList.GetRef(0).fileName, TypedFileName(kData, 1310));
  EXPECT_TRUE(document_.refsList.GetRef(1).fileName.IsEmpty()) << "the unwritten trace is still unsaved";
  EXPECT_NE(Log().find("Can't write trace file"), std::string::npos);
}

// Writes past limit bytes of a file fail while it lives, as on a full disk.
class FileSizeLimit {
public:
  // Going past RLIMIT_FSIZE raises SIGXFSZ, which by default ends the process. With the signal
  // ignored the write returns an error instead, so it is ignored before the limit is lowered.
  explicit FileSizeLimit(rlim_t limit)
  {
    ::getrlimit(RLIMIT_FSIZE, &old_);
    rlimit small = old_;
    // Only the soft limit is lowered. The hard one stays, so the destructor can raise the soft
    // limit again without special rights.
    small.rlim_cur = limit;
    previous_ = ::signal(SIGXFSZ, SIG_IGN);
    ::setrlimit(RLIMIT_FSIZE, &small);
  }
  ~FileSizeLimit()
  {
    ::setrlimit(RLIMIT_FSIZE, &old_);
    ::signal(SIGXFSZ, previous_);
  }
  // A copy would put the old limit and signal handler back a second time, possibly while the first
  // object is still needed.
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
  rlimit old_{};
  void (*previous_)(int) = nullptr;
};

// A short trace waits whole in the file's buffer and fails only when the
// file is closed, as on a disk that fills at the last moment: that is told
// as any failed write, no file is left and the trace stays unsaved.
TEST_F(Files, AWriteThatFailsAtItsCloseIsTold)
{
  // A range of 300 instead of 10000 keeps the whole trace under 4096 bytes, which the next check
  // makes sure of. A longer trace would fail earlier, during the writing itself.
  CRef& ref = AddMeasured(1550, 5002, CString(), 300);
  ASSERT_LT(WriteSorBytes(*ref.Data).size(), 4096u);
  // The settings already hold the path, so that the save writes the trace alone.
  GetAppConfiguration().SetLastSavedPath(TypedFileName(kData, 1550));
  bool saved = true;
  try {
    // The limit applies to the whole process, so it covers just the save and ends with the try
    // block, before any check reads files or prints.
    FileSizeLimit limit(256);
    saved = document_.SaveRefs(kData, u"");
  } catch (const FatalAssertionFailure& failure) {
    FAIL() << failure.expression;
  }
  EXPECT_FALSE(saved);
  EXPECT_FALSE(fs::exists(Host(TypedFileName(kData, 1550).GetString())));
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(messages_[0],
            FormatString(LoadResourceString(IDS_SAVE_WRITE_ERROR), TypedFileName(kData, 1550).GetString()));
  EXPECT_TRUE(ref.fileName.IsEmpty()) << "the unwritten trace is still unsaved";
}

TEST_F(Files, OpensAGroupFoundByNameAfterAMove)
{
  AddGroup({1310, 1550, 1625}, 5001);
  ASSERT_TRUE(document_.SaveRefs(kData, u""));
  fs::create_directories(Host(u"\\Hard Disk\\Moved"));
  // The stored cross references still name the Data folder, where nothing is left. The members can
  // only be found by their file names beside the opened file.
  for (const char* name : {"x_1310.sor", "x_1550.sor", "x_1625.sor"})
    fs::rename(Host(u"\\Hard Disk\\Data") / name, Host(u"\\Hard Disk\\Moved") / name);
  while (document_.refsList.GetRefCount() > 0)
    document_.refsList.DeleteRef(0);

  // The preview sees the rest of the group beside the file.
  bool more = false;
  // The preview belongs to the caller and is not added to the document, so the list stays empty.
  std::unique_ptr<CRef> preview = document_.LoadPreviewRef(u"\\Hard Disk\\Moved\\x_1550.sor", more);
  ASSERT_TRUE(preview);
  EXPECT_TRUE(more);
  EXPECT_EQ(document_.refsList.GetRefCount(), 0);

  ASSERT_TRUE(document_.OpenFile(u"\\Hard Disk\\Moved\\x_1550.sor"));
  ASSERT_EQ(questions_.size(), 1u) << "one group question for the whole group";
  EXPECT_EQ(questions_[0], LoadResourceString(IDS_OPEN_WHOLE_GROUP));
  ASSERT_EQ(document_.refsList.GetRefCount(), 3);
  // The chosen file comes first, then the rest in the order of its cross references: 1550, 1310,
  // 1625.
  EXPECT_EQ(document_.refsList.GetRef(0).GetWavelength(), 1550);
  EXPECT_EQ(document_.refsList.GetRef(1).fileName, CString(u"\\Hard Disk\\Moved\\x_1310.sor"));
  const int32_t group = document_.refsList.GetRef(0).groupId;
  EXPECT_GT(group, 10000);
  for (int i = 1; i < 3; ++i)
    EXPECT_EQ(document_.refsList.GetRef(i).groupId, group);
  EXPECT_EQ(appConfig_->GetLastOpenedPath(), CString(u"\\Hard Disk\\Moved\\x_1550.sor"));
  EXPECT_TRUE(document_.redrawAll);

  // A no to the group question opens the one file.
  answers_ = {false};
  questions_.clear();
  ASSERT_TRUE(document_.OpenFile(u"\\Hard Disk\\Moved\\x_1310.sor"));
  // The same file is already in the list from the group. Opening it again adds a second trace
  // instead of being refused.
  EXPECT_EQ(document_.refsList.GetRefCount(), 4);
  EXPECT_EQ(questions_.size(), 1u);
}

TEST_F(Files, StoredGroupPathsAreTakenLiterallyAndOnlyTraceFiles)
{
  // The entries name a wildcard, a path out of the folder by '/', and a
  // file that is no trace file: none of them is opened.
  WriteTrace(u"\\Hard Disk\\Data\\a_1310.sor", 1310);
  WriteTrace(u"\\Hard Disk\\Data\\b_1550.sor", 1550);
  std::ofstream(Host(u"\\Hard Disk\\Data\\notes.txt")) << "not a trace";
  AddMeasured(1625, 5001);
  TSorBlockZRVParameters& maker = *document_.refsList.GetRef(0).Data->ZRVParameters;
  maker.SetTextCount(3);
  // Taken as patterns, the first and third entries would match a_1310.sor and b_1550.sor. The
  // second would lead to notes.txt beside the opened file if '/' counted as a separator.
  maker.WideNames[0] = TwString(u"\\Hard Disk\\Data\\*.sor");
  maker.WideNames[1] = TwString(u"\\Elsewhere/notes.txt");
  maker.WideNames[2] = TwString(u"\\Hard Disk\\Data\\?_1550.sor");
  // The test depends on the prepared entries reaching the disk as they are, so the trace is
  // written by SaveRef to a given path and not through the naming and grouping of SaveRefs.
  ASSERT_TRUE(document_.SaveRef(document_.refsList.GetRef(0), u"\\Hard Disk\\Data\\c_1625.sor"));
  document_.refsList.DeleteRef(0);
  // It starts as true so that the false below shows that the call has set it.
  bool more = true;
  ASSERT_TRUE(document_.LoadPreviewRef(u"\\Hard Disk\\Data\\c_1625.sor", more));
  EXPECT_FALSE(more);
  ASSERT_TRUE(document_.OpenFile(u"\\Hard Disk\\Data\\c_1625.sor"));
  EXPECT_TRUE(questions_.empty());
  EXPECT_EQ(document_.refsList.GetRefCount(), 1);
}

TEST_F(Files, ThirteenthTraceAsksForTheOldestUnsavedOne)
{
  WriteTrace(u"\\Hard Disk\\Data\\new_1550.sor", 1550);
  // A bare name without a folder counts as unsaved, and a full path counts as saved. Just the
  // first of the twelve traces can therefore raise the question.
  AddMeasured(1310, 5001, u"first_1310.sor");
  for (int i = 1; i < 12; ++i)
    AddMeasured(1550, 5001 + i, u"\\Hard Disk\\Data\\saved.sor");
  appConfig_->SetQuerySave(true);
  struct Case {
    bool answer;
    bool opened;
    int count;
  };
  // A no leaves all twelve traces and opens nothing. A yes drops the first trace and appends the
  // new one, so the count is 12 in both rows and only the contents differ.
  for (const Case& row : {Case{false, false, 12}, Case{true, true, 12}}) {
    questions_.clear();
    answers_ = {row.answer};
    EXPECT_EQ(document_.OpenFile(u"\\Hard Disk\\Data\\new_1550.sor"), row.opened);
    ASSERT_EQ(questions_.size(), 1u);
    EXPECT_EQ(questions_[0], FormatString(LoadResourceString(IDS_OPEN_DROPS_UNSAVED), u"first_1310"));
    EXPECT_EQ(document_.refsList.GetRefCount(), row.count);
  }
  EXPECT_EQ(document_.refsList.GetRef(11).fileName, CString(u"\\Hard Disk\\Data\\new_1550.sor"));
  EXPECT_EQ(document_.refsList.GetRef(0).fileName, CString(u"\\Hard Disk\\Data\\saved.sor"));
  // Saved traces go without a question.
  questions_.clear();
  ASSERT_TRUE(document_.OpenFile(u"\\Hard Disk\\Data\\new_1550.sor"));
  EXPECT_TRUE(questions_.empty());
  EXPECT_EQ(document_.refsList.GetRefCount(), 12);
}

TEST_F(Files, AGroupIntoAFullListRemovesOneOldTracePerMember)
{
  AddGroup({1310, 1550, 1625}, 5001);
  ASSERT_TRUE(document_.SaveRefs(kData, u""));
  while (document_.refsList.GetRefCount() > 0)
    document_.refsList.DeleteRef(0);
  // The twelve traces carry groups 6000 to 6011. Three files come in, so 6000, 6001 and 6002 have
  // to leave and 6003 moves to the front.
  for (int i = 0; i < 12; ++i)
    AddMeasured(1550, 6000 + i);
  ASSERT_TRUE(document_.OpenFile(u"\\Hard Disk\\Data\\x_1310.sor"));
  ASSERT_EQ(document_.refsList.GetRefCount(), 12);
  EXPECT_EQ(document_.refsList.GetRef(0).groupId, 6003) << "three old traces gone, oldest first";
  for (int i = 9; i < 12; ++i)
    EXPECT_GT(document_.refsList.GetRef(i).groupId, 10000);
}

TEST_F(Files, AReportCarriesTheGroupAndOpensAsThreeUnsavedTraces)
{
  AddGroup({1310, 1550, 1625}, 5001);
  std::vector<std::vector<uint8_t>> bytes;
  // Kind 0 makes the full landscape report and kind 1 the brief portrait one. Any other value is
  // refused.
  ASSERT_TRUE(document_.SaveTraces(0, kData, u"meas"));
  EXPECT_EQ(keyboardInitial_, CString(u"meas"));
  const CString report = u"\\Hard Disk\\Data\\x.sor.pdf";
  ASSERT_TRUE(fs::exists(Host(report)));
  EXPECT_EQ(appConfig_->GetLastSavedPath(), report);
  for (int i = 0; i < 3; ++i) {
    // The traces get full .sor paths as names although just the PDF was written.
    EXPECT_EQ(document_.refsList.GetRef(i).fileName,
              TypedFileName(kData, document_.refsList.GetRef(i).GetWavelength()));
    bytes.push_back(WriteSorBytes(*document_.refsList.GetRef(i).Data));
  }
  EXPECT_FALSE(fs::exists(Host(u"\\Hard Disk\\Data\\x_1310.sor"))) << "the trace names stand for the report";

  // The extractor gives back the very bytes, under the traces' names.
  SorFromPdfExtractor extractor(report);
  ASSERT_EQ(extractor.GetSorDataCount(), 3u);
  EXPECT_EQ(extractor.GetSorDataFileNames(), (std::vector<std::string>{"x_1310.sor", "x_1550.sor", "x_1625.sor"}));
  // A second reader takes the attachments as raw bytes, so a fault in the extractor's own trace
  // reading cannot hide a difference.
  rengine::PdfFileExtractor raw(WideToUtf8String(report.GetString()));
  for (size_t i = 0; i < 3; ++i)
    EXPECT_EQ(raw.GetEmbeddedFileAt(i), bytes[i]) << i;

  // The PDF tools agree: a sound file with the three files attached.
  const std::string pdf = Host(report).string();
  // The path is put in quotes because it contains the space of "Hard Disk".
  EXPECT_NE(RunTool("qpdf --check '" + pdf + "'").find("No syntax or stream encoding errors"), std::string::npos);
  const std::string list = RunTool("pdfdetach -list '" + pdf + "'");
  EXPECT_NE(list.find("3 embedded files"), std::string::npos) << list;
  EXPECT_NE(list.find("x_1625.sor"), std::string::npos) << list;
  const std::string info = RunTool("pdfinfo '" + pdf + "'");
  EXPECT_EQ(InfoField(info, "Title"), "Trace report") << info;
  EXPECT_EQ(InfoField(info, "Subject"), "Trace report") << info;
  EXPECT_NE(info.find("842 x 595"), std::string::npos) << "landscape A4: " << info;
  EXPECT_NE(RunTool("pdftotext '" + pdf + "' -").find("x.sor.pdf"), std::string::npos) << "the header names the file";

  // Opening it: three traces of one group, no group question, no folder.
  while (document_.refsList.GetRefCount() > 0)
    document_.refsList.DeleteRef(0);
  questions_.clear();
  ASSERT_TRUE(document_.OpenFile(report));
  EXPECT_TRUE(questions_.empty());
  ASSERT_EQ(document_.refsList.GetRefCount(), 3);
  const int32_t group = document_.refsList.GetRef(0).groupId;
  for (int i = 0; i < 3; ++i) {
    const CRef& ref = document_.refsList.GetRef(i);
    EXPECT_EQ(ref.groupId, group);
    EXPECT_EQ(WriteSorBytes(*ref.Data), bytes[static_cast<size_t>(i)]) << i;
  }
  // A trace from a report gets its bare attachment name, without a folder, and that is what marks
  // it as unsaved.
  EXPECT_EQ(document_.refsList.GetRef(2).fileName, CString(u"x_1625.sor"));
  bool more = false;
  std::unique_ptr<CRef> preview = document_.LoadPreviewRef(report, more);
  ASSERT_TRUE(preview);
  EXPECT_TRUE(more);
  // The preview of a report gives the first trace inside it and leaves its name empty, while a
  // full open sets the name.
  EXPECT_TRUE(preview->fileName.IsEmpty());
  EXPECT_EQ(preview->GetWavelength(), 1310);

  // Trace names from a report count as unsaved for the list limit.
  for (int i = 0; i < 9; ++i)
    AddMeasured(1550, 7000 + i, u"\\Hard Disk\\Data\\saved.sor");
  appConfig_->SetQuerySave(true);
  WriteTrace(u"\\Hard Disk\\Data\\one_1550.sor", 1550);
  answers_ = {false};
  EXPECT_FALSE(document_.OpenFile(u"\\Hard Disk\\Data\\one_1550.sor"));
  ASSERT_EQ(questions_.size(), 1u);
  EXPECT_EQ(questions_[0], FormatString(LoadResourceString(IDS_OPEN_DROPS_UNSAVED), u"x_1310"));
}

TEST_F(Files, BriefReportIsPortraitAndAnExistingReportIsAskedAbout)
{
  AddMeasured(1550, 5001);
  ASSERT_TRUE(document_.SaveTraces(1, kData, u""));
  const std::string pdf = Host(u"\\Hard Disk\\Data\\x.sor.pdf").string();
  const std::string info = RunTool("pdfinfo '" + pdf + "'");
  EXPECT_NE(info.find("595 x 842"), std::string::npos) << "portrait A4: " << info;
  answers_ = {false};
  // The name "x" leads to the same report file again, so the queued no is spent on the question
  // about replacing it.
  EXPECT_FALSE(document_.SaveTraces(1, kData, u""));
  ASSERT_EQ(questions_.size(), 1u);
  EXPECT_EQ(questions_[0], FormatString(LoadResourceString(35151), u"x.sor.pdf"));
  // Any other kind writes nothing.
  fs::remove(pdf);
  EXPECT_FALSE(document_.SaveTraces(2, kData, u""));
  EXPECT_FALSE(fs::exists(pdf));
}

TEST_F(Files, AReportErrorIsToldTheOldReportStaysAndTheTracesStayUnsaved)
{
  AddMeasured(1550, 5001);
  // A folder in the place of the report: the bytes cannot be written.
  fs::create_directories(Host(u"\\Hard Disk\\Data\\x.sor.pdf"));
  EXPECT_FALSE(document_.SaveTraces(0, kData, u""));
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(messages_[0], LoadResourceString(IDS_REPORT_ERROR));
  EXPECT_NE(Log().find("Error during report generation: Serialization error"), std::string::npos) << Log();
  EXPECT_TRUE(document_.refsList.GetRef(0).fileName.IsEmpty());
  // The empty folder makes way so that the next save can write a real report there.
  fs::remove(Host(u"\\Hard Disk\\Data\\x.sor.pdf"));

  // A report engine that cannot start (no font) keeps the program and the
  // old report.
  ASSERT_TRUE(document_.SaveTraces(0, kData, u""));
  const auto before = fs::file_size(Host(u"\\Hard Disk\\Data\\x.sor.pdf"));
  TraceReportGenerator broken(lenUnit_, u"\\Hard Disk\\Software\\reflect\\share\\fonts\\missing.ttf");
  // The local generator is destroyed when the test body ends, so the fixture's own one has to be
  // put back at the end.
  SetApplicationReportGenerator(&broken);
  messages_.clear();
  // The successful save above gave the trace a name. It is emptied so that the check at the end
  // shows whether the failed save set one.
  document_.refsList.GetRef(0).fileName.Empty();
  EXPECT_FALSE(document_.SaveTraces(0, kData, u""));
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(messages_[0], LoadResourceString(IDS_REPORT_ERROR));
  EXPECT_EQ(fs::file_size(Host(u"\\Hard Disk\\Data\\x.sor.pdf")), before);
  EXPECT_TRUE(document_.refsList.GetRef(0).fileName.IsEmpty());
  SetApplicationReportGenerator(generator_.get());
}

// A trace the memory writer fails on part way is never embedded: the report
// is not made, the old one stays and the user is told.
TEST_F(Files, AReportWhoseTraceCannotBeWrittenWholeIsNotMade)
{
  AddMeasured(1550, 5001);
  ASSERT_TRUE(document_.SaveTraces(0, kData, u""));
  const fs::path pdf = Host(u"\\Hard Disk\\Data\\x.sor.pdf");
  const auto before = fs::file_size(pdf);
  const size_t whole = WriteSorBytes(*document_.refsList.GetRef(0).Data).size();
  ASSERT_GT(whole, 1u);
  messages_.clear();
  document_.refsList.GetRef(0).fileName.Empty();
  {
    // One byte less than the trace needs makes the writer fail at the very end, the case where a
    // cut-off trace looks most like a whole one. The limit ends with this block, so later writes
    // are not affected.
    MemorySorFileBackend::ScopedWriteLimit tight(whole - 1);
    EXPECT_FALSE(document_.SaveTraces(0, kData, u""));
  }
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(messages_[0], LoadResourceString(IDS_REPORT_ERROR));
  EXPECT_NE(Log().find("Can't serialize trace"), std::string::npos) << Log();
  EXPECT_EQ(fs::file_size(pdf), before);
  EXPECT_TRUE(document_.refsList.GetRef(0).fileName.IsEmpty());
}

TEST_F(Files, ExtractorKeepsLowerCaseSorFilesInOrder)
{
  treport::FontParams font;
  font.path = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  std::vector<uint8_t> pdf;
  const std::vector<uint8_t> first = WriteSorBytes(*FibreTrace(1310, 1));
  const std::vector<uint8_t> second = WriteSorBytes(*FibreTrace(1550, 2));
  {
    rengine::PrinterPodofoBackend backend(font, 0);
    // Six files are attached, and three should be kept: those whose names end in lower-case .sor.
    // The corrupt one is kept as well, because the listing goes by name and the content is judged
    // only on reading.
    backend.AttachFile(first.data(), first.size(), "one.sor");
    const std::string text = "text";
    backend.AttachFile(reinterpret_cast<const uint8_t*>(text.data()), text.size(), "notes.txt");
    backend.AttachFile(second.data(), second.size(), "UPPER.SOR");
    backend.AttachFile(second.data(), second.size(), "two.sor");
    backend.AttachFile(second.data(), second.size(), "two.sor.bak");
    const uint8_t corrupt[] = {1, 2, 3, 4, 5};
    backend.AttachFile(corrupt, sizeof corrupt, "bad.sor");
    ASSERT_TRUE(backend.SerializeTo(pdf));
  }
  ASSERT_TRUE(TraceReportGenerator::WriteBytesToFile(u"\\Hard Disk\\Data\\mixed.sor.pdf", pdf));
  SorFromPdfExtractor extractor(u"\\Hard Disk\\Data\\mixed.sor.pdf");
  EXPECT_EQ(extractor.GetSorDataFileNames(), (std::vector<std::string>{"one.sor", "two.sor", "bad.sor"}));
  // The index counts the kept traces, not the attachments: two.sor is the fourth file attached but
  // has index 1.
  ExtractedSorData two = extractor.ReadSorData(1);
  ASSERT_TRUE(two.data);
  EXPECT_EQ(two.name, CString(u"two.sor"));
  EXPECT_EQ(WriteSorBytes(*two.data), second);
  // The brief reader leaves the blocks a preview does not need empty.
  ExtractedSorData brief = extractor.ReadSorDataBrief(0);
  ASSERT_TRUE(brief.data);
  EXPECT_EQ(brief.data->GeneralParameters->NW, 1310);
  EXPECT_EQ(brief.data->UnknownBlocks.Count(), 0);
  // A corrupt trace gives no data but its name; the open stops there.
  ExtractedSorData bad = extractor.ReadSorData(2);
  EXPECT_FALSE(bad.data);
  EXPECT_EQ(bad.name, CString(u"bad.sor"));
  // The traces are added one by one, so one.sor and two.sor are already in the list when bad.sor
  // ends the opening with false.
  EXPECT_FALSE(document_.OpenFile(u"\\Hard Disk\\Data\\mixed.sor.pdf"));
  EXPECT_EQ(document_.refsList.GetRefCount(), 2) << "the traces before the bad one stay";
}

TEST_F(Files, ATraceFileNamedAsAReportFailsToOpen)
{
  // The content is a proper trace, but the .sor.pdf ending alone decides that it is read as a
  // report, which then fails.
  WriteTrace(u"\\Hard Disk\\Data\\fake.sor.pdf", 1550);
  EXPECT_FALSE(document_.OpenFile(u"\\Hard Disk\\Data\\fake.sor.pdf"));
  bool more = true;
  EXPECT_FALSE(document_.LoadPreviewRef(u"\\Hard Disk\\Data\\fake.sor.pdf", more));
  EXPECT_FALSE(document_.OpenFile(u"\\Hard Disk\\Data\\missing.sor"));
  EXPECT_FALSE(document_.OpenFile(u"\\Hard Disk\\Data\\a.txt"));
  EXPECT_EQ(document_.refsList.GetRefCount(), 0);
  // The path is remembered even when opening fails, as for missing.sor. The later a.txt is not a
  // supported file and does not replace it.
  EXPECT_EQ(appConfig_->GetLastOpenedPath(), CString(u"\\Hard Disk\\Data\\missing.sor"));
}

TEST_F(Files, ReportBytesReplaceTheOldFileOnlyWhenComplete)
{
  const CString path = u"\\Hard Disk\\Data\\r.sor.pdf";
  ASSERT_TRUE(TraceReportGenerator::WriteBytesToFile(path, {1, 2, 3}));
  // The second content is shorter on purpose. Writing over the old bytes in place would leave a
  // size of 3 instead of 2.
  ASSERT_TRUE(TraceReportGenerator::WriteBytesToFile(path, {4, 5}));
  EXPECT_EQ(fs::file_size(Host(path)), 2u);
  // A missing folder makes the write fail; it is not created.
  EXPECT_FALSE(TraceReportGenerator::WriteBytesToFile(u"\\Hard Disk\\Missing\\r.sor.pdf", {1}));
  // Pixels 0x00RRGGBB become red, green, blue bytes.
  const uint32_t pixels[] = {0x00102030, 0x00FF0001};
  const treport::ImageData image = TraceReportGenerator::MakeImageData(pixels, 2, 1);
  EXPECT_EQ(image.GetData(), (std::vector<uint8_t>{0x10, 0x20, 0x30, 0xFF, 0x00, 0x01}));
  const treport::ImageData logo = TraceReportGenerator::LoadReportLogo();
  EXPECT_EQ(logo.GetWidth(), 516u);
  EXPECT_EQ(logo.GetHeight(), 32u);
  // Three bytes per pixel and nothing between the rows: 516 * 32 * 3 = 49536.
  EXPECT_EQ(logo.GetData().size(), 516u * 32u * 3u);
}

}  // namespace
