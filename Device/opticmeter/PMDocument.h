// The readings the user stores on the power meter screen, in the order they
// were stored; saved to and opened from result files.
#pragma once

#include <vector>

#include "PMResult.h"
#include "mfc/CString.h"

class CAppConfig;
class COpticmeterContext;
class CPMDocument;
class QdOPMMeter;

class CPMDocumentObserver {
public:
  CPMDocumentObserver() = default;
  CPMDocumentObserver(const CPMDocumentObserver&) = delete;
  CPMDocumentObserver& operator=(const CPMDocumentObserver&) = delete;
  virtual ~CPMDocumentObserver() = default;
  // Code 1: a reading was added at the end.
  virtual void OnDocumentChanged(CPMDocument& document, int code) = 0;
};

class CPMDocument {
public:
  static constexpr int kResultAdded = 1;

  // The context gives the meter read and the settings written; it outlives
  // the document.
  explicit CPMDocument(COpticmeterContext& context) : context(context) {}
  CPMDocument(const CPMDocument&) = delete;
  CPMDocument& operator=(const CPMDocument&) = delete;

  void AddObserver(CPMDocumentObserver* observer);
  void RemoveObserver(CPMDocumentObserver* observer);
  void NotifyObservers(int code);

  // The meter's current reading, stamped with the local time.
  void AddCurrentResult();
  void AddResult(const PMResult& result);

  CString GetFileName() const { return fileName; }
  static std::vector<CString> GetFileExtensions() { return {u"txt"}; }

  // Asks the name on the file-name keyboard; true when a file was written.
  bool SaveResults(const CString& folder);
  // Writes all readings to the path; on success the file name and the last
  // saved path follow it. On failure a message is shown and nothing changes.
  bool SaveResultsTo(const CString& fullPath, const CString& fileName);
  // True when the readings were replaced by the file's.
  bool OpenResults(const CString& path);
  static bool DescribeResultFile(const CString& path, CString& text);

  const std::vector<PMResult>& GetResults() const { return results; }
  void SetResults(const std::vector<PMResult>& replacement) { results = replacement; }

private:
  COpticmeterContext& context;
  std::vector<PMResult> results;
  std::vector<CPMDocumentObserver*> observers;
  CString fileName;
};

// "Opticmeter_LastSavedPath" of the program's settings.
CString GetLastSavedPath(const CAppConfig& settings);
void SetLastSavedPath(CAppConfig& settings, const CString& path);
