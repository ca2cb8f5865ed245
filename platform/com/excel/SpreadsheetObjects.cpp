/*
 * Offers a small spreadsheet to automation clients through IDispatch. A client starts with the
 * application object and goes down from it to the open books, a book, its sheet and a cell. The
 * common base class looks up member names and passes a call on to the class concerned. The objects
 * are thin handles: one application's objects share an AppState, and book, sheet and cell objects
 * share a Book, so a change made through one is seen by the others. Closing or quitting marks this
 * shared state, which is how handles still held by a client learn of it.
 */
#include "SpreadsheetObjects.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "BookFiles.h"
#include "win/DispatchNames.h"

namespace spreadsheet {
namespace {

// Counts the live automation objects of the module; the server module is given LiveObjects to read
// it.
std::atomic<long> g_objects{0};

// -4143 (the normal workbook) and 51 (the open XML workbook): both written as
// an open XML workbook here.
constexpr LONG kFormatNormal = -4143;
constexpr LONG kFormatOpenXml = 51;

// Reports an error with a text: DISP_E_EXCEPTION tells the client to look into excep, whose
// strings then belong to the client. Without an excep the code alone is returned.
HRESULT Raise(EXCEPINFO* excep, const std::u16string& text)
{
  if (excep) {
    *excep = EXCEPINFO{};
    excep->bstrSource = SysAllocString(u"Spreadsheet");
    excep->bstrDescription = SysAllocString(text.c_str());
    excep->scode = E_FAIL;
  }
  return DISP_E_EXCEPTION;
}

// Takes over the caller's reference to the object. It passes to the client in result; if the
// client wants no result it is released here, or a newly made object would stay alive for good.
HRESULT ReturnObject(VARIANT* result, IDispatch* object)
{
  if (!result) {
    object->Release();
    return S_OK;
  }
  VariantInit(result);
  result->vt = VT_DISPATCH;
  result->pdispVal = object;
  return S_OK;
}

// An automation object: reference count, member table and the state it
// shares with the application.
class Object : public IDispatch {
public:
  explicit Object(std::shared_ptr<AppState> app) : app_(std::move(app)) { ++g_objects; }
  virtual ~Object() { --g_objects; }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override
  {
    if (!ppv)
      return E_POINTER;
    *ppv = nullptr;
    if (!IsEqualIID(riid, IID_IUnknown) && !IsEqualIID(riid, IID_IDispatch))
      return E_NOINTERFACE;
    // The client receives a reference of its own and has to release it.
    AddRef();
    *ppv = static_cast<IDispatch*>(this);
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override
  {
    // The count is kept in a local because the object, and refs_ with it, may be gone by the
    // return.
    ULONG n = --refs_;
    if (n == 0)
      delete this;
    return n;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override
  {
    // No type information is offered, so clients have to find members through GetIDsOfNames.
    if (!count)
      return E_POINTER;
    *count = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo** info) override
  {
    if (info)
      *info = nullptr;
    return DISP_E_BADINDEX;
  }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override
  {
    // quit is shared, so after Quit the lookups and calls on every object of this application end
    // here. AddRef and Release still work, so clients can let go of what they hold.
    if (app_->quit)
      return RPC_E_DISCONNECTED;
    auto [table, size] = Names();
    return win::com::LookUpDispatchNames(table, size, names, count, ids);
  }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                                   EXCEPINFO* excep, UINT* argErr) override
  {
    if (app_->quit)
      return RPC_E_DISCONNECTED;
    if (!params)
      return E_INVALIDARG;
    // The result starts out empty, so a Call that has nothing to return can leave it untouched.
    if (result)
      VariantInit(result);
    return Call(id, flags, *params, result, excep, argErr);
  }

protected:
  // Ids have a meaning within one class alone: 1 is Value for a cell and Open for the list of
  // books.
  virtual std::pair<const win::com::DispatchName*, size_t> Names() const = 0;
  virtual HRESULT Call(DISPID id, WORD flags, DISPPARAMS& params, VARIANT* result, EXCEPINFO* excep, UINT* argErr) = 0;

  // Argument `position` as vt; an absent optional one gives `fallback`.
  static HRESULT Argument(DISPPARAMS& params, UINT position, VARTYPE vt, VARIANT& out, UINT* argErr,
                          const VARIANT* fallback = nullptr)
  {
    // DispGetParam counts positions from the left, although rgvarg holds the arguments in reverse,
    // and converts the value to vt. The fallback is copied without conversion, so it must already
    // have type vt. out must be initialized by the caller.
    HRESULT hr = DispGetParam(&params, position, vt, &out, argErr);
    if (hr == DISP_E_PARAMNOTFOUND && fallback)
      return VariantCopy(&out, fallback);
    return hr;
  }

  std::shared_ptr<AppState> app_;

private:
  // An object starts with the reference of whoever created it, which ReturnObject or
  // NewApplication hands on.
  std::atomic<ULONG> refs_{1};
};

// Takes the length from the array's type. The result points into the array, which is why the name
// tables are static.
template <size_t N>
std::pair<const win::com::DispatchName*, size_t> Table(const win::com::DispatchName (&t)[N])
{
  return {t, N};
}

// One cell, held as a zero-based position and not as a pointer, because writing may move the
// book's rows in memory. The position may lie outside the rows filled so far.
class Range final : public Object {
public:
  Range(std::shared_ptr<AppState> app, std::shared_ptr<Book> book, size_t row, size_t column)
      : Object(std::move(app)), book_(std::move(book)), row_(row), column_(column)
  {}

protected:
  enum : DISPID { kValue = 1 };
  std::pair<const win::com::DispatchName*, size_t> Names() const override
  {
    static const win::com::DispatchName names[] = {{u"Value", kValue}, {u"Value2", kValue}};
    return Table(names);
  }
  HRESULT Call(DISPID id, WORD flags, DISPPARAMS& params, VARIANT* result, EXCEPINFO* excep, UINT* argErr) override
  {
    if (id != kValue)
      return DISP_E_MEMBERNOTFOUND;
    // The shared Book outlives Close, so a cell object held on to must ask whether the book is
    // still open.
    if (!book_->open)
      return Raise(excep, u"The workbook is closed.");
    if (flags & DISPATCH_PROPERTYPUT) {
      if (params.cArgs < 1)
        return DISP_E_PARAMNOTFOUND;
      // In a property put the new value is the last argument, and the reversed rgvarg has that at
      // index 0.
      if (HRESULT hr = Put(params.rgvarg[0]); FAILED(hr)) {
        if (argErr)
          *argErr = 0;
        return hr;
      }
      return S_OK;
    }
    const Cell* cell = At();
    // A cell that is empty or was never filled is no error; the result stays empty as Invoke set
    // it.
    if (!result || !cell || cell->kind == Cell::Kind::Empty)
      return S_OK;
    if (cell->kind == Cell::Kind::Number) {
      result->vt = VT_R8;
      result->dblVal = cell->number;
    } else {
      result->vt = VT_BSTR;
      result->bstrVal = SysAllocStringLen(cell->text.data(), static_cast<UINT>(cell->text.size()));
    }
    return S_OK;
  }

private:
  // Null for a position outside the filled rows. The pointer holds until the rows next change, so
  // it is used at once.
  const Cell* At() const
  {
    if (row_ >= book_->rows.size() || column_ >= book_->rows[row_].size())
      return nullptr;
    return &book_->rows[row_][column_];
  }
  // Numbers and texts are kept as they come; other values as their text.
  HRESULT Put(const VARIANT& given)
  {
    VARIANT value;
    VariantInit(&value);
    // Follows a value passed by reference and makes a copy of its own, which VariantClear frees
    // below.
    if (HRESULT hr = VariantCopyInd(&value, &given); FAILED(hr))
      return hr;
    // An empty value stores this default cell, replacing what the cell held.
    Cell cell;
    HRESULT hr = S_OK;
    if (value.vt == VT_BSTR) {
      cell = Cell{Cell::Kind::Text, 0, std::u16string(value.bstrVal, SysStringLen(value.bstrVal))};
    } else if (value.vt != VT_EMPTY) {
      // What is neither text nor empty is stored as a double: an integer 5 becomes 5.0 and a true
      // becomes -1. A value with no such conversion is a type mismatch, and the book stays as it
      // was.
      VARIANT number;
      VariantInit(&number);
      hr = VariantChangeType(&number, &value, 0, VT_R8);
      if (SUCCEEDED(hr))
        cell = Cell{Cell::Kind::Number, number.dblVal, {}};
      else
        hr = DISP_E_TYPEMISMATCH;
    }
    VariantClear(&value);
    if (FAILED(hr))
      return hr;
    // The book grows on writing, not on reading. Writing Cells(3, 2) into an empty book means row_
    // 2 and column_ 1, so it gets three rows, the last with two cells.
    if (book_->rows.size() <= row_)
      book_->rows.resize(row_ + 1);
    // The reference is taken after the resize above, which may move the rows.
    auto& row = book_->rows[row_];
    if (row.size() <= column_)
      row.resize(column_ + 1);
    row[column_] = cell;
    return S_OK;
  }

