// Resources: the directory block that tools/rcc compiles into a module,
// found through the module's exported WIN_RESOURCE_SYMBOL.
#include "win/rsrc.h"

#include <dlfcn.h>
#include <link.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "win/codepage.h"
#include "win/error.h"

namespace {

constexpr uint32_t kFormat = 1;
// Four 32-bit fields: the "RSRC" mark, the format, the total size and the entry count.
constexpr size_t kHeaderSize = 16;
// Six 32-bit fields: type, name, language, data offset, data length and the entry's own offset.
// Offsets count from the start of the block.
constexpr size_t kEntrySize = 24;
// When set in a type or name field, the other 31 bits are the offset of a string; when clear, the
// field is an ordinal.
constexpr uint32_t kNameFlag = 0x80000000u;

// Built byte by byte, so neither the host's byte order nor the alignment of p matters.
uint16_t Rd16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

uint32_t Rd32(const uint8_t* p)
{
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}

// A directory block whose header has been checked; entries and the offsets
// they hold are checked as they are read.
struct Directory {
  const uint8_t* base = nullptr;
  // The total from the header, which may be less than the buffer handed to OpenDirectory.
  size_t size = 0;
  uint32_t count = 0;

  // Callers keep i below count; OpenDirectory has made sure that count entries fit in the block.
  const uint8_t* Entry(uint32_t i) const { return base + kHeaderSize + i * kEntrySize; }
  uint32_t Type(uint32_t i) const { return Rd32(Entry(i)); }
  uint32_t Name(uint32_t i) const { return Rd32(Entry(i) + 4); }
  WORD Language(uint32_t i) const { return static_cast<WORD>(Rd32(Entry(i) + 8)); }

  bool DataOf(uint32_t i, const uint8_t*& data, DWORD& length) const
  {
    uint32_t offset = Rd32(Entry(i) + 12);
    // Subtracting instead of adding keeps the test from wrapping: with size 100 and offset 90, a
    // length of 20 fails because 20 > 10.
    uint32_t n = Rd32(Entry(i) + 16);
    if (offset > size || n > size - offset)
      return false;
    data = base + offset;
    length = n;
    return true;
  }

