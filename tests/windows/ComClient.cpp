// A Windows host of the registered component, run under Wine by the Windows tests. It uses
// only what registration offers: classes created by programmatic identifier or class id,
// late binding through IDispatch with the names of the registered type library, the
// connection point, the error objects. Usage: tallis-com-client CASE [ARGS...]; exit code 0
// when every check of the case holds.
#include <windows.h>

#include <ocidl.h>
#include <oleauto.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "host/tallis.h"

namespace {

// Counts failed checks across the whole case; main turns a nonzero total into exit code 1.
int failures = 0;

// Records a failure and prints where it happened without stopping, so one run reports every
// failing check of a case.
#define CHECK(condition)                                                        \
  do {                                                                          \
    if (!(condition)) {                                                         \
      ++failures;                                                               \
      std::printf("FAILED %s:%d: %s\n", __FILE__, __LINE__, #condition);        \
    }                                                                           \
  } while (0)

// Evaluates the expression once and fails on any failing HRESULT, printing it in hex; success
// codes such as S_FALSE pass.
#define CHECK_HR(expression)                                                         \
  do {                                                                               \
    const HRESULT hr_ = (expression);                                                \
    if (FAILED(hr_)) {                                                               \
      ++failures;                                                                    \
      std::printf("FAILED %s:%d: %s = 0x%08lx\n", __FILE__, __LINE__, #expression,   \
                  static_cast<unsigned long>(hr_));                                  \
    }                                                                                \
  } while (0)

// Converts with the ANSI code page. The first call asks for the length including the terminator,
// so n <= 1 means an empty result; the terminator is dropped after the second call.
std::wstring Widen(const std::string& text) {
  std::wstring out;
  const int n = MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, nullptr, 0);
  if (n > 1) {
    out.resize(static_cast<size_t>(n));
    MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, out.data(), n);
    out.pop_back();
  }
  return out;
}

// A null BSTR has length 0 and gives an empty string. The length is passed explicitly, so embedded
// nulls are converted rather than ending the text.
std::string Narrow(BSTR text) {
  std::string out;
  const int length = static_cast<int>(SysStringLen(text));
  if (!length) return out;
  const int n = WideCharToMultiByte(CP_ACP, 0, text, length, nullptr, 0, nullptr, nullptr);
  out.resize(static_cast<size_t>(n));
  WideCharToMultiByte(CP_ACP, 0, text, length, out.data(), n, nullptr, nullptr);
  return out;
}

// Copies into a temporary BSTR to reuse the BSTR conversion, then frees it.
std::string Narrow(const std::wstring& text) {
  BSTR copy = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
  std::string out = Narrow(copy);
  SysFreeString(copy);
  return out;
}

// An owned VARIANT.
struct Var {
  // Owns whatever the variant holds: the BSTR from the string constructor and any copied contents
  // are released by VariantClear in the destructor.
  VARIANT v;
  Var() { VariantInit(&v); }
  explicit Var(LONG value) : Var() {
    v.vt = VT_I4;
    v.lVal = value;
  }
  explicit Var(double value) : Var() {
    v.vt = VT_R8;
    v.dblVal = value;
  }
  explicit Var(const std::string& text) : Var() {
    v.vt = VT_BSTR;
    v.bstrVal = SysAllocString(Widen(text).c_str());
  }
  // VARIANT_TRUE is -1, so a true value later read through Long() gives -1.
  static Var Bool(bool value) {
    Var out;
    out.v.vt = VT_BOOL;
    out.v.boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
    return out;
  }
  // VariantCopy makes a deep copy, so each Var owns its own BSTR or array; assignment clears the
  // target's old contents first.
  Var(const Var& other) : Var() { VariantCopy(&v, const_cast<VARIANT*>(&other.v)); }
  Var& operator=(const Var& other) {
    if (this != &other) VariantCopy(&v, const_cast<VARIANT*>(&other.v));
    return *this;
  }
  ~Var() { VariantClear(&v); }
  // Converts a copy to a 32-bit integer. When that fails it returns a fixed value, so the calling
  // check compares against that value instead of reading an unset field.
  LONG Long() const {
    VARIANT out;
    VariantInit(&out);
    if (FAILED(VariantChangeType(&out, const_cast<VARIANT*>(&v), 0, VT_I4))) return 0x7EADBEEF;
    return out.lVal;
  }
  // Only BSTR variants give their text; anything else gives a marker string, so a check for a
  // particular text fails.
  std::string Text() const {
    if (v.vt != VT_BSTR) return "<not a string>";
    return Narrow(v.bstrVal);
  }
};