  std::shared_ptr<Book> book_;
  size_t row_, column_;
};

// The single sheet of a book. It needs no sheet index and works on the shared Book directly.
class Worksheet final : public Object {
public:
  Worksheet(std::shared_ptr<AppState> app, std::shared_ptr<Book> book) : Object(std::move(app)), book_(std::move(book))
  {}

protected:
  enum : DISPID { kCells = 1, kName = 2 };
  std::pair<const win::com::DispatchName*, size_t> Names() const override
  {
    static const win::com::DispatchName names[] = {{u"Cells", kCells}, {u"Name", kName}};
    return Table(names);
  }
  HRESULT Call(DISPID id, WORD, DISPPARAMS& params, VARIANT* result, EXCEPINFO* excep, UINT* argErr) override
  {
    if (!book_->open)
      return Raise(excep, u"The workbook is closed.");
    if (id == kName) {
      if (result) {
        result->vt = VT_BSTR;
        result->bstrVal = SysAllocString(book_->sheetName.c_str());
      }
      return S_OK;
    }
    if (id != kCells)
      return DISP_E_MEMBERNOTFOUND;
    VARIANT row, column;
    VariantInit(&row);
    VariantInit(&column);
    // Row and column have no fallback, so leaving one out is an error.
    if (HRESULT hr = Argument(params, 0, VT_I4, row, argErr); FAILED(hr))
      return hr;
    if (HRESULT hr = Argument(params, 1, VT_I4, column, argErr); FAILED(hr))
      return hr;
    // The limits are the row and column counts of an open XML sheet. Checking them here keeps the
    // subtraction below from going negative and bounds how far a write can grow the book. Cells(1,
    // 1) becomes position 0, 0.
    if (row.lVal < 1 || column.lVal < 1 || row.lVal > 1048576 || column.lVal > 16384)
      return DISP_E_BADINDEX;
    return ReturnObject(
        result, new Range(app_, book_, static_cast<size_t>(row.lVal - 1), static_cast<size_t>(column.lVal - 1)));
  }

private:
  std::shared_ptr<Book> book_;
};

// An open book. It shares the Book with the application's list, so Close can remove it there while
// sheets and cells that clients still hold keep it in memory.
class Workbook final : public Object {
public:
  Workbook(std::shared_ptr<AppState> app, std::shared_ptr<Book> book) : Object(std::move(app)), book_(std::move(book))
  {}

protected:
  enum : DISPID { kSaveAs = 1, kClose = 2, kWorksheets = 3, kName = 4 };
  std::pair<const win::com::DispatchName*, size_t> Names() const override
  {
    static const win::com::DispatchName names[] = {{u"SaveAs", kSaveAs},
                                                   {u"Close", kClose},
                                                   {u"Worksheets", kWorksheets},
                                                   {u"Sheets", kWorksheets},
                                                   {u"Name", kName}};
    return Table(names);
  }
  HRESULT Call(DISPID id, WORD, DISPPARAMS& params, VARIANT* result, EXCEPINFO* excep, UINT* argErr) override
  {
    // Applies to every member, so a second Close is an error as well.
    if (!book_->open)
      return Raise(excep, u"The workbook is closed.");
    switch (id) {
    case kSaveAs:
      return SaveAs(params, excep, argErr);
    case kClose: {
      // The flag stops sheet and cell objects still in use; the removal below makes Count drop.
      // Nothing is saved here.
      book_->open = false;
      auto& books = app_->books;
      books.erase(std::remove(books.begin(), books.end(), book_), books.end());
      return S_OK;
    }
    case kWorksheets: {
      VARIANT index;
      VariantInit(&index);
      VARIANT first;
      VariantInit(&first);
      // Worksheets without an argument means sheet 1.
      first.vt = VT_I4;
      first.lVal = 1;
      if (HRESULT hr = Argument(params, 0, VT_I4, index, argErr, &first); FAILED(hr))
        return hr;
      if (index.lVal != 1)
        return DISP_E_BADINDEX;  // a book made from a text file has one sheet
      return ReturnObject(result, new Worksheet(app_, book_));
    }
    case kName:
      if (result) {
        // The name is the part after the last slash, "a.xlsx" for "C:\out\a.xlsx", and follows the
        // path that SaveAs sets.
        size_t slash = book_->path.find_last_of(u"\\/");
        result->vt = VT_BSTR;
        result->bstrVal = SysAllocString(book_->path.substr(slash == std::u16string::npos ? 0 : slash + 1).c_str());
      }
      return S_OK;
    default:
      return DISP_E_MEMBERNOTFOUND;
    }
  }

private:
  HRESULT SaveAs(DISPPARAMS& params, EXCEPINFO* excep, UINT* argErr)
  {
    VARIANT path, format, openXml;
    VariantInit(&path);
    VariantInit(&format);
    VariantInit(&openXml);
    openXml.vt = VT_I4;
    openXml.lVal = kFormatOpenXml;
    if (HRESULT hr = Argument(params, 0, VT_BSTR, path, argErr); FAILED(hr))
      return hr;
    // The path is copied so that the BSTR can be freed before any of the returns below.
    std::u16string target(path.bstrVal, SysStringLen(path.bstrVal));
    VariantClear(&path);
    if (HRESULT hr = Argument(params, 1, VT_I4, format, argErr, &openXml); FAILED(hr))
      return hr;
    // Both formats are written the same way; others are refused before the file is touched.
    if (format.lVal != kFormatNormal && format.lVal != kFormatOpenXml)
      return Raise(excep, u"The file format " + Digits(format.lVal) + u" is not written by this program.");
    std::u16string error;
    if (!SaveWorkbook(*book_, target, error))
      return Raise(excep, error);
    // The book takes its new path after a successful save; after a failed one it keeps the old
    // path and name.
    book_->path = target;
    return S_OK;
  }