  // A string name: its characters (NUL-terminated in the block) and length.
  bool NameText(uint32_t field, const char16_t*& text, size_t& length) const
  {
    uint32_t offset = field & ~kNameFlag;
    // The text is used in place as char16_t, hence the even offset. Four bytes are the least a
    // name takes: its length and the NUL.
    if (offset % 2 || offset > size || size - offset < 4)
      return false;
    length = Rd16(base + offset);
    // The NUL must fit as well: with 10 bytes left from the offset, (10 - 2) / 2 gives 4 units,
    // enough for a length of 3 but not of 4.
    if ((size - offset - 2) / 2 < length + 1)
      return false;
    text = reinterpret_cast<const char16_t*>(base + offset + 2);
    return true;
  }
};

bool OpenDirectory(const void* block, size_t size, Directory& dir)
{
  const uint8_t* b = static_cast<const uint8_t*>(block);
  if (!b || size < kHeaderSize || std::memcmp(b, "RSRC", 4) != 0 || Rd32(b + 4) != kFormat)
    return false;
  uint32_t total = Rd32(b + 8);
  uint32_t count = Rd32(b + 12);
  // Dividing avoids an overflow in count * kEntrySize: a total of 64 leaves room for (64 - 16) /
  // 24 = 2 entries.
  if (total > size || total < kHeaderSize || count > (total - kHeaderSize) / kEntrySize)
    return false;
  dir.base = b;
  dir.size = total;
  dir.count = count;
  return true;
}

// A type or name asked for: an ordinal, "#123", or a string.
struct Key {
  bool isString = false;
  WORD ordinal = 0;
  std::u16string text;
};

Key MakeKey(LPCWSTR p)
{
  Key k;
  if (IS_INTRESOURCE(p)) {
    k.ordinal = static_cast<WORD>(reinterpret_cast<ULONG_PTR>(p));
    return k;
  }
  // "#123" becomes ordinal 123, while "#", "#12a" and "#70000" stay strings. The loop stops once v
  // passes 0xFFFF, so a long run of digits cannot wrap round into a valid ordinal.
  if (p[0] == u'#' && p[1]) {
    uint32_t v = 0;
    const char16_t* c = p + 1;
    while (*c >= u'0' && *c <= u'9' && v <= 0xFFFF)
      v = v * 10 + static_cast<uint32_t>(*c++ - u'0');
    if (!*c && v <= 0xFFFF) {
      k.ordinal = static_cast<WORD>(v);
      return k;
    }
  }
  k.isString = true;
  k.text = p;
  return k;
}

// An ordinal and a string never match each other, and a stored name that cannot be read matches
// nothing.
bool Matches(const Directory& dir, uint32_t field, const Key& key)
{
  if (!(field & kNameFlag))
    return !key.isString && field == key.ordinal;
  if (!key.isString)
    return false;
  const char16_t* text = nullptr;
  size_t length = 0;
  return dir.NameText(field, text, length) && win::EqualNoCase(std::u16string_view(text, length), key.text);
}

// The name as Win32 hands it to callbacks: an ordinal or a pointer.
LPWSTR NamePointer(const Directory& dir, uint32_t field)
{
  // Ordinal 0 comes out as null, just like an unreadable name, and the enumerations skip both.
  if (!(field & kNameFlag))
    return MAKEINTRESOURCEW(field);
  const char16_t* text = nullptr;
  size_t length = 0;
  if (!dir.NameText(field, text, length))
    return nullptr;
  return const_cast<LPWSTR>(text);
}

// Index of the resource chosen for (type, name, language), or the error.
bool Choose(const Directory& dir, LPCWSTR type, LPCWSTR name, WORD language, uint32_t& index, DWORD& error)
{
  if (!type || !name) {
    error = ERROR_INVALID_PARAMETER;
    return false;
  }
  Key typeKey = MakeKey(type);
  Key nameKey = MakeKey(name);
  // Best choice first. For 0x0407 the order is 0x0407, then 0x0007 (same primary language,
  // neutral), then 0.
  const WORD preferred[] = {language, static_cast<WORD>(MAKELANGID(PRIMARYLANGID(language), SUBLANG_NEUTRAL)),
                            static_cast<WORD>(MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL))};
  bool typeSeen = false;
  bool found = false;
  size_t rank = std::size(preferred);
  for (uint32_t i = 0; i < dir.count; ++i) {
    if (!Matches(dir, dir.Type(i), typeKey))
      continue;
    typeSeen = true;
    if (!Matches(dir, dir.Name(i), nameKey))
      continue;
    // A language outside the list ranks 3, equal to the starting rank, so it is taken only while
    // nothing has been found. It thus serves as a last resort, and among equal ranks the first
    // entry wins.
    size_t r = std::find(std::begin(preferred), std::end(preferred), dir.Language(i)) - std::begin(preferred);
    if (!found || r < rank) {
      found = true;
      rank = r;
      index = i;
    }
  }
  // Tells a missing type from a type that exists without the name asked for.
  if (!found)
    error = typeSeen ? ERROR_RESOURCE_NAME_NOT_FOUND : ERROR_RESOURCE_TYPE_NOT_FOUND;
  return found;
}

// The directory of a loaded module: the block exported under the resource
// symbol by the module itself (dlsym would also find one of a library the
// module uses).
bool ModuleDirectory(HMODULE module, Directory& dir)
{
  // A null module stands for the main program.
  void* handle = module ? static_cast<void*>(module) : dlopen(nullptr, RTLD_LAZY);
  if (!handle)
    return false;
  void* symbol = dlsym(handle, WIN_RESOURCE_SYMBOL);
  if (!symbol)
    return false;
  struct link_map* own = nullptr;
  struct link_map* holder = nullptr;
  Dl_info info;
  if (dlinfo(handle, RTLD_DI_LINKMAP, &own) != 0 ||
      !dladdr1(symbol, &info, reinterpret_cast<void**>(&holder), RTLD_DL_LINKMAP) || own != holder)
    return false;
  // The block carries its own size; the header is all that is read first.
  const uint8_t* b = static_cast<const uint8_t*>(symbol);
  // The mark is checked before the size field behind it is believed.
  if (std::memcmp(b, "RSRC", 4) != 0)
    return false;
  return OpenDirectory(symbol, Rd32(b + 8), dir);
}

// A resource handle is simply the address of its entry in the block.
const uint8_t* EntryOf(HRSRC resource) { return reinterpret_cast<const uint8_t*>(resource); }