// The outcome of one late-bound call. Source and description are filled only when the object
// raised an exception.
struct Call {
  HRESULT hr = E_FAIL;
  Var result;
  std::string source;
  std::string description;
};

// Returns DISPID_UNKNOWN when the name is not known; Invoke turns that into DISP_E_UNKNOWNNAME
// without calling the object.
DISPID IdOf(IDispatch* object, const std::wstring& name) {
  LPOLESTR names[] = {const_cast<LPOLESTR>(name.c_str())};
  DISPID id = DISPID_UNKNOWN;
  if (FAILED(object->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id))) {
    return DISPID_UNKNOWN;
  }
  return id;
}

// Late binding by name: `args` in declaration order.
Call Invoke(IDispatch* object, const std::string& name, WORD flags, std::vector<Var> args = {}) {
  Call call;
  const DISPID id = IdOf(object, Widen(name));
  if (id == DISPID_UNKNOWN) {
    call.hr = DISP_E_UNKNOWNNAME;
    return call;
  }
  // IDispatch expects arguments last-first. These are shallow copies of the VARIANTs, valid only
  // while `args` owns them.
  std::vector<VARIANT> reversed;
  for (auto it = args.rbegin(); it != args.rend(); ++it) reversed.push_back(it->v);
  DISPID put = DISPID_PROPERTYPUT;
  DISPPARAMS params{reversed.data(), nullptr, static_cast<UINT>(reversed.size()), 0};
  // A property put must name its value argument with DISPID_PROPERTYPUT, or the call fails.
  if (flags & DISPATCH_PROPERTYPUT) {
    params.rgdispidNamedArgs = &put;
    params.cNamedArgs = 1;
  }
  EXCEPINFO info;
  std::memset(&info, 0, sizeof info);
  UINT argErr = 0;
  // The result goes straight into the Var, which then owns it.
  call.hr = object->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, flags, &params, &call.result.v,
                           &info, &argErr);
  if (call.hr == DISP_E_EXCEPTION) {
    // Some servers fill the exception details only on request, through the deferred callback.
    if (info.pfnDeferredFillIn) info.pfnDeferredFillIn(&info);
    call.source = Narrow(info.bstrSource);
    call.description = Narrow(info.bstrDescription);
    // The caller owns the EXCEPINFO strings; SysFreeString ignores null, so fields that were not
    // filled cause no trouble.
    SysFreeString(info.bstrSource);
    SysFreeString(info.bstrDescription);
    SysFreeString(info.bstrHelpFile);
  }
  return call;
}

// Prints a failing get but still returns the result, so the check that uses it fails on its own.
Var Get(IDispatch* object, const std::string& name) {
  Call call = Invoke(object, name, DISPATCH_PROPERTYGET);
  if (FAILED(call.hr)) {
    std::printf("  get %s failed: 0x%08lx\n", name.c_str(), static_cast<unsigned long>(call.hr));
  }
  return call.result;
}

// Returns only the HRESULT; any exception details are dropped.
HRESULT Put(IDispatch* object, const std::string& name, const Var& value) {
  return Invoke(object, name, DISPATCH_PROPERTYPUT, {value}).hr;
}

Call Method(IDispatch* object, const std::string& name, std::vector<Var> args = {}) {
  return Invoke(object, name, DISPATCH_METHOD, std::move(args));
}

// Resolves the identifier through the registry and creates the object in-process. Any failure
// gives null, which every caller checks.
IDispatch* Create(const wchar_t* progId) {
  CLSID clsid;
  if (FAILED(CLSIDFromProgID(progId, &clsid))) return nullptr;
  IDispatch* object = nullptr;
  if (FAILED(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch,
                              reinterpret_cast<void**>(&object)))) {
    return nullptr;
  }
  return object;
}

// Reads the whole file; a file that cannot be opened gives an empty vector.
std::vector<unsigned char> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Accepts only a one-dimensional, zero-based byte array; anything else gives an empty vector, so a
// comparison with the file's bytes fails. A lower bound of 0 makes high + 1 the element count.
std::vector<unsigned char> Bytes(const Var& value) {
  std::vector<unsigned char> out;
  if (value.v.vt != (VT_ARRAY | VT_UI1) || !value.v.parray) return out;
  SAFEARRAY* array = value.v.parray;
  LONG low = 0, high = -1;
  SafeArrayGetLBound(array, 1, &low);
  SafeArrayGetUBound(array, 1, &high);
  void* data = nullptr;
  if (SafeArrayGetDim(array) != 1 || low != 0 || FAILED(SafeArrayAccessData(array, &data))) {
    return out;
  }
  out.assign(static_cast<unsigned char*>(data), static_cast<unsigned char*>(data) + (high + 1));
  SafeArrayUnaccessData(array);
  return out;
}

