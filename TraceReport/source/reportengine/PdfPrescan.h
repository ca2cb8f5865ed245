// A look at the raw bytes of a PDF before the PDF library parses it: the
// library's parser recurses once per nested dictionary without a limit, and
// inflates object and cross-reference streams without one, so a small file
// can exhaust the stack or the memory. Such files are refused here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace rengine::impl {

// Deepest nesting of dictionaries and arrays accepted.
constexpr int MaxPdfNesting = 256;
// Largest inflated object or cross-reference stream accepted.
constexpr size_t MaxPdfStructureStream = size_t(64) << 20;

// Empty when the library may parse the bytes; else why not.
std::string PrescanPdf(const uint8_t* data, size_t size);

}  // namespace rengine::impl