// The bundle holding string uID and the string in it.
bool FindString(HINSTANCE instance, UINT id, const char16_t*& text, size_t& length)
{
  if (id > 0xFFFF) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return false;
  }
  // Strings are stored in bundles of 16, numbered from 1: id 35 is in bundle (35 >> 4) + 1 = 3, at
  // position 35 & 15 = 3.
  HRSRC res = FindResourceW(instance, MAKEINTRESOURCEW((id >> 4) + 1), RT_STRING);
  if (!res)
    return false;
  const uint8_t* data = static_cast<const uint8_t*>(LoadResource(instance, res));
  size_t units = SizeofResource(instance, res) / 2;
  size_t at = 0;
  // Each string is a length unit followed by that many characters, so the ones before it are
  // stepped over by their lengths. An unused position is a length of 0 and still takes its one
  // unit.
  for (UINT k = 0; k < (id & 15); ++k) {
    if (at >= units)
      return false;
    at += 1 + Rd16(data + at * 2);
  }
  if (at >= units)
    return false;
  length = Rd16(data + at * 2);
  // at is below units here, so the subtraction cannot wrap.
  if (length > units - at - 1)
    return false;
  text = reinterpret_cast<const char16_t*>(data + (at + 1) * 2);
  return true;
}

}  // namespace

namespace win::detail {

// The same search as FindResourceExW, but over a block given by address; errors come back in the
// result and the last error is left alone.
ResourceLookup FindInDirectory(const void* directory, size_t size, LPCWSTR type, LPCWSTR name, WORD language)
{
  ResourceLookup result;
  Directory dir;
  if (!OpenDirectory(directory, size, dir)) {
    result.error = ERROR_RESOURCE_DATA_NOT_FOUND;
    return result;
  }
  uint32_t index = 0;
  const uint8_t* data = nullptr;
  if (!Choose(dir, type, name, language, index, result.error))
    return result;
  if (!dir.DataOf(index, data, result.size)) {
    result.error = ERROR_RESOURCE_DATA_NOT_FOUND;
    return result;
  }
  result.data = data;
  return result;
}

}  // namespace win::detail

extern "C" {

HRSRC WINAPI FindResourceExW(HMODULE hModule, LPCWSTR lpType, LPCWSTR lpName, WORD wLanguage)
{
  Directory dir;
  if (!ModuleDirectory(hModule, dir)) {
    SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
    return nullptr;
  }
  uint32_t index = 0;
  DWORD error = 0;
  const uint8_t* data = nullptr;
  DWORD size = 0;
  if (!Choose(dir, lpType, lpName, wLanguage, index, error)) {
    SetLastError(error);
    return nullptr;
  }
  // The data range is checked before the handle is given out, because LoadResource and
  // SizeofResource read the entry without checking it again.
  if (!dir.DataOf(index, data, size)) {
    SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
    return nullptr;
  }
  return reinterpret_cast<HRSRC>(const_cast<uint8_t*>(dir.Entry(index)));
}

HRSRC WINAPI FindResourceW(HMODULE hModule, LPCWSTR lpName, LPCWSTR lpType)
{
  // The type and name trade places: this call takes the name first, FindResourceExW the type.
  return FindResourceExW(hModule, lpType, lpName, MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL));
}

HGLOBAL WINAPI LoadResource(HMODULE, HRSRC hResInfo)
{
  if (!hResInfo) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  // An entry records its own offset, which leads back to the block.
  const uint8_t* entry = EntryOf(hResInfo);
  // The entry with index 1 lies at 16 + 24 = 40 and records 40, so subtracting that gives the
  // block's start.
  const uint8_t* base = entry - Rd32(entry + 20);
  return const_cast<uint8_t*>(base + Rd32(entry + 12));
}

// LoadResource already returns the address of the data, so there is nothing left to lock.
LPVOID WINAPI LockResource(HGLOBAL hResData) { return hResData; }

DWORD WINAPI SizeofResource(HMODULE, HRSRC hResInfo)
{
  if (!hResInfo) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  return Rd32(EntryOf(hResInfo) + 16);
}

// LoadResource allocates nothing, so nothing is released; FALSE is this call's answer for success.
BOOL WINAPI FreeResource(HGLOBAL) { return FALSE; }