// ---- cases -------------------------------------------------------------------------------

struct Registered {
  // A class's identifier, class id and main interface, all taken from the component's header.
  const wchar_t* progId;
  const CLSID* clsid;
  const IID* iid;
};
// Every creatable class the tests expect to be registered; CaseCreate and CaseTypeLibrary walk all
// of them.
const Registered kClasses[] = {
    {L"Marrow.Tallis", &CLSID_Tallis, &IID_ITallis},
    {L"Quillet.DataProxyGetUrl", &CLSID_DataProxyGetUrl, &IID_IDataProxyGetUrl},
    {L"Quillet.DataProxyString", &CLSID_DataProxyString, &IID_IDataProxyString},
    {L"Quillet.DataProxyText", &CLSID_DataProxyText, &IID_IDataProxyText},
    {L"Quillet.DataProxyEditText", &CLSID_DataProxyEditText, &IID_IDataProxyEditText},
    {L"Quillet.DataProxyImage", &CLSID_DataProxyImage, &IID_IDataProxyImage},
    {L"Quillet.DataProxyBackgroundColor", &CLSID_DataProxyBackgroundColor,
     &IID_IDataProxyBackgroundColor},
    {L"Quillet.DataProxySound", &CLSID_DataProxySound, &IID_IDataProxySound},
};

// Reads a REG_SZ value; a null `value` reads the key's default. Size is in bytes and leaves one
// character spare so the buffer stays terminated. Any failure returns "<missing>", which no
// expected value equals.
std::string RegistryText(HKEY root, const std::wstring& key, const wchar_t* value) {
  wchar_t data[512] = {};
  DWORD size = sizeof data - sizeof(wchar_t);
  if (RegGetValueW(root, key.c_str(), value, RRF_RT_REG_SZ, nullptr, data, &size) !=
      ERROR_SUCCESS) {
    return "<missing>";
  }
  return Narrow(std::wstring(data));
}

// 40 characters hold the 38-character braced form plus its terminator.
std::wstring GuidText(REFGUID guid) {
  wchar_t text[40] = {};
  StringFromGUID2(guid, text, 40);
  return text;
}

// Every class by both identifiers and by class id; its registration entries.
void CaseCreate() {
  for (const Registered& c : kClasses) {
    const std::wstring base = c.progId;
    // Both the version-independent identifier and its ".1" form must resolve to the same class id.
    for (const std::wstring& name : {base, base + L".1"}) {
      CLSID clsid;
      CHECK_HR(CLSIDFromProgID(name.c_str(), &clsid));
      CHECK(IsEqualCLSID(clsid, *c.clsid));
    }
    IUnknown* object = nullptr;
    // Created by class id for its own interface rather than IDispatch.
    CHECK_HR(CoCreateInstance(*c.clsid, nullptr, CLSCTX_INPROC_SERVER, *c.iid,
                              reinterpret_cast<void**>(&object)));
    if (object) object->Release();
    const std::wstring key = L"CLSID\\" + GuidText(*c.clsid);
    // Apartment threading, the versioned identifier, the type library and a Programmable key must
    // all be registered.
    CHECK(RegistryText(HKEY_CLASSES_ROOT, key + L"\\InprocServer32", L"ThreadingModel") ==
          "Apartment");
    CHECK(RegistryText(HKEY_CLASSES_ROOT, key + L"\\ProgID", nullptr) ==
          Narrow(base + L".1"));
    CHECK(RegistryText(HKEY_CLASSES_ROOT, key + L"\\TypeLib", nullptr) ==
          Narrow(GuidText(LIBID_QUILLETLib)));
    HKEY programmable = nullptr;
    CHECK(RegOpenKeyExW(HKEY_CLASSES_ROOT, (key + L"\\Programmable").c_str(), 0, KEY_READ,
                        &programmable) == ERROR_SUCCESS);
    if (programmable) RegCloseKey(programmable);
  }
  // Proxies are not aggregatable; the main object is, and then hands out its own unknown.
  IClassFactory* factory = nullptr;
  // A non-null outer unknown taken from another class is enough to ask for aggregation, and the
  // proxy's factory must refuse it.
  CHECK_HR(CoGetClassObject(CLSID_DataProxyString, CLSCTX_INPROC_SERVER, nullptr,
                            IID_IClassFactory, reinterpret_cast<void**>(&factory)));
  if (factory) {
    IUnknown* outer = nullptr;
    CoCreateInstance(CLSID_DataProxyGetUrl, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                     reinterpret_cast<void**>(&outer));
    IUnknown* inner = nullptr;
    CHECK(factory->CreateInstance(outer, IID_IUnknown, reinterpret_cast<void**>(&inner)) ==
          CLASS_E_NOAGGREGATION);
    if (outer) outer->Release();
    factory->Release();
  }
}

