// Captures: the analysed picture and the clean frame side by side, saved as
// an image file whose description property holds the summary text, opened
// again into the document, and described for the file manager.
#pragma once

#include <string>
#include <vector>

#include "BitmapDocument.h"

// "Capture" and the next number after the largest of the folder's
// Capture<digits>.png, at least three digits.
CString NextCaptureName(const CString& folder);
HRESULT ComposeCapture(CBitmapDocument& document);
HRESULT CopyPixels(BitmapData& destination, IBitmapImage* source, const RECT& sourceRect, LONG offsetX);
// Negative on an imaging failure, 1 when cancelled or refused, else the last
// imaging result. The file is written beside the old one and renamed over
// it, so a failure leaves the old one as it was.
HRESULT SaveImage(CBitmapDocument& document, const CString& folder, const CString& extension, const CString& name,
                  CWnd* parent);
// 0 done, 1 not done, negative an imaging failure.
HRESULT WriteDescription(CBitmapDocument& document, const CString& path, const std::string& text);
std::string ReadDescription(CBitmapDocument& document, const CString& path);
IBitmapImage* LoadImageFile(CBitmapDocument& document, const CString& path);
IBitmapImage* LoadAnalysedHalf(CBitmapDocument& document, const CString& path);
// Negative on failure; FiberDefectAnalyserException when the analyser for
// the capture's scope cannot be set up.
HRESULT OpenCapture(CBitmapDocument& document, const CString& path);
CString ResultText(CBitmapDocument& document, const CString& path);
std::vector<CString> ListJpegEncoders(CBitmapDocument& document);
// The MIME type of the encoder an extension asks for; empty for none.
CString MimeTypeOfExtension(const CString& extension);
