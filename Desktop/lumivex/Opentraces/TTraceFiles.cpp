/*
 * Reads and writes trace files and returns failures as texts and captions for the caller to show.
 * LoadRef reads a trace, filters it if it is marked so, and analyses it if it has no events. The
 * list saves send their traces one by one through SaveRef and gather its problems; SaveRefsAs
 * first renames the traces and links them to each other.
 */
#include "TTraceFiles.h"

#include <cstdio>

#include <vcl.h>

#include "Opentraces/TRef.h"
#include "Opentraces/TRefList.h"
#include "Vcl_util/LumivexGlobals.h"
#include "Vcl_util/TStringResource.h"
#include "analysis/TSorFilter.h"
#include "sor/TSorBlockGeneralParameters.h"
#include "sor/TSorBlockKeyEvents.h"
#include "sor/TSorBlockZRVParameters.h"
#include "sor/TSorData.h"
#include "sor/TSorFile.h"

namespace {

// Without a string resource the text is empty.
UnicodeString Text(int id) { return StringResource != nullptr ? StringResource->GetString(id) : UnicodeString(); }

std::string Narrow(const UnicodeString& s) { return std::string(AnsiString(s).c_str()); }

UnicodeString WavelengthText(const TRef* trace)
{
  char text[16];
  std::snprintf(text, sizeof(text), "%hd", trace->Data->GeneralParameters->NW);
  return UnicodeString(text);
}

UnicodeString WithoutExtension(const UnicodeString& path)
{
  const UnicodeString ext = ExtractFileExt(path);
  // SubString counts from 1 and the extension includes its dot: "run.sor" keeps 7 - 4 = 3
  // characters, "run".
  return path.SubString(1, path.Length() - ext.Length());
}

// A trace not written: the log line, and the error the user is to be told.
void NoteWriteFailure(TTraceFiles::TSaveResult& result, const UnicodeString& fileName)
{
  LogError('D', "error writting data to file ", Narrow(fileName).c_str());
  result.Saved = false;
  result.Problems.push_back({Text(3102), fileName});
}

// One trace of a list written: it loses its modified mark, else the list's
// save fails; what the user is to be told joins the list's.
void SaveOneOf(TTraceFiles::TSaveResult& result, TRef* trace)
{
  const TTraceFiles::TSaveResult one = TTraceFiles::SaveRef(trace);
  if (one)
    trace->Modified = 0;
  else
    result.Saved = false;
  result.Problems.insert(result.Problems.end(), one.Problems.begin(), one.Problems.end());
}

}  // namespace

bool IsTemperatureTrace(const TSorData* data)
{
  return data != nullptr && data->ZRVParameters != nullptr && data->ZRVParameters->GetTraceKind() == 2;
}

bool TTraceFiles::ReadSorFile(TRef* trace)
{
  // Such a trace has no file to read, so its data is kept and counts as loaded.
  if (trace->NotFromFile != 0)
    return true;
  if (!FileExists(trace->FileName))
    return false;
  try {
    TSorFile stream("rb", trace->FileName.c_str());
    if (stream.GetStatus() != SorStatusOk)
      return false;
    trace->Data->Read(stream);
    // Checked again because reading itself can fail after a good open.
    return stream.GetStatus() == SorStatusOk;
  } catch (...) {
    return false;
  }
}

TTraceFiles::TLoadResult TTraceFiles::LoadRef(TRef* trace) const
{
  TLoadResult result;
  if (!ReadSorFile(trace)) {
    LogError('D', "error loading data from file ", Narrow(trace->FileName).c_str());
    result.Problem = Text(3101);
    result.Caption = trace->FileName;
    return result;
  }
  result.Loaded = true;
  TSorData* data = trace->Data.get();
  // Runs before the event analysis, which thus works on the filtered trace. A failure here sets
  // Problem but leaves Loaded true, so a caller has to look at both.
  if (data->ZRVParameters != nullptr && data->ZRVParameters->IsFiltered()) {
    try {
      TSorFilter filter(data);
      filter.Analyse(IsTemperatureTrace(data) ? 6 : 7);
    } catch (...) {
      result.Problem = Text(3118);
      result.Caption = Application->Title();
    }
  }
  // Events that came with the file are kept; only a trace without them is analysed, and only when
  // an analysis was supplied.
  if (data->KeyEvents == nullptr || data->KeyEvents->Events.Count() <= 0) {
    if (autoAnalysis_)
      autoAnalysis_(data);
  }
  return result;
}