// An outer object that aggregates the main object and answers everything else itself.
class Outer final : public IUnknown {
 public:
  // The aggregated object's own unknown; every interface other than IUnknown is reached through
  // it.
  IUnknown* inner = nullptr;
  // Starts at 1 for the stack-owned object. Release never deletes it, so the count only tracks
  // references.
  ULONG refs = 1;
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    if (riid == IID_IUnknown) {
      *ppv = this;
      AddRef();
      return S_OK;
    }
    // Any other interface comes from the inner object, whose interfaces count their references on
    // this outer object.
    return inner ? inner->QueryInterface(riid, ppv) : E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
  ULONG STDMETHODCALLTYPE Release() override { return --refs; }
};

// COM lets an aggregated object be created only for IID_IUnknown, so the IDispatch request must
// fail with CLASS_E_NOAGGREGATION.
void CaseAggregate() {
  Outer outer;
  CHECK(CoCreateInstance(CLSID_Tallis, &outer, CLSCTX_INPROC_SERVER, IID_IDispatch,
                         reinterpret_cast<void**>(&outer.inner)) == CLASS_E_NOAGGREGATION);
  CHECK_HR(CoCreateInstance(CLSID_Tallis, &outer, CLSCTX_INPROC_SERVER, IID_IUnknown,
                            reinterpret_cast<void**>(&outer.inner)));
  if (!outer.inner) return;
  IDispatch* tallis = nullptr;
  // Asking the outer unknown yields the inner ITallis, whose AddRef lands on outer, so refs goes
  // from 1 to 2.
  CHECK_HR(outer.QueryInterface(IID_ITallis, reinterpret_cast<void**>(&tallis)));
  if (tallis) {
    // The aggregated object's interfaces count on the outer object and lead back to it.
    CHECK(outer.refs == 2);
    IUnknown* identity = nullptr;
    tallis->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identity));
    CHECK(identity == &outer);
    if (identity) identity->Release();
    CHECK(Get(tallis, "BannerAlpha").Long() == 255);
    tallis->Release();
  }
  // Once tallis and the identity are released, only the stack reference remains.
  CHECK(outer.refs == 1);
  // The inner unknown is released last, after every interface taken from it.
  outer.inner->Release();
}

// The type library names every member; late binding finds each under its dispatch id.
void CaseTypeLibrary() {
  ITypeLib* library = nullptr;
  // Version 1.0 of the library, in any language.
  CHECK_HR(LoadRegTypeLib(LIBID_QUILLETLib, 1, 0, LOCALE_NEUTRAL, &library));
  if (!library) return;
  BSTR name = nullptr;
  // Index -1 asks for the library's own name.
  CHECK_HR(library->GetDocumentation(-1, &name, nullptr, nullptr, nullptr));
  CHECK(Narrow(name) == "QUILLETLib");
  SysFreeString(name);
  int checked = 0;
  for (const Registered& c : kClasses) {
    ITypeInfo* info = nullptr;
    CHECK_HR(library->GetTypeInfoOfGuid(*c.iid, &info));
    if (!info) continue;
    IDispatch* object = Create(c.progId);
    CHECK(object != nullptr);
    TYPEATTR* attributes = nullptr;
    info->GetTypeAttr(&attributes);
    // Each function described for the interface is looked up by name on a live object and must
    // come back with the same dispatch id.
    for (UINT f = 0; object && attributes && f < attributes->cFuncs; ++f) {
      FUNCDESC* function = nullptr;
      if (FAILED(info->GetFuncDesc(f, &function))) continue;
      BSTR member = nullptr;
      UINT count = 0;
      info->GetNames(function->memid, &member, 1, &count);
      // IDispatch's own members are inherited, not the component's.
      if (function->memid > 0) {
        const DISPID id = IdOf(object, member);
        if (id != function->memid) {
          std::printf("  %s: type library id %ld, object id %ld\n", Narrow(member).c_str(),
                      static_cast<long>(function->memid), static_cast<long>(id));
        }
        CHECK(id == function->memid);
        ++checked;
      }
      SysFreeString(member);
      info->ReleaseFuncDesc(function);
    }
    // The object describes itself with the same type information.
    UINT infos = 0;
    // GetTypeInfo must describe the very interface the library holds under this IID.
    if (object) {
      CHECK_HR(object->GetTypeInfoCount(&infos));
      CHECK(infos == 1);
      ITypeInfo* own = nullptr;
      CHECK_HR(object->GetTypeInfo(0, LOCALE_USER_DEFAULT, &own));
      TYPEATTR* ownAttributes = nullptr;
      if (own && SUCCEEDED(own->GetTypeAttr(&ownAttributes))) {
        CHECK(IsEqualIID(ownAttributes->guid, *c.iid));
        own->ReleaseTypeAttr(ownAttributes);
      }
      if (own) own->Release();
      object->Release();
    }
    if (attributes) info->ReleaseTypeAttr(attributes);
    info->Release();
  }
  std::printf("  %d members checked\n", checked);
  // A floor on the member count, so a type library missing most of its members fails.
  CHECK(checked > 80);
  // The class's information and its default event interface.
  IDispatch* tallis = Create(L"Marrow.Tallis");
  IProvideClassInfo2* provide = nullptr;
  if (tallis) {
    CHECK_HR(tallis->QueryInterface(IID_IProvideClassInfo2, reinterpret_cast<void**>(&provide)));
  }
  if (provide) {
    GUID events;
    // The default source interface must be the event dispinterface that the sinks below answer.
    CHECK_HR(provide->GetGUID(GUIDKIND_DEFAULT_SOURCE_DISP_IID, &events));
    CHECK(IsEqualIID(events, DIID__ITallisEvents));
    ITypeInfo* coclass = nullptr;
    CHECK_HR(provide->GetClassInfo(&coclass));
    TYPEATTR* attributes = nullptr;
    if (coclass && SUCCEEDED(coclass->GetTypeAttr(&attributes))) {
      CHECK(attributes->typekind == TKIND_COCLASS);
      CHECK(IsEqualCLSID(attributes->guid, CLSID_Tallis));
      coclass->ReleaseTypeAttr(attributes);
    }
    if (coclass) coclass->Release();
    provide->Release();
  }
  if (tallis) tallis->Release();
  library->Release();
}

