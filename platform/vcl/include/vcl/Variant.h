// Variant and OleVariant: a VARIANT (win/oleauto.h) with value semantics,
// conversions and late-bound automation calls by name; TAutoArgs<N>, the
// argument lists of those calls (1-based).
//
// Conversions go through VariantChangeType with the machine's locale
// (decimal comma); one that cannot be made throws EVariantTypeCastError
// "Could not convert variant of type (OleStr) into type (Integer)", one out
// of range EVariantOverflowError. A call on a variant that holds no object
// throws EVariantInvalidOpError; a failed call EOleSysError (ComObj.h) with
// the HRESULT's message, or EOleException with the server's description when
// the server raised one (DISP_E_EXCEPTION).
#pragma once

#include <type_traits>
#include <vector>

#include "vcl/Exception.h"
#include "vcl/UnicodeString.h"
#include "win/oleauto.h"

namespace vcl {

class EVariantError : public Exception {
public:
  explicit EVariantError(const UnicodeString& message) : Exception(message) {}
};
class EVariantTypeCastError : public EVariantError {
public:
  explicit EVariantTypeCastError(const UnicodeString& message) : EVariantError(message) {}
};
class EVariantOverflowError : public EVariantError {
public:
  explicit EVariantOverflowError(const UnicodeString& message) : EVariantError(message) {}
};
class EVariantInvalidOpError : public EVariantError {
public:
  explicit EVariantInvalidOpError(const UnicodeString& message) : EVariantError(message) {}
};

class TAutoArgsBase;

class Variant {
public:
  Variant();  // unassigned (VT_EMPTY)
  Variant(const Variant& other);
  Variant(Variant&& other) noexcept;
  Variant& operator=(Variant other) noexcept;
  ~Variant();

  Variant(int value);
  Variant(double value);
  Variant(bool value);
  Variant(const UnicodeString& value);
  Variant(const char16_t* value);
  Variant(IDispatch* object);  // takes a reference of its own
  // A copy of a VARIANT (by-reference values copied as what they point to).
  static Variant FromVariant(const VARIANT& v);

  VARTYPE Type() const { return v_.vt; }
  bool IsEmpty() const { return v_.vt == VT_EMPTY; }
  bool IsNull() const { return v_.vt == VT_NULL; }
  static Variant Null();

  operator int() const;
  operator double() const;
  operator bool() const;
  operator UnicodeString() const;
  operator IDispatch*() const;  // no reference added; null unless an object

  // Late-bound calls by name.
  Variant OlePropertyGet(const UnicodeString& name) const;
  Variant OlePropertyGet(const UnicodeString& name, TAutoArgsBase& args) const;
  void OlePropertySet(const UnicodeString& name, const Variant& value) const;
  void OlePropertySet(const UnicodeString& name, TAutoArgsBase& args) const;  // the last argument is the value
  Variant OleFunction(const UnicodeString& name) const;
  Variant OleFunction(const UnicodeString& name, TAutoArgsBase& args) const;
  void OleProcedure(const UnicodeString& name) const;
  void OleProcedure(const UnicodeString& name, TAutoArgsBase& args) const;

  template <class... A, class = std::enable_if_t<(!std::is_base_of_v<TAutoArgsBase, std::decay_t<A>> && ...)>>
  Variant OleFunction(const UnicodeString& name, const A&... args) const
  {
    return Call(name, DISPATCH_METHOD | DISPATCH_PROPERTYGET, {Variant(args)...}, true);
  }
  template <class... A, class = std::enable_if_t<(!std::is_base_of_v<TAutoArgsBase, std::decay_t<A>> && ...)>>
  void OleProcedure(const UnicodeString& name, const A&... args) const
  {
    Call(name, DISPATCH_METHOD, {Variant(args)...}, false);
  }

  const VARIANT& Raw() const { return v_; }

private:
  Variant Call(const UnicodeString& name, WORD flags, const std::vector<Variant>& args, bool wantResult) const;
  Variant ConvertedTo(VARTYPE vt, const char16_t* typeName) const;

  VARIANT v_;
};

// Holds only what automation can carry, as Variant here does.
class OleVariant : public Variant {
public:
  using Variant::Variant;
  OleVariant(const Variant& v) : Variant(v) {}
};

// The arguments of one automation call, 1-based; after the call the result
// is in GetRetVariant.
class TAutoArgsBase {
public:
  virtual ~TAutoArgsBase() = default;
  int Count() const { return static_cast<int>(args_.size()); }
  Variant& operator[](int index);  // ERangeError outside 1..Count()
  const std::vector<Variant>& Arguments() const { return args_; }
  Variant& GetRetVariant() { return result_; }

protected:
  explicit TAutoArgsBase(int count) : args_(static_cast<size_t>(count)) {}

private:
  std::vector<Variant> args_;
  Variant result_;
};

template <int N>
class TAutoArgs : public TAutoArgsBase {
public:
  TAutoArgs() : TAutoArgsBase(N) {}
};

}  // namespace vcl