TTraceFiles::TSaveResult TTraceFiles::SaveRef(TRef* trace)
{
  const UnicodeString folder = ExtractFilePath(trace->FileName);
  // A bare file name has no folder to create.
  if (!folder.IsEmpty())
    ForceDirectories(folder);
  // The name is changed in the trace itself and stays so even if the write fails.
  if (ExtractFileExt(trace->FileName) != u".sor")
    trace->FileName += u".sor";
  bool ok = false;
  try {
    TSorFile stream("wb", trace->FileName.c_str());
    if (stream.GetStatus() == SorStatusOk) {
      trace->Data->Write(stream);
      // Written only once closed: a failed close is a failed save.
      ok = stream.Close() == SorStatusOk;
    }
  } catch (...) {
    ok = false;
  }
  TSaveResult result;
  if (!ok)
    NoteWriteFailure(result, trace->FileName);
  return result;
}

TTraceFiles::TSaveResult TTraceFiles::SaveRefs(TRefList* list, bool ownOnly)
{
  TSaveResult result;
  const int n = ownOnly ? list->OwnCount() : list->Count();
  for (int i = 0; i < n; ++i) {
    TRef* trace = ownOnly ? list->GetOwn(i) : list->Items(i);
    try {
      SaveOneOf(result, trace);
    } catch (...) {
      // Caught inside the loop, so the remaining traces are still written.
      NoteWriteFailure(result, trace->FileName);
    }
  }
  return result;
}

TTraceFiles::TSaveResult TTraceFiles::SaveRefsAs(TRefList* list, const UnicodeString& name, int mode)
{
  // Mode 0 takes every trace, other modes leave out the copies, and mode 2 sets names and links
  // without writing. An exception that reaches the outer handler ends the whole run, unlike in
  // SaveRefs.
  const bool ownOnly = mode != 0;
  const int n = ownOnly ? list->OwnCount() : list->Count();
  const UnicodeString base = WithoutExtension(name);
  TSaveResult result;
  TRef* current = nullptr;
  try {
    for (int i = 0; i < n; ++i) {
      current = ownOnly ? list->GetOwn(i) : list->Items(i);
      const UnicodeString suffix =
          IsTemperatureTrace(current->Data.get()) ? UnicodeString() : u"_" + WavelengthText(current);
      // No extension yet: SaveRef appends it when the trace is written.
      current->FileName = base + suffix;
      current->Data->Revision = list->Items(0)->Data->Revision;
      TSorBlockZRVParameters* zrv = current->Data->ZRVParameters.get();
      if (zrv != nullptr) {
        // Each trace lists the n - 1 others, and k counts the filled slots because j skips the
        // trace itself. With n = 3 and i = 1, traces 0 and 2 go to slots 0 and 1.
        zrv->SetTextCount(n - 1);
        int k = 0;
        for (int j = 0; j < n; ++j) {
          if (j == i)
            continue;
          TRef* other = ownOnly ? list->GetOwn(j) : list->Items(j);
          // Built from the base rather than read from the other trace, since traces later in the
          // loop have not been renamed yet.
          const UnicodeString linked = base.IsEmpty() ? other->FileName : base + u"_" + WavelengthText(other) + u".sor";
          zrv->Names[static_cast<size_t>(k)] = TString(AnsiString(linked).c_str());
          zrv->WideNames[static_cast<size_t>(k)] = TwString(linked.c_str());
          ++k;
        }
      }
      if (mode == 2) {
        current->Modified = 0;
        continue;
      }
      SaveOneOf(result, current);
    }
  } catch (...) {
    // current is null if the failure came before the first trace was fetched; the requested name
    // stands in.
    NoteWriteFailure(result, current != nullptr ? current->FileName : name);
  }
  return result;
}

bool TTraceFiles::MakeWavelengthNames(TRefList* list)
{
  if (list->Count() == 0)
    return true;
  // Copied before the loop, which may rename this very trace. "run.sor" at wavelength 1310 becomes
  // "run_1310.sor".
  const UnicodeString first = list->Items(0)->FileName;
  const UnicodeString base = WithoutExtension(first);
  const UnicodeString ext = ExtractFileExt(first);
  for (int i = 0; i < list->OwnCount(); ++i) {
    TRef* trace = list->GetOwn(i);
    trace->FileName = base + u"_" + WavelengthText(trace) + ext;
  }
  return true;
}
