/*
 * Lists the .sor files embedded in a PDF and reads them as traces on request. The constructor
 * opens the PDF and fills two parallel lists, names and attachment positions, which Read uses
 * together. Failures while opening are thrown as BrantelUIException, while an attachment that
 * cannot be extracted only gives a result without data.
 */
#include "appcore/SorFromPdfExtractor.h"

#include <exception>

#include "appcore/BrantelUIException.h"
#include "devui/FatalAssertion.h"
#include "devui/UnicodeUtils.h"
#include "rengine/PdfFileExtractor.h"
#include "rengine/RengineException.h"
#include "sor/SorBytes.h"
#include "sor/TSorData.h"

namespace {
constexpr const char* kAssertSource = "SorFromPdfExtractor";
}  // namespace

SorFromPdfExtractor::SorFromPdfExtractor(const CString& pdfPath)
{
  try {
    pdfFileExtractor = std::make_unique<rengine::PdfFileExtractor>(WideToUtf8String(pdfPath.GetString()));
    const std::vector<std::string> names = pdfFileExtractor->GetEmbeddedFilesNames();
    for (size_t i = 0; i < names.size(); ++i) {
      if (!IsSorFileName(names[i]))
        continue;
      // Both lists grow together. With "a.txt", "b.sor" and "c.sor" the positions are 1 and 2, so
      // trace number 1 reads attachment 2.
      sorDataFileNames.push_back(names[i]);
      embeddedIndexes.push_back(i);
    }
  } catch (const rengine::RengineException& e) {
    throw BrantelUIException(e.GetMessage());
  } catch (const std::exception& e) {
    throw BrantelUIException(e.what());
  }
}

SorFromPdfExtractor::~SorFromPdfExtractor() = default;

bool SorFromPdfExtractor::IsSorFileName(const std::string& name)
{
  // The length test keeps the subtraction from wrapping on short names. The comparison is
  // case-sensitive, so "X.SOR" is not listed.
  return name.size() >= 4 && name.compare(name.size() - 4, 4, ".sor") == 0;
}

ExtractedSorData SorFromPdfExtractor::ReadSorData(size_t sorDataNum) { return Read(sorDataNum, false); }

ExtractedSorData SorFromPdfExtractor::ReadSorDataBrief(size_t sorDataNum) { return Read(sorDataNum, true); }

ExtractedSorData SorFromPdfExtractor::Read(size_t sorDataNum, bool brief)
{
  // The number counts the listed .sor files, not all attachments.
  FATAL_ASSERT(sorDataNum < sorDataFileNames.size());
  const std::string& fileName = sorDataFileNames[sorDataNum];
  FATAL_ASSERT(fileName.length() > 0);
  ExtractedSorData result;
  std::vector<uint8_t> bytes;
  try {
    bytes = pdfFileExtractor->GetEmbeddedFileAt(embeddedIndexes[sorDataNum]);
  } catch (const std::exception&) {
    // A stream that cannot be decoded gives no trace, as a damaged one.
    result.name = CString(Utf8ToWideString(fileName).c_str());
    return result;
  }
  // An empty attachment returns without even a name, unlike one that fails to decode.
  if (bytes.empty())
    return result;
  result.name = CString(Utf8ToWideString(fileName).c_str());
  result.data = brief ? ReadSorBytesBrief(bytes.data(), bytes.size()) : ReadSorBytes(bytes.data(), bytes.size());
  return result;
}