int WINAPI LoadStringW(HINSTANCE hInstance, UINT uID, LPWSTR lpBuffer, int cchBufferMax)
{
  if (!lpBuffer || cchBufferMax < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const char16_t* text = nullptr;
  size_t length = 0;
  if (!FindString(hInstance, uID, text, length)) {
    if (cchBufferMax > 0)
      lpBuffer[0] = 0;
    return 0;
  }
  // With a size of 0, lpBuffer is really the address of a pointer, which is set to the text inside
  // the module. That text has no NUL after it, so the caller must use the returned length.
  if (cchBufferMax == 0) {
    *reinterpret_cast<LPCWSTR*>(lpBuffer) = text;
    return static_cast<int>(length);
  }
  // One unit is kept for the NUL: a text of 8 in a buffer of 5 is cut to 4, and 4 is returned.
  size_t n = std::min(length, static_cast<size_t>(cchBufferMax) - 1);
  std::memcpy(lpBuffer, text, n * sizeof(WCHAR));
  lpBuffer[n] = 0;
  return static_cast<int>(n);
}

int WINAPI LoadStringA(HINSTANCE hInstance, UINT uID, LPSTR lpBuffer, int cchBufferMax)
{
  // Unlike LoadStringW, a size of 0 is refused: the module holds only UTF-16 text, so there are no
  // bytes to point at.
  if (!lpBuffer || cchBufferMax <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const char16_t* text = nullptr;
  size_t length = 0;
  if (!FindString(hInstance, uID, text, length)) {
    lpBuffer[0] = 0;
    return 0;
  }
  std::string bytes = win::WideToMultiByte(CP_ACP, std::u16string_view(text, length));
  // The limit and the result count bytes after conversion, not UTF-16 units.
  size_t n = std::min(bytes.size(), static_cast<size_t>(cchBufferMax) - 1);
  std::memcpy(lpBuffer, bytes.data(), n);
  lpBuffer[n] = 0;
  return static_cast<int>(n);
}

BOOL WINAPI EnumResourceNamesW(HMODULE hModule, LPCWSTR lpType, ENUMRESNAMEPROCW lpEnumFunc, LONG_PTR lParam)
{
  Directory dir;
  if (!ModuleDirectory(hModule, dir)) {
    SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
    return FALSE;
  }
  if (!lpType || !lpEnumFunc) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  Key typeKey = MakeKey(lpType);
  bool any = false;
  bool havePrevious = false;
  uint32_t previous = 0;
  for (uint32_t i = 0; i < dir.count; ++i) {
    if (!Matches(dir, dir.Type(i), typeKey))
      continue;
    // Entries are sorted, so the languages of one name are neighbours.
    uint32_t name = dir.Name(i);
    if (havePrevious && name == previous)
      continue;
    // Remembered before the name is read, so an unreadable one is skipped together with its other
    // languages.
    havePrevious = true;
    previous = name;
    LPWSTR pointer = NamePointer(dir, name);
    if (!pointer)
      continue;
    any = true;
    // The callback gets lpType just as the caller passed it, so "#5" stays a string there.
    if (!lpEnumFunc(hModule, lpType, pointer, lParam)) {
      SetLastError(ERROR_RESOURCE_ENUM_USER_STOP);
      return FALSE;
    }
  }
  // Also reached when the type exists but none of its names could be handed out.
  if (!any) {
    SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
    return FALSE;
  }
  return TRUE;
}

BOOL WINAPI EnumResourceTypesW(HMODULE hModule, ENUMRESTYPEPROCW lpEnumFunc, LONG_PTR lParam)
{
  Directory dir;
  if (!ModuleDirectory(hModule, dir)) {
    SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
    return FALSE;
  }
  if (!lpEnumFunc) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  bool havePrevious = false;
  uint32_t previous = 0;
  for (uint32_t i = 0; i < dir.count; ++i) {
    uint32_t type = dir.Type(i);
    // Relies on the sorted entries too: a type is reported once because its entries are
    // neighbours.
    if (havePrevious && type == previous)
      continue;
    havePrevious = true;
    previous = type;
    LPWSTR pointer = NamePointer(dir, type);
    if (!pointer)
      continue;
    if (!lpEnumFunc(hModule, pointer, lParam)) {
      SetLastError(ERROR_RESOURCE_ENUM_USER_STOP);
      return FALSE;
    }
  }
  // An empty directory counts as success here, whereas EnumResourceNamesW fails when it has
  // nothing to report.
  return TRUE;
}

}  // extern "C"
