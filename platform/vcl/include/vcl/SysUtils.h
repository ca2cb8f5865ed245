// The run-time's free functions in one include.
#pragma once

#include "vcl/AnsiString.h"
#include "vcl/DateTime.h"
#include "vcl/Exception.h"
#include "vcl/FileUtils.h"
#include "vcl/FloatConvert.h"
#include "vcl/Format.h"
#include "vcl/FormatSettings.h"
#include "vcl/StringFunctions.h"
#include "vcl/UnicodeString.h"
