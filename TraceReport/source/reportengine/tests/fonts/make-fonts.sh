#!/bin/sh
# Makes the test fonts of other kinds than TrueType, named as the common
# families the programs ask for, so that a lookup by name lands on them: a Type 1
# font ("Courier New") and an OpenType font with CFF outlines ("Arial"), both cut to printable ASCII from the Liberation fonts (SIL OFL).
# Needs fontforge (Debian fontforge-nox); the outputs are committed.
set -e
cd "$(dirname "$0")"
fontforge -lang=ff -c '
Open("/usr/share/fonts/truetype/liberation/LiberationMono-Regular.ttf")
SelectAll(); SelectInvert(); Select(0u0020, 0u007e); SelectInvert(); Clear()
SetFontNames("CourierNew-Type1Test", "Courier New", "Courier New Type1 Test")
Generate("CourierNew-Type1Test.pfb")
Close()
Open("/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf")
Select(0u0020, 0u007e); SelectInvert(); Clear()
SetFontNames("Arial-CFFTest", "Arial", "Arial CFF Test")
Generate("Arial-CFFTest.otf")
Close()
'
