/*
 * Turns a font family name into the path of a TrueType file that the PDF writer can embed.
 * Fontconfig ranks the installed fonts for the family; the fonts staged beside the program and two
 * fixed paths follow as fallbacks. ResolveFontFile tries these candidates in order, inspects each
 * with FreeType and returns the first that passes. The fontconfig configuration and the set of
 * logged paths live for the whole process, and one mutex guards their use.
 */
#include "FontFileResolver.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_FONT_FORMATS_H
#include FT_TRUETYPE_TABLES_H
#include FT_TRUETYPE_TAGS_H

#include <podofo/podofo.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <set>
#include <system_error>

namespace rengine::impl {

namespace {

// The fonts a report may use: those of the packages the tree installs, the
// common faces the programs name mapped onto their metric twins among
// them, so that a report comes out alike on every machine.
constexpr const char* ProjectFontConfig = R"(<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">
<fontconfig>
  <dir>/usr/share/fonts/truetype/dejavu</dir>
  <dir>/usr/share/fonts/truetype/liberation</dir>
  <cachedir prefix="xdg">fontconfig</cachedir>
  <alias><family>Courier New</family><prefer><family>Liberation Mono</family></prefer></alias>
  <alias><family>Courier</family><prefer><family>Liberation Mono</family></prefer></alias>
  <alias><family>monospace</family><prefer><family>Liberation Mono</family><family>DejaVu Sans Mono</family></prefer></alias>
  <alias><family>Arial</family><prefer><family>Liberation Sans</family></prefer></alias>
  <alias><family>Helvetica</family><prefer><family>Liberation Sans</family></prefer></alias>
  <alias><family>Tahoma</family><prefer><family>Liberation Sans</family></prefer></alias>
  <alias><family>MS Sans Serif</family><prefer><family>Liberation Sans</family></prefer></alias>
  <alias><family>Arial Narrow</family><prefer><family>Liberation Sans Narrow</family></prefer></alias>
  <alias><family>Times New Roman</family><prefer><family>Liberation Serif</family></prefer></alias>
  <alias><family>Times</family><prefer><family>Liberation Serif</family></prefer></alias>
  <alias><family>sans-serif</family><prefer><family>DejaVu Sans</family><family>Liberation Sans</family></prefer></alias>
  <alias><family>serif</family><prefer><family>DejaVu Serif</family><family>Liberation Serif</family></prefer></alias>
</fontconfig>
)";

// Where a font lookup of the project ends when everything else failed.
const char* const LastResortFonts[] = {
    "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
    "/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf",
};

std::filesystem::path ProgramFolder()
{
  std::error_code error;
  // On Linux this link names the running executable whatever the working folder is.
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::filesystem::path() : self.parent_path();
}

// The fonts staged beside the running program, in name order.
std::vector<std::string> StagedFonts()
{
  std::vector<std::string> files;
  const std::filesystem::path folder = ProgramFolder() / "share" / "fonts";
  std::error_code error;
  // With the error argument a folder that does not exist gives an empty range instead of an
  // exception, so staging no fonts is allowed.
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    std::string extension = entry.path().extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(), ::tolower);
    if (extension == ".ttf")
      files.push_back(entry.path().string());
  }
  // Directory order is unspecified; sorting keeps the choice of font the same from run to run.
  std::sort(files.begin(), files.end());
  return files;
}

struct ConfigDeleter {
  void operator()(FcConfig* config) const { FcConfigDestroy(config); }
};

// The configuration is made once: FONTCONFIG_FILE, where the user set it,
// or the project's own.
FcConfig* LookupConfig()
{
  // The static is initialised once, and a failure is kept too: the result stays null, later
  // lookups get no fontconfig candidates, and the staged and last-resort fonts have to serve.
  static std::unique_ptr<FcConfig, ConfigDeleter> config = [] {
    std::unique_ptr<FcConfig, ConfigDeleter> made;
    const char* named = std::getenv("FONTCONFIG_FILE");
    // An empty variable counts as unset. Where it is set, fontconfig reads the variable itself
    // during the load.
    if (named && *named) {
      made.reset(FcInitLoadConfigAndFonts());
    } else {
      made.reset(FcConfigCreate());
      if (made &&
          !FcConfigParseAndLoadFromMemory(made.get(), reinterpret_cast<const FcChar8*>(ProjectFontConfig), FcTrue))
        made.reset();
      // Parsing only records the font folders; this call scans them, and without it the sort would
      // have no fonts to choose from.
      if (made)
        FcConfigBuildFonts(made.get());
    }
    return made;
  }();
  return config.get();
}