  static std::u16string Digits(LONG v)
  {
    std::string s = std::to_string(v);
    return std::u16string(s.begin(), s.end());
  }

  std::shared_ptr<Book> book_;
};

// The list of open books. It has no state of its own: the books are in AppState, so several of
// these objects show the same list.
class Workbooks final : public Object {
public:
  using Object::Object;

protected:
  enum : DISPID { kOpen = 1, kCount = 2 };
  std::pair<const win::com::DispatchName*, size_t> Names() const override
  {
    static const win::com::DispatchName names[] = {{u"Open", kOpen}, {u"Count", kCount}};
    return Table(names);
  }
  HRESULT Call(DISPID id, WORD, DISPPARAMS& params, VARIANT* result, EXCEPINFO* excep, UINT* argErr) override
  {
    if (id == kCount) {
      if (result) {
        result->vt = VT_I4;
        result->lVal = static_cast<LONG>(app_->books.size());
      }
      return S_OK;
    }
    if (id != kOpen)
      return DISP_E_MEMBERNOTFOUND;
    VARIANT path;
    VariantInit(&path);
    if (HRESULT hr = Argument(params, 0, VT_BSTR, path, argErr); FAILED(hr))
      return hr;
    std::u16string name(path.bstrVal, SysStringLen(path.bstrVal));
    VariantClear(&path);
    auto book = std::make_shared<Book>();
    std::u16string error;
    // The book joins the list after it has been read, so a failed Open does not change Count.
    if (!OpenTextBook(name, *book, error))
      return Raise(excep, error);
    app_->books.push_back(book);
    // If the client takes no result the handle goes away at once, but the book stays open in the
    // application's list.
    return ReturnObject(result, new Workbook(app_, book));
  }
};

// The root object. It creates the AppState that is then passed on to each object reached from it.
class Application final : public Object {
public:
  Application() : Object(std::make_shared<AppState>()) {}

protected:
  enum : DISPID { kVisible = 1, kWorkbooks = 2, kQuit = 3 };
  std::pair<const win::com::DispatchName*, size_t> Names() const override
  {
    static const win::com::DispatchName names[] = {
        {u"Visible", kVisible}, {u"Workbooks", kWorkbooks}, {u"Quit", kQuit}};
    return Table(names);
  }
  HRESULT Call(DISPID id, WORD flags, DISPPARAMS& params, VARIANT* result, EXCEPINFO*, UINT* argErr) override
  {
    switch (id) {
    case kVisible:
      if (flags & DISPATCH_PROPERTYPUT) {
        VARIANT visible;
        VariantInit(&visible);
        // A property put names its value argument DISPID_PROPERTYPUT, so it is fetched by that id
        // and not by position.
        if (HRESULT hr = DispGetParam(&params, DISPID_PROPERTYPUT, VT_BOOL, &visible, argErr); FAILED(hr))
          return hr;
        // Visible is just remembered for the next read; no window is shown or hidden here.
        app_->visible = visible.boolVal != VARIANT_FALSE;
        return S_OK;
      }
      if (result) {
        result->vt = VT_BOOL;
        result->boolVal = app_->visible ? VARIANT_TRUE : VARIANT_FALSE;
      }
      return S_OK;
    case kWorkbooks:
      return ReturnObject(result, new Workbooks(app_));
    case kQuit:
      // Open books are dropped unsaved, as a program that quits without
      // being asked to save.
      for (auto& book : app_->books)
        book->open = false;
      // The list lets go of the books, and the flag then makes later calls on any object of this
      // application fail as disconnected, those on this object included.
      app_->books.clear();
      app_->quit = true;
      return S_OK;
    default:
      return DISP_E_MEMBERNOTFOUND;
    }
  }
};

}  // namespace

long LiveObjects() { return g_objects; }

// The caller owns the one reference. Each application has an AppState of its own, so two of them
// share no books and quitting one leaves the other running.
IDispatch* NewApplication() { return new Application; }

}  // namespace spreadsheet
