// Reads the statements of a preprocessed script into resources.
#pragma once

#include <filesystem>
#include <vector>

#include "DialogTemplate.h"
#include "Expression.h"
#include "MenuTemplate.h"
#include "Resource.h"
#include "StringTable.h"
#include "Token.h"
#include "VersionInfo.h"

namespace rcc {

// Works as a one-pass reader: the token list is held whole, and the private methods share the
// cursor pos_ instead of passing a position to one another.
class Parser {
public:
  Parser(std::vector<Token> tokens, std::vector<std::filesystem::path> includeDirs, uint16_t defaultLanguage);

  // All resources, string bundles included, sorted by type, name and
  // language; fails on a duplicate.
  std::vector<Resource> Parse();

  // Files the script's resources were read from.
  const std::vector<std::filesystem::path>& DataFiles() const { return dataFiles_; }

private:
  const Token& Peek(size_t ahead = 0) const;
  const Token& Next();
  // No end token is needed, since the end is simply pos_ reaching the list size; an empty list is
  // at its end from the start.
  bool AtEnd() const { return pos_ >= tokens_.size(); }
  bool PeekKeyword(const char* word, size_t ahead = 0) const;
  bool PeekBegin() const;
  bool PeekEnd() const;
  void ExpectBegin(const char* what);
  void ExpectComma(const char* what);
  bool SkipComma();
  // Being [[noreturn]], this has to leave by throwing or by ending the program; returning normally
  // would be undefined behaviour.
  [[noreturn]] void Fail(const Token& at, const std::string& message) const;

  ExprValue Number();
  uint16_t Word(const char* what);
  // Signed, unlike Word, so the result covers -32768 to 32767.
  int16_t Coordinate(const char* what);
  std::u16string Text(const char* what);
  ResourceId Name();
  uint16_t Language();
  void SkipMemoryFlags();
  // Takes the language by non-const reference, so the caller's value can change while the bool is
  // returned separately.
  bool CommonOption(uint16_t& language);

  void StringTableStatement();
  void DialogStatement(const ResourceId& name, bool extended, const SourcePos& pos);
  DialogControl Control(const Token& keyword);
  void MenuStatement(const ResourceId& name, bool extended, const SourcePos& pos);
  std::vector<MenuItem> MenuItems(bool extended);
  void VersionStatement(const ResourceId& name, const SourcePos& pos);
  VersionNode VersionEntry();
  void FileStatement(const ResourceId& name, uint16_t type, const SourcePos& pos);
  void RcDataStatement(const ResourceId& name, const SourcePos& pos);
  std::vector<uint8_t> ReadDataFile(const Token& fileName);

  void Add(ResourceId type, ResourceId name, uint16_t language, std::vector<uint8_t> data, const SourcePos& pos);

  std::vector<Token> tokens_;
  size_t pos_ = 0;
  std::vector<std::filesystem::path> includeDirs_;
  uint16_t language_;
  StringTable strings_;
  std::vector<Resource> resources_;
  // DataFiles() returns a reference to this vector, so that reference must not outlive the parser.
  std::vector<std::filesystem::path> dataFiles_;
};

}  // namespace rcc