// A fresh object's properties, and every property put and read back.
void CaseProperties() {
  // Created through the versioned identifier, with no movie loaded.
  IDispatch* t = Create(L"Marrow.Tallis.1");
  CHECK(t != nullptr);
  if (!t) return;
  // Without a movie, header properties read -1 and sizes read 0.
  for (const char* name : {"_x", "_y", "ver", "frameRate", "frameCount", "size", "x", "y"}) {
    CHECK(Get(t, name).Long() == -1);
  }
  for (const char* name : {"_width", "_height", "width", "height"}) CHECK(Get(t, name).Long() == 0);
  CHECK(Get(t, "GetExportTable").Long() == 0);
  CHECK(Get(t, "Banner").Text().empty());
  // Read directly as a double; BannerScale starts at 1.0.
  CHECK(Get(t, "BannerScale").v.dblVal == 1.0);
  CHECK(Get(t, "BannerMask").Long() == -1);
  CHECK(Get(t, "BannerAlpha").Long() == 255);
  CHECK_HR(Put(t, "Banner", Var(std::string("banner.bmp"))));
  CHECK(Get(t, "Banner").Text() == "banner.bmp");
  CHECK_HR(Put(t, "BannerScale", Var(0.5)));
  CHECK(Get(t, "BannerScale").v.dblVal == 0.5);
  CHECK_HR(Put(t, "BannerMask", Var(LONG{0xFF00FF})));
  CHECK(Get(t, "BannerMask").Long() == 0xFF00FF);
  CHECK_HR(Put(t, "BannerAlpha", Var(LONG{128})));
  CHECK(Get(t, "BannerAlpha").Long() == 128);
  CHECK_HR(Put(t, "GetExportTable", Var::Bool(true)));
  // A true boolean reads back as VARIANT_TRUE, which is -1.
  CHECK(Get(t, "GetExportTable").Long() == -1);
  // Without a movie the header puts are ignored.
  CHECK_HR(Put(t, "_x", Var(LONG{5})));
  CHECK(Get(t, "_x").Long() == -1);
  t->Release();
}

