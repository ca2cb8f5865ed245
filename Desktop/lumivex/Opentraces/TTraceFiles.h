// The open traces' files: a trace file read into an open trace and analysed
// as the program shows it, one trace or a list's traces written, and a list's
// traces named after their wavelengths. What the user is to be told comes
// back in the results; the window that asked shows it.
#pragma once

#include <functional>
#include <vector>

#include "vcl/UnicodeString.h"

class TRef;
class TRefList;
class TSorData;

class TTraceFiles {
public:
  // Analyses a loaded trace that came without events (the program's "auto"
  // module); the program around the traces gives it.
  using TAutoAnalysis = std::function<void(TSorData* trace)>;

  explicit TTraceFiles(TAutoAnalysis autoAnalysis = {}) : autoAnalysis_(std::move(autoAnalysis)) {}

  // What a load gives back: whether the trace was loaded and what the user
  // is to be told (empty when nothing); a stored filter that could not be
  // applied again leaves the trace loaded.
  struct TLoadResult {
    bool Loaded = false;
    vcl::UnicodeString Problem;
    vcl::UnicodeString Caption;
    explicit operator bool() const { return Loaded; }
  };

  // What a save gives back: whether every trace asked for was written and,
  // in order, what the user is to be told for each one that was not.
  struct TSaveProblem {
    vcl::UnicodeString Text;
    vcl::UnicodeString Caption;
  };
  struct TSaveResult {
    bool Saved = true;
    std::vector<TSaveProblem> Problems;
    explicit operator bool() const { return Saved; }
  };

  // The trace file named by the trace, read as it stands (no analysis).
  static bool ReadSorFile(TRef* trace);
  // Read, then the trace's stored filter applied again and a trace without
  // events handed to the automatic analysis.
  TLoadResult LoadRef(TRef* trace) const;

  static TSaveResult SaveRef(TRef* trace);
  // Saved only when every trace asked for was written; a trace that was not
  // keeps its modified mark.
  static TSaveResult SaveRefs(TRefList* list, bool ownOnly);
  static TSaveResult SaveRefsAs(TRefList* list, const vcl::UnicodeString& name, int mode);

  // The list's own traces named after the first one with "_<wavelength>".
  static bool MakeWavelengthNames(TRefList* list);

private:
  TAutoAnalysis autoAnalysis_;
};

// True for a "TC" trace kind (looked for after "RL" and "AS").
bool IsTemperatureTrace(const TSorData* data);
