// A report builder that could not be made.
#pragma once

#include "tracereport/TreportException.h"

namespace treport {

class ReportInitializationException : public TreportException {
public:
  using TreportException::TreportException;
  ~ReportInitializationException() override;
  const char* what() const noexcept override;
};

}  // namespace treport