// Loads SAMPLE and works on its header; saves with the default and explicit arguments.
void CaseMovie(const std::string& sample, const std::string& outDir) {
  IDispatch* t = Create(L"Marrow.Tallis");
  CHECK(t != nullptr);
  if (!t) return;
  // Loading `sample` must give a positive version and frame count.
  CHECK_HR(Method(t, "load", {Var(sample)}).hr);
  CHECK(Get(t, "ver").Long() > 0);
  CHECK(Get(t, "frameCount").Long() > 0);
  const LONG x = Get(t, "_x").Long();
  const LONG width = Get(t, "_width").Long();
  // x and width mirror _x and _width, and writing _width changes both.
  CHECK(Get(t, "x").Long() == x);
  CHECK(Get(t, "width").Long() == width);
  CHECK_HR(Put(t, "_width", Var(LONG{5000})));
  CHECK(Get(t, "_width").Long() == 5000);
  CHECK(Get(t, "width").Long() == 5000);
  // Restores the original width so the saved files match the loaded movie.
  CHECK_HR(Put(t, "_width", Var(width)));
  const std::string compressed = outDir + "\\default.swf";
  const std::string plain = outDir + "\\plain.swf";
  CHECK_HR(Method(t, "save", {Var(compressed)}).hr);  // bCompress defaults to 1
  CHECK_HR(Method(t, "save", {Var(plain), Var(LONG{0})}).hr);
  const std::vector<unsigned char> zipped = ReadFile(compressed);
  const std::vector<unsigned char> flat = ReadFile(plain);
  // Compressed files start with "CWS" and uncompressed ones with "FWS"; more than 8 bytes rules
  // out a bare header.
  CHECK(zipped.size() > 8 && std::memcmp(zipped.data(), "CWS", 3) == 0);
  CHECK(flat.size() > 8 && std::memcmp(flat.data(), "FWS", 3) == 0);
  // save2: the same bytes as the files, as an array of unsigned bytes.
  Call bytes = Method(t, "save2");
  CHECK_HR(bytes.hr);
  CHECK(bytes.result.v.vt == (VT_ARRAY | VT_UI1));
  // save2 with no argument compresses like save, so its bytes must equal the first file.
  CHECK(Bytes(bytes.result) == zipped);
  Call flatBytes = Method(t, "save2", {Var::Bool(false)});
  CHECK(Bytes(flatBytes.result) == flat);
  // frameRate is whole frames, written back as such.
  CHECK_HR(Put(t, "frameRate", Var(LONG{24})));
  CHECK(Get(t, "frameRate").Long() == 24);
  t->Release();
}

// Failures reach the host as rich errors, through late binding and through the vtable.
void CaseErrors(const std::string& missing) {
  IDispatch* t = Create(L"Marrow.Tallis");
  CHECK(t != nullptr);
  if (!t) return;
  // Saving before any load raises a rich error, which reaches the late-bound caller as
  // DISP_E_EXCEPTION with the object's source and text.
  Call call = Method(t, "save", {Var(std::string("never.swf"))});
  CHECK(call.hr == DISP_E_EXCEPTION);
  CHECK(call.source == "Marrow.Tallis.1");
  CHECK(call.description == "No movie loaded!");
  call = Method(t, "load", {Var(missing)});
  CHECK(call.hr == DISP_E_EXCEPTION);
  CHECK(call.source == "Marrow.Tallis.1");
  CHECK(call.description == "Cannot open movie file.");
  CHECK(Get(t, "_x").Long() == -1);
  // A missing argument that is not optional is the binder's failure, not the object's.
  call = Method(t, "load");
  CHECK(call.hr == DISP_E_PARAMNOTOPTIONAL);

  ISupportErrorInfo* support = nullptr;
  CHECK_HR(t->QueryInterface(IID_ISupportErrorInfo, reinterpret_cast<void**>(&support)));
  if (support) {
    // Error info is declared for the component's interface only; for IDispatch the answer is
    // S_FALSE.
    CHECK(support->InterfaceSupportsErrorInfo(IID_ITallis) == S_OK);
    CHECK(support->InterfaceSupportsErrorInfo(IID_IDispatch) == S_FALSE);
    support->Release();
  }
  // A failed load leaves a movie behind: a fresh object has none.
  t->Release();
  t = Create(L"Marrow.Tallis");
  CHECK(t != nullptr);
  if (!t) return;
  ITallis* early = nullptr;
  CHECK_HR(t->QueryInterface(IID_ITallis, reinterpret_cast<void**>(&early)));
  if (early) {
    BSTR path = SysAllocString(L"never.swf");
    // Called through the vtable, the failure is only an HRESULT; its details sit in the thread's
    // error object.
    CHECK(early->save(path, 1) == DISP_E_EXCEPTION);
    SysFreeString(path);
    IErrorInfo* info = nullptr;
    // GetErrorInfo takes the thread's error object and clears it, so it is read right after the
    // failing call.
    CHECK(GetErrorInfo(0, &info) == S_OK);
    if (info) {
      BSTR source = nullptr, description = nullptr;
      GUID guid;
      info->GetSource(&source);
      info->GetDescription(&description);
      info->GetGUID(&guid);
      CHECK(Narrow(source) == "Marrow.Tallis.1");
      CHECK(Narrow(description) == "No movie loaded!");
      // The error's GUID names the interface that raised it.
      CHECK(IsEqualIID(guid, IID_ITallis));
      SysFreeString(source);
      SysFreeString(description);
      info->Release();
    }
    early->Release();
  }
  t->Release();
}

