// The files embedded in a PDF held in memory: list, extract, remove, write anew.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace rengine {

class PdfFileExtractor {
public:
  // Throws RengineException "Error during opening or parsing pdf file" when
  // the PDF library cannot load or scan the document.
  PdfFileExtractor(const uint8_t* data, size_t dataLen);
  // Reads the whole file first; an empty read throws "Can't read pdf file".
  explicit PdfFileExtractor(const std::string& path);
  ~PdfFileExtractor();

  PdfFileExtractor(const PdfFileExtractor&) = delete;
  PdfFileExtractor& operator=(const PdfFileExtractor&) = delete;

  // One name per named Filespec dictionary, in document object order.
  std::vector<std::string> GetEmbeddedFilesNames() const;
  // The decoded bytes of the first file of that name; empty when there is
  // none. A stream that cannot be decoded throws RengineException.
  std::vector<uint8_t> GetEmbeddedFile(const std::string& name) const;
  // The same for the index-th name of GetEmbeddedFilesNames, so that files
  // sharing one name each give their own bytes.
  std::vector<uint8_t> GetEmbeddedFileAt(size_t index) const;
  // Removes the first file of that name: its Filespec dictionary, its
  // embedded stream and its entry in the EmbeddedFiles name tree.
  bool RemoveEmbeddedFile(const std::string& name);
  bool RemoveEmbeddedFileAt(size_t index);
  // The whole document written anew (not as an incremental update).
  std::vector<uint8_t> Serialize() const;

private:
  struct Impl;
  std::unique_ptr<Impl> _impl;
};

}  // namespace rengine
