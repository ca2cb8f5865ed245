#!/bin/sh
# ExportedNames.sh MODULE: the module's defined dynamic functions are exactly
# the 14 of the interface.
set -eu
expected="RwAddTraceToTracesList
RwCopyPageBitmap
RwCreateTracePreview
RwCreateTracesList
RwFreeReportPreview
RwFreeTracesList
RwGenerateBriefReport
RwGenerateFullReport
RwGetPreviewPagesCount
RwIsResourceDllLoaded
RwLoadReportPreviewSpecificResourceDll
RwLoadResourceDll
RwSetLogoImageData
RwUnloadResourceDll"
actual=$(nm -D --defined-only "$1" | awk '$2 == "T" || $2 == "W" { print $3 }' | LC_ALL=C sort)
if [ "$actual" != "$expected" ]; then
  echo "exported functions differ:"
  echo "$actual"
  exit 1
fi
