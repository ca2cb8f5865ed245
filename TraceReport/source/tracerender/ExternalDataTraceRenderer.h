// Returns an image given from outside, whatever size is asked for; it has no
// bidirectional or several-traces rendering.
#pragma once

#include "tracerender/TraceRenderer.h"

namespace treport {

class ExternalDataTraceRenderer : public TraceRenderer {
public:
  explicit ExternalDataTraceRenderer(ImageData image) : _image(std::move(image)) {}
  void RenderTrace(int, int, bool, const TSorData&, TLenUnit&, RenderedTrace& result) override;
  void RenderBidir(int, int, bool, const TSorData&, const TSorData&, TLenUnit&, RenderedTrace& result) override;
  void RenderTraces(int, int, bool, std::vector<const TSorData*>, TLenUnit&, RenderedTrace& result) override;

private:
  ImageData _image;
};

}  // namespace treport