// An event sink that answers the events with the rules of tests/windows/rules.json and
// records what it saw.
class Sink final : public IDispatch {
 public:
  // When false, the sink only records events and leaves every value as loaded.
  bool apply = true;
  std::vector<std::string> seen;  // "event: value"
  // Counts every Invoke, including events this sink does not record.
  int events = 0;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    if (riid == IID_IUnknown || riid == IID_IDispatch || riid == DIID__ITallisEvents) {
      *ppv = static_cast<IDispatch*>(this);
      AddRef();
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  // Stack-owned: the count is kept but the object is never deleted.
  ULONG STDMETHODCALLTYPE Release() override { return --refs_; }
  // No type information is offered; the sink is reached only by dispatch id.
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* n) override {
    *n = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*,
                                   EXCEPINFO*, UINT*) override {
    ++events;
    // Only events with one IDispatch argument, the proxy object, are handled; others are counted
    // and acknowledged.
    if (!params || params->cArgs != 1 || params->rgvarg[0].vt != VT_DISPATCH) return S_OK;
    IDispatch* p = params->rgvarg[0].pdispVal;
    switch (id) {
      // A matching URL is rewritten, and NeedSub is set to 1 so the component substitutes the new
      // value.
      case DISPID_ONSUBACTIONGETURL: {
        const std::string url = Get(p, "Url").Text();
        seen.push_back("url: " + url);
        if (apply && url == "https://example.org/offer") {
          Put(p, "Url", Var(std::string("https://example.org/offer?visitor=Ada")));
          Put(p, "NeedSub", Var(LONG{1}));
        }
        break;
      }
      case DISPID_ONSUBACTIONSTRING:
      case DISPID_ONSUBFRAMELABEL:
      case DISPID_ONSUBCLIPNAME: {
        const std::string text = Get(p, "String").Text();
        // The entry uses the numeric dispatch id, which is how CasePersonalise matches entries
        // such as "13: start".
        seen.push_back(std::to_string(id) + ": " + text);
        const char* to = nullptr;
        // Each event type has one rule, and a text that no rule names stays unchanged.
        if (id == DISPID_ONSUBACTIONSTRING && text == "visitor") to = "Ada Lovelace";
        if (id == DISPID_ONSUBFRAMELABEL && text == "start") to = "welcome";
        if (id == DISPID_ONSUBCLIPNAME && text == "badge") to = "visitor_badge";
        if (apply && to) {
          Put(p, "String", Var(std::string(to)));
          Put(p, "NeedSub", Var(LONG{1}));
        }
        break;
      }
      case DISPID_ONSUBBACKGROUNDCOLOR: {
        seen.push_back("background: " + std::to_string(Get(p, "red").Long()) + "," +
                       std::to_string(Get(p, "green").Long()) + "," +
                       std::to_string(Get(p, "blue").Long()));
        if (apply) {
          Put(p, "red", Var(LONG{255}));
          Put(p, "green", Var(LONG{248}));
          Put(p, "blue", Var(LONG{225}));
          // NeedSub is given as a boolean here and as a LONG of 1 in the other events.
          Put(p, "NeedSub", Var::Bool(true));
        }
        break;
      }
      default:
        break;
    }
    return S_OK;
  }

 private:
  ULONG refs_ = 1;
};

// Rebuilds every static text with FACE (the fonts come through the system's font table).
class TextSink final : public IDispatch {
 public:
  std::string face;
  int texts = 0;
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    if (riid == IID_IUnknown || riid == IID_IDispatch || riid == DIID__ITallisEvents) {
      *ppv = static_cast<IDispatch*>(this);
      AddRef();
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  // Constant counts: the sink lives on the stack for the whole case and is never freed.
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* n) override {
    *n = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*,
                                   EXCEPINFO*, UINT*) override {
    if (!params || params->cArgs != 1 || params->rgvarg[0].vt != VT_DISPATCH) return S_OK;
    IDispatch* p = params->rgvarg[0].pdispVal;
    if (id == DISPID_ONBEFORESUBTEXT) Put(p, "NeedSub", Var(LONG{1}));
    // Every text event gets the same replacement text and the face given on the command line.
    if (id == DISPID_ONSUBTEXT) {
      ++texts;
      Put(p, "Text", Var(std::string("Hello, Ada!")));
      Put(p, "FontName", Var(face));
    }
    return S_OK;
  }
};

