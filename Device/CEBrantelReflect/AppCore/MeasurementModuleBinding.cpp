/*
 * Loads a measurement library at run time and exposes its exports as function pointers that
 * callers invoke through the binding. Bind runs the whole sequence: LoadModule drops the previous
 * library, loads the new one and runs its optional DllInit, then LookUpEntries fills the pointers
 * and loaded_ is set. ReleaseModule undoes this, and the destructor calls it too, so the pointers
 * are valid only while module_ is held.
 */
#include "appcore/MeasurementModuleBinding.h"

#include <vector>

#include "devui/Logging.h"
#include "utility/TLogFile.h"

MeasurementModuleBinding* ModuleDll = nullptr;

namespace {

constexpr UINT kModuleCodePage = 1251;

// Tries the module code page first, then the system ANSI page, both in strict mode, so a byte that
// is invalid in one page moves on to the next instead of being replaced. An empty result means no
// page fitted or the text was empty.
std::u16string ToWide(const std::string& text)
{
  for (UINT page : {kModuleCodePage, static_cast<UINT>(CP_ACP)}) {
    // A source length of -1 makes the count include the terminating zero: "abc" gives 4, so the
    // buffer ends in zero and can be read as a C string.
    const int length = MultiByteToWideChar(page, MB_ERR_INVALID_CHARS, text.c_str(), -1, nullptr, 0);
    if (length <= 0)
      continue;
    std::vector<char16_t> wide(length);
    MultiByteToWideChar(page, MB_ERR_INVALID_CHARS, text.c_str(), -1, reinterpret_cast<LPWSTR>(wide.data()), length);
    return std::u16string(wide.data());
  }
  return std::u16string();
}

// A missing export leaves the entry null, so callers can test a pointer before using it.
template <typename Proc>
void LookUp(HMODULE module, const char16_t* name, Proc& entry)
{
  entry = reinterpret_cast<Proc>(GetProcAddressW(module, reinterpret_cast<LPCWSTR>(name)));
}

}  // namespace

MeasurementModuleBinding::MeasurementModuleBinding(const std::string& baseFolder) : baseFolder_(baseFolder) {}

MeasurementModuleBinding::~MeasurementModuleBinding() { ReleaseModule(); }

bool MeasurementModuleBinding::LoadModule(const std::string& name, TLenUnit* parameter)
{
  // Nothing of a released library may stay callable.
  ReleaseModule();
  // A name with a colon, such as one starting with a drive letter, is used as it stands. Otherwise
  // the folder is put in front without a separator, so baseFolder_ must already end in one.
  const std::string path = (!baseFolder_.empty() && name.find(':') == std::string::npos) ? baseFolder_ + name : name;
  const std::u16string widePath = ToWide(path);
  module_ = widePath.empty() ? nullptr : LoadLibraryW(reinterpret_cast<LPCWSTR>(widePath.c_str()));
  if (module_ == nullptr) {
    if (LogFile != nullptr)
      LogFile->Error('M', "error loading module:", path.c_str());
    return false;
  }
  DllInitProc dllInit = nullptr;
  LookUp(module_, u"DllInit", dllInit);
  // DllInit is optional: a library without it still counts as loaded.
  if (dllInit != nullptr) {
    const std::string folder = baseFolder_;
    dllInit(folder.c_str(), LogFile, parameter);
  }
  if (LogFile != nullptr)
    LogFile->Message('M', "module loaded:", path.c_str());
  return true;
}

bool MeasurementModuleBinding::Bind(const std::string& name, TLenUnit* parameter)
{
  if (!LoadModule(name, parameter))
    return false;
  LookUpEntries();
  loaded_ = true;
  return true;
}

void MeasurementModuleBinding::ReleaseModule()
{
  if (module_ == nullptr)
    return;
  // The pointers are cleared before the library is freed, since they point into its code.
  ClearEntries();
  FreeLibrary(module_);
  module_ = nullptr;
}

void MeasurementModuleBinding::ClearEntries()
{
  loaded_ = false;
  InitOTDR = nullptr;
  InitOTDREx = nullptr;
  MeasFull = nullptr;
  ServiceFunction = nullptr;
  MeasStep = nullptr;
  MeasStop = nullptr;
  MeasPrepare = nullptr;
  MD_AddContext = MD_AddDevice = MD_DeleteContext = MD_DeleteDevice = MD_InitOTDR = nullptr;
  MD_MeasFull = MD_ServiceFunction = MD_MeasStep = MD_MeasStop = MD_MeasPrepare = nullptr;
  GetSorSize = GetSorData = CreateSorPtr = DestroySorPtr = nullptr;
}

void MeasurementModuleBinding::LookUpEntries()
{
  LookUp(module_, u"InitOTDR", InitOTDR);
  LookUp(module_, u"InitOTDREx", InitOTDREx);
  LookUp(module_, u"MeasFull", MeasFull);
  LookUp(module_, u"ServiceFunction", ServiceFunction);
  LookUp(module_, u"MeasStep", MeasStep);
  LookUp(module_, u"MeasStop", MeasStop);
  LookUp(module_, u"MeasPrepare", MeasPrepare);
  LookUp(module_, u"MD_AddContext", MD_AddContext);
  LookUp(module_, u"MD_AddDevice", MD_AddDevice);
  LookUp(module_, u"MD_DeleteContext", MD_DeleteContext);
  LookUp(module_, u"MD_DeleteDevice", MD_DeleteDevice);
  LookUp(module_, u"MD_InitOTDR", MD_InitOTDR);
  LookUp(module_, u"MD_MeasFull", MD_MeasFull);
  LookUp(module_, u"MD_ServiceFunction", MD_ServiceFunction);
  LookUp(module_, u"MD_MeasStep", MD_MeasStep);
  LookUp(module_, u"MD_MeasStop", MD_MeasStop);
  LookUp(module_, u"MD_MeasPrepare", MD_MeasPrepare);
  LookUp(module_, u"GetSorSize", GetSorSize);
  LookUp(module_, u"GetSorData", GetSorData);
  LookUp(module_, u"CreateSorPtr", CreateSorPtr);
  LookUp(module_, u"DestroySorPtr", DestroySorPtr);
}
