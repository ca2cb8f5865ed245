// Traces and reports made for the trace-window tests: synthetic traces of
// the link descriptions written into the test's program folder, PDF reports
// of them through the report library, and a pump for the window messages.
#pragma once

#include <string>
#include <vector>

#include "../FrameFixture.h"
#include "PdfReportWriter.h"
#include "Sd_child/TfrmChild.h"
#include "Sd_main/TfrmMain.h"
#include "SyntheticTrace.h"
#include "sor/TSorBlockGeneralParameters.h"
#include "sor/TSorBlockZRVParameters.h"
#include "sor/TSorData.h"
#include "sor/TSorFile.h"
#include "standin/CommonDialogScript.h"
#include "standin/MessageBoxScript.h"
#include "utility/TString.h"
#include "utility/TwString.h"
#include "vcl/TApplication.h"

extern const char LINK_DATA[];
extern const char REPORT_CAPTIONS[];
extern const char REPORT_FONT[];

inline void PumpMessages()
{
  for (int i = 0; i < 8; ++i)
    vcl::Application->ProcessMessages();
}

class WindowsTest : public ProgramFolderTest {
protected:
  // A synthetic trace of a link file, at a wavelength, naming linked traces.
  static void MakeTrace(TSorData& data, const std::string& link = "short-1310-clean.link", int nm = 0,
                        const std::vector<std::u16string>& linked = {})
  {
    LinkDescription description;
    std::string error;
    ASSERT_TRUE(LoadLinkDescription(std::string(LINK_DATA) + "/" + link, description, error)) << error;
    FillSorData(AcquireSyntheticTrace(description), 1700000000u, 1700000000, data);
    if (nm != 0)
      data.GeneralParameters->NW = static_cast<int16_t>(nm);
    if (!linked.empty()) {
      data.ZRVParameters->SetTextCount(static_cast<int32_t>(linked.size()));
      for (size_t i = 0; i < linked.size(); ++i) {
        data.ZRVParameters->WideNames[i] = TwString(linked[i].c_str());
        data.ZRVParameters->Names[i] = TString(vcl::AnsiString(vcl::UnicodeString(linked[i])).c_str());
      }
    }
  }
  // Writes a trace file under its program-folder name (Windows path).
  static void WriteTrace(const std::u16string& windowsPath, const std::string& link = "short-1310-clean.link",
                         int nm = 0, const std::vector<std::u16string>& linked = {})
  {
    TSorData data;
    MakeTrace(data, link, nm, linked);
    TSorFile out("wb", windowsPath.c_str());
    ASSERT_EQ(out.GetStatus(), 0);
    data.Write(out);
    ASSERT_EQ(out.GetStatus(), 0);
  }
  std::vector<unsigned char> TraceFileBytes(int nm) const
  {
    WriteTrace(u"C:\\Lumivex\\share\\~bytes.sor", "short-1310-clean.link", nm);
    const std::string bytes = Read("share/~bytes.sor");
    return std::vector<unsigned char>(bytes.begin(), bytes.end());
  }
  // A brief report embedding the traces under the names given.
  void WriteReport(const std::string& relative, const std::vector<std::string>& names) const
  {
    std::vector<TReportTrace> traces;
    const std::vector<unsigned char> bytes = TraceFileBytes(1310);
    for (const std::string& name : names)
      traces.push_back({bytes, name});
    const std::string failure =
        WritePdfReport(traces, true, "Z:" + std::string(REPORT_CAPTIONS), REPORT_FONT, Host(relative).string());
    ASSERT_TRUE(failure.empty()) << failure;
  }
};

// The main window in the test process over a program folder of its own.
class MainWindowInProcess : public WindowsTest {
protected:
  void SetUp() override
  {
    WindowsTest::SetUp();
    win::user::MessageBoxScript::Reset();
    win::user::CommonDialogScript::Reset();
  }
  void TearDown() override
  {
    delete main;
    main = nullptr;
    win::user::MessageBoxScript::Reset();
    win::user::CommonDialogScript::Reset();
    WindowsTest::TearDown();
  }
  // The question about the file associations is answered No unless asked
  // for.
  void Start(const std::string& preferences = "", bool answerAssociations = true)
  {
    Write("etc_gui/ref_user.ini",
          WithoutConnectionAtStart(preferences) +
              (answerAssociations ? "\n[DontShowMeThisDialogAgain]\nRegisterAssociations=7\n" : ""));
    main = new TfrmMain(vcl::Application);
    main->Show();
    // The test program's own arguments are no trace files.
    main->FileOpenTimer->SetEnabled(false);
    PumpMessages();
    main->FileOpenTimer->SetEnabled(false);
  }
  std::vector<TfrmChild*> Windows() const
  {
    std::vector<TfrmChild*> list;
    for (int i = 0; i < main->MDIChildCount(); ++i)
      if (auto* child = dynamic_cast<TfrmChild*>(main->MDIChildren(i)))
        list.push_back(child);
    return list;
  }
  // Every trace window closed without the question about saving.
  void CloseAll()
  {
    for (TfrmChild* child : Windows()) {
      child->SetModified(false);
      child->Close();
    }
    PumpMessages();
  }

  TfrmMain* main = nullptr;
};