// Static texts rebuilt with a face the font table names, and with the message font.
void CaseText(const std::string& sample, const std::string& face, const std::string& out) {
  IDispatch* t = Create(L"Marrow.Tallis");
  CHECK(t != nullptr);
  if (!t) return;
  IConnectionPointContainer* container = nullptr;
  CHECK_HR(t->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&container)));
  IConnectionPoint* point = nullptr;
  // point stays null if the container could not be obtained, and every later use checks it.
  if (container) CHECK_HR(container->FindConnectionPoint(DIID__ITallisEvents, &point));
  TextSink sink;
  sink.face = face;
  DWORD cookie = 0;
  // Advised before load, because the events are raised while the movie is read.
  if (point) CHECK_HR(point->Advise(&sink, &cookie));
  Call load = Method(t, "load", {Var(sample)});
  CHECK_HR(load.hr);
  if (FAILED(load.hr)) std::printf("  load: %s\n", load.description.c_str());
  // At least one static text must have raised the text event.
  CHECK(sink.texts > 0);
  CHECK_HR(Method(t, "save", {Var(out)}).hr);
  if (point) {
    point->Unadvise(cookie);
    point->Release();
  }
  if (container) container->Release();
  t->Release();
}

// Exact match against the recorded entries.
bool Seen(const Sink& sink, const std::string& what) {
  for (const std::string& s : sink.seen) {
    if (s == what) return true;
  }
  return false;
}

// Personalises SAMPLE through the connection point into OUT; a second load of OUT shows the
// changed values.
void CasePersonalise(const std::string& sample, const std::string& out) {
  IDispatch* t = Create(L"Marrow.Tallis");
  CHECK(t != nullptr);
  if (!t) return;
  IConnectionPointContainer* container = nullptr;
  CHECK_HR(t->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&container)));
  IConnectionPoint* point = nullptr;
  if (container) CHECK_HR(container->FindConnectionPoint(DIID__ITallisEvents, &point));
  Sink sink;
  DWORD cookie = 0;
  // Events arrive during load, so the sink is advised first.
  if (point) CHECK_HR(point->Advise(&sink, &cookie));
  CHECK_HR(Method(t, "load", {Var(sample)}).hr);
  CHECK(sink.events > 0);
  CHECK(Seen(sink, "url: https://example.org/offer"));
  CHECK(Seen(sink, "13: start"));
  CHECK_HR(Method(t, "save", {Var(out)}).hr);

  // The saved movie raises the changed values.
  Sink check;
  check.apply = false;
  DWORD second = 0;
  // Swaps sinks on the same point: the first is unadvised so that only `check` sees the second
  // load.
  if (point) {
    point->Unadvise(cookie);
    CHECK_HR(point->Advise(&check, &second));
  }
  // Reloads the saved file; with apply false, what check records is what the first pass wrote.
  CHECK_HR(Method(t, "load", {Var(out)}).hr);
  CHECK(sink.events > 0);
  CHECK(Seen(check, "url: https://example.org/offer?visitor=Ada"));
  CHECK(Seen(check, "13: welcome"));
  CHECK(Seen(check, "12: visitor_badge"));
  CHECK(Seen(check, "4: Ada Lovelace"));
  CHECK(Seen(check, "background: 255,248,225"));
  // The old frame label must be gone from the saved movie.
  CHECK(!Seen(check, "13: start"));
  if (point) {
    point->Unadvise(second);
    point->Release();
  }
  if (container) container->Release();
  t->Release();
}

}  // namespace

// Exit code 2 means the case could not run, 1 that some check failed, and 0 that all held.
int main(int argc, char** argv) {
  if (argc < 2) {
    std::printf("usage: tallis-com-client CASE [ARGS...]\n");
    return 2;
  }
  // CoInitialize enters a single-threaded apartment, matching the Apartment threading model that
  // CaseCreate checks.
  if (FAILED(CoInitialize(nullptr))) {
    std::printf("cannot initialise COM\n");
    return 2;
  }
  const std::string which = argv[1];
  // Missing arguments become empty strings rather than reading past the end of argv.
  const auto arg = [&](int i) { return i < argc ? std::string(argv[i]) : std::string(); };
  if (which == "create") {
    CaseCreate();
  } else if (which == "aggregate") {
    CaseAggregate();
  } else if (which == "typelib") {
    CaseTypeLibrary();
  } else if (which == "properties") {
    CaseProperties();
  } else if (which == "movie") {
    CaseMovie(arg(2), arg(3));
  } else if (which == "errors") {
    CaseErrors(arg(2));
  } else if (which == "text") {
    CaseText(arg(2), arg(3), arg(4));
  } else if (which == "personalise") {
    CasePersonalise(arg(2), arg(3));
  } else {
    std::printf("unknown case %s\n", which.c_str());
    return 2;
  }
  CoUninitialize();
  std::printf("%s: %d failure(s)\n", which.c_str(), failures);
  return failures ? 1 : 0;
}
