// Lists, streams, ini files and the registry in one include.
#pragma once

#include "vcl/IniFiles.h"
#include "vcl/Registry.h"
#include "vcl/Set.h"
#include "vcl/TEncoding.h"
#include "vcl/TList.h"
#include "vcl/TObject.h"
#include "vcl/TStream.h"
#include "vcl/TStringList.h"
#include "vcl/Types.h"
