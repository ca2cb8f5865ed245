// The report builder: lays out the full or the brief report of a list of
// traces onto its PDF back-end, with a header and a footer on every page.
#pragma once

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "rengine/FontConstructionData.h"
#include "rengine/FontParams.h"
#include "rengine/ImageData.h"
#include "rengine/Printable.h"
#include "rengine/PrinterPodofoBackend.h"
#include "rengine/Reporter.h"
#include "tracereport/ResourcesLoader.h"
#include "tracereport/TraceItem.h"

class TLenUnit;

namespace treport {

class TraceReporter {
public:
  // Throws ReportInitializationException when the back-end cannot be made.
  TraceReporter(const FontParams& font, unsigned plotResolution, bool landscape);
  TraceReporter(const FontParams& font, FontConstructionData& preparedFont, unsigned plotResolution, bool landscape);

  void GenerateFullReport(const TraceItems& items, TLenUnit& units);
  void GenerateBriefReport(const TraceItems& items, TLenUnit& units);

  // The contents of each report, without printing them.
  rengine::PrintablePtr BuildFullReport(const TraceItems& items, TLenUnit& units);
  rengine::PrintablePtr BuildBriefReport(const TraceItems& items, TLenUnit& units);

  void WriteTo(std::ostream& out);
  void SerializeTo(std::vector<uint8_t>& out);
  size_t GetSerializedSize();

  void SetHeaderText(const std::string& text) { _headerText = text; }
  void SetFooterText(const std::string& text) { _footerText = text; }
  void SetAuthor(const std::string& text) { _backend->SetAuthor(text); }
  void SetCreator(const std::string& text) { _backend->SetCreator(text); }
  void SetTitle(const std::string& text) { _backend->SetTitle(text); }
  void SetSubject(const std::string& text) { _backend->SetSubject(text); }
  void SetLogo(ImageData logo);
  bool HasLogo() const { return _hasLogo; }
  void AttachFile(const uint8_t* data, size_t size, const std::string& name);
  bool LoadResourceDll(const char* utf8Path) { return _captions.LoadResourceDll(utf8Path); }
  const ResourcesLoader& Captions() const { return _captions; }

  // The page placer with its headers, footers and stylesheet.
  std::unique_ptr<rengine::Reporter> MakeReporter(const rengine::Margins& margins, rengine::PrintablePtr contents);

private:
  void PrintContents(rengine::PrintablePtr contents);

  ResourcesLoader _captions;
  std::string _headerText;
  std::string _footerText;
  std::unique_ptr<rengine::PrinterPodofoBackend> _backend;
  unsigned _plotResolution;
  bool _hasLogo = false;
  ImageData _logo;
};

}  // namespace treport
