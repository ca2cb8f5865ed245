/*
 * Prepares a program folder on the temporary machine and offers separate steps that load libraries
 * into it and publish objects through the application's globals. Files are written under the
 * machine's root, while the program's own code names them by instrument paths such as \Hard
 * Disk\Software\reflect. Teardown checks what exists, so a test may take only some of the steps.
 */
#include "InstrumentTest.h"

#include <fstream>
#include <sstream>

#include "appcore/ApplicationMembers.h"
#include "appcore/LiveFBDetect.h"
#include "appcore/MeasurementPrompts.h"
#include "appcore/TMeasure.h"
#include "devui/Logging.h"
#include "win/volumespace.h"

namespace fs = std::filesystem;

void InstrumentTest::SetUp()
{
  CoreMachineTest::SetUp();
  program_ = machine_->Root() / "Hard Disk" / "Software" / "reflect";
  fs::create_directories(program_);
}

void InstrumentTest::TearDown()
{
  // The detector is joined while the manager that owns access to it still exists.
  StopDetector();
  manager_.reset();
  SetApplicationDeviceManager(nullptr);
  SetApplicationMeasurementView(nullptr);
  SetApplicationFileSystem(nullptr);
  ResetMeasurementPrompts();
  LenUnit = nullptr;
  // The global is cleared before the log it points to is destroyed.
  LogFile = nullptr;
  log_.reset();
  win::ClearVolumeSpace();
  AfxSetResourceHandle(nullptr);
  if (language_ != nullptr)
    FreeLibrary(language_);
  language_ = nullptr;
  if (simulator_ != nullptr) {
    // Unregistering calls code inside the library, so it has to come before FreeLibrary.
    if (auto unregister = reinterpret_cast<void (*)()>(GetProcAddress(simulator_, "SimulatedOtdrUnregister")))
      unregister();
    FreeLibrary(simulator_);
  }
  simulator_ = nullptr;
  // Last, because it removes the machine and the settings objects that the steps above were built
  // on.
  CoreMachineTest::TearDown();
}

void InstrumentTest::StageEngine()
{
  const fs::path staged = fs::path(STAGE_INSTRUMENT_DIR) / "Hard Disk" / "Software" / "reflect";
  // Directories need the recursive option; existing files of the same name are replaced, and a
  // missing item throws.
  for (const char* item : {"otdrcore.so", "lib", "etc", "etc_gui"})
    fs::copy(staged / item, program_ / item, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
}

void InstrumentTest::WriteProgramFile(const fs::path& relative, const std::string& text) const
{
  fs::create_directories((program_ / relative).parent_path());
  // The temporary stream closes at the end of the statement, so the file is complete on return;
  // earlier content is replaced.
  std::ofstream(program_ / relative) << text;
}

void InstrumentTest::LoadSimulator(const char* module, const char* unit)
{
  fs::copy_file(module, program_ / "simulated_otdr.so", fs::copy_options::overwrite_existing);
  // Names the copy made above by its instrument path, so the folder and base name of the two must
  // stay in step.
  simulator_ = LoadLibraryW(u"\\Hard Disk\\Software\\reflect\\simulated_otdr.dll");
  ASSERT_NE(simulator_, nullptr);
  auto registerDevice = reinterpret_cast<int32_t (*)(const char*)>(GetProcAddress(simulator_, "SimulatedOtdrRegister"));
  ASSERT_NE(registerDevice, nullptr);
  ASSERT_EQ(registerDevice(unit), 1);
}

void InstrumentTest::LoadLanguage(const char* library)
{
  fs::copy_file(library, machine_->Root() / "uistrings_ru.so", fs::copy_options::overwrite_existing);
  language_ = LoadLibraryW(u"\\uistrings_ru.dll");
  ASSERT_NE(language_, nullptr);
  AfxSetResourceHandle(language_);
}

void InstrumentTest::OpenLog()
{
  log_ = std::make_unique<TLogFile>("\\Hard Disk\\Software\\reflect\\reflect.log", true, 0);
  LogFile = log_.get();
  LenUnit = &lenUnit_;
}

void InstrumentTest::ShareFileSystem()
{
  fileSystem_.emplace(*appStore_);
  SetApplicationFileSystem(&*fileSystem_);
}

void InstrumentTest::CreateManager()
{
  // The manager is given document_ itself, which is declared before manager_ and so outlives it.
  manager_ = std::make_unique<OtdrDeviceManager>("\\Hard Disk\\Software\\reflect\\", document_);
  SetApplicationDeviceManager(manager_.get());
}

void InstrumentTest::WireMeasurer(HWND receiver)
{
  // Needs CreateManager first, since manager_ is dereferenced here. The window handle is captured
  // by value, so the callback stays usable after this call returns.
  manager_->wireMeasurer = [receiver](TMeasure& measure) {
    for (MessageSource* source : {&measure.startedSource, &measure.errorSource, &measure.stepStateSource,
                                  &measure.rawDataSource, &measure.finishedSource, &measure.newTraceSource,
                                  &measure.traceUpdateSource, &measure.completedSource, &measure.liveFiberSource})
      source->AddReceiver(receiver);
  };
}

void InstrumentTest::StopDetector()
{
  if (manager_ && manager_->GetLiveFiberDetector())
    manager_->GetLiveFiberDetector()->StopAndJoin();
}

std::string InstrumentTest::Log() const
{
  std::ifstream in(program_ / "reflect.log");
  std::stringstream text;
  // With no log file nothing is inserted and the result is an empty string.
  text << in.rdbuf();
  return text.str();
}