// Guards both the fontconfig calls and the set of logged paths. It is not recursive, so
// FontFileCandidates must not be called with it held.
std::mutex& LookupMutex()
{
  static std::mutex mutex;
  return mutex;
}

// The caller must hold LookupMutex, as the set has no lock of its own. It is keyed by path alone,
// so a file refused for one family is not reported again for another.
void LogRefusedOnce(const std::string& family, const std::string& path, const std::string& why)
{
  static std::set<std::string> logged;
  if (!logged.insert(path).second)
    return;
  std::fprintf(stderr, "report font \"%s\": %s is not used (%s); trying the next font\n", family.c_str(), path.c_str(),
               why.c_str());
}

std::vector<std::string> FontconfigCandidates(const std::string& family)
{
  std::vector<std::string> files;
  FcConfig* config = LookupConfig();
  if (!config)
    return files;
  FcPattern* pattern = FcPatternCreate();
  if (!pattern)
    return files;
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  FcPatternAddInteger(pattern, FC_WEIGHT, FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pattern, FC_SLANT, FC_SLANT_ROMAN);
  // The substitution applies the configured aliases, so that Arial comes to prefer Liberation
  // Sans; the defaults then fill in what the pattern leaves open. Fontconfig expects both before
  // sorting.
  FcConfigSubstitute(config, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  // FcFalse turns trimming off, so fonts that add no new characters stay in the list and can stand
  // in when a better match is refused.
  FcFontSet* sorted = FcFontSort(config, pattern, FcFalse, nullptr, &result);
  if (sorted) {
    for (int i = 0; i < sorted->nfont; ++i) {
      FcChar8* file = nullptr;
      // The string belongs to the pattern in the set, so it is copied before the set is destroyed.
      if (FcPatternGetString(sorted->fonts[i], FC_FILE, 0, &file) == FcResultMatch && file)
        files.emplace_back(reinterpret_cast<const char*>(file));
    }
    FcFontSetDestroy(sorted);
  }
  FcPatternDestroy(pattern);
  return files;
}

}  // namespace

// The checks run from cheap to costly and the first failure gives the reason. Each call starts its
// own FreeType library, so no FreeType state is shared between threads and no lock is needed.
std::string WhyFontFileUnusable(const std::string& path)
{
  std::error_code error;
  if (path.empty() || !std::filesystem::is_regular_file(path, error))
    return "no such font file";
  // The PDF library decides the font kind by the file's name.
  if (PoDoFo::PdfFontMetrics::FontTypeFromFilename(path.c_str()) != PoDoFo::ePdfFontType_TrueType)
    return "not a TrueType font by its name";
  FT_Library library = nullptr;
  if (FT_Init_FreeType(&library) != 0)
    return "the font library cannot start";
  std::string why;
  FT_Face face = nullptr;
  if (FT_New_Face(library, path.c_str(), 0, &face) != 0) {
    why = "not a font file";
  } else {
    const char* format = FT_Get_Font_Format(face);
    // With a null buffer and a length of 0, FT_Load_Sfnt_Table merely reports the table's size; a
    // size of 0 counts as no table.
    FT_ULong glyphTable = 0;
    if (!format || std::string(format) != "TrueType")
      why = std::string(format ? format : "unknown") + " outlines, not a TrueType font";
    else if (face->num_faces != 1)
      why = "a font collection";
    else if (FT_Load_Sfnt_Table(face, TTAG_glyf, 0, nullptr, &glyphTable) != 0 || glyphTable == 0)
      why = "no TrueType glyph table";
    // The face has to go before the library it was opened with.
    FT_Done_Face(face);
  }
  FT_Done_FreeType(library);
  return why;
}

// The staged and last-resort fonts are appended whatever the family is. A file may appear twice,
// for instance when fontconfig has already offered DejaVuSans.ttf.
std::vector<std::string> FontFileCandidates(const std::string& family)
{
  std::vector<std::string> files;
  {
    // The lock covers the fontconfig lookup alone and is released before the folder is scanned.
    std::lock_guard<std::mutex> lock(LookupMutex());
    files = FontconfigCandidates(family);
  }
  for (const std::string& staged : StagedFonts())
    files.push_back(staged);
  for (const char* last : LastResortFonts)
    files.emplace_back(last);
  return files;
}

std::string ResolveFontFile(const std::string& family)
{
  for (const std::string& file : FontFileCandidates(family)) {
    const std::string why = WhyFontFileUnusable(file);
    if (why.empty())
      return file;
    // Taken just for the logging; the font files themselves are examined without the lock.
    std::lock_guard<std::mutex> lock(LookupMutex());
    LogRefusedOnce(family, file, why);
  }
  return std::string();
}

}  // namespace rengine::impl
