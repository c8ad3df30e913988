// The in-process server: the entry points a Windows host calls through the system (class
// objects, unloading, self-registration) and one class factory per registered class.
#include <windows.h>

#include <olectl.h>

#include <atomic>
#include <new>
#include <string>

#include "host/CDataProxyBackgroundColor.h"
#include "host/CDataProxyEditText.h"
#include "host/CDataProxyGetUrl.h"
#include "host/CDataProxyImage.h"
#include "host/CDataProxySound.h"
#include "host/CDataProxyString.h"
#include "host/CDataProxyText.h"
#include "host/CTallis.h"
#include "host/LiveObjects.h"
#include "host/tallis.h"

namespace {

// The module handle, saved by DllMain; ModulePath uses it to find this file for registration.
HMODULE g_module = nullptr;
// LockServer(TRUE) calls minus LockServer(FALSE) calls. DllCanUnloadNow refuses to unload while it
// is non-zero.
std::atomic<long> g_locks{0};

// A new object of one class, with a reference for the caller; `outer` is the controlling
// unknown of an aggregate, or null.
using Creator = HRESULT (*)(IUnknown* outer, REFIID riid, void** ppv);

// Creator for classes that refuse aggregation. The Release drops the reference CreateInstance
// handed back, so on success the caller holds only the reference QueryInterface added.
template <typename Object>
HRESULT CreateProxy(IUnknown* outer, REFIID riid, void** ppv) {
  if (outer) return CLASS_E_NOAGGREGATION;
  typename Object::Interface* object = nullptr;
  HRESULT hr = Object::CreateInstance(&object);
  if (FAILED(hr)) return hr;
  hr = object->QueryInterface(riid, ppv);
  object->Release();
  return hr;
}

// The main class is the one entry whose creation accepts an outer unknown.
// ClassFactory::CreateInstance has already limited aggregated requests to IID_IUnknown.
HRESULT CreateMain(IUnknown* outer, REFIID riid, void** ppv) {
  return CTallis::CreateAggregable(outer, riid, ppv);
}

struct ClassEntry {
  const CLSID& clsid;
  Creator create;
  const wchar_t* progId;  // without the version
  const wchar_t* description;
};

// Every class this server hands out and registers. DllGetClassObject searches it by CLSID, and
// registration walks all of it. Factories keep references to its rows, which live as long as the
// module.
const ClassEntry kClasses[] = {
    {CLSID_Tallis, &CreateMain, L"Marrow.Tallis", L"Tallis Class"},
    {CLSID_DataProxyGetUrl, &CreateProxy<CDataProxyGetUrl>, L"Quillet.DataProxyGetUrl",
     L"DataProxyGetUrl Class"},
    {CLSID_DataProxyString, &CreateProxy<CDataProxyString>, L"Quillet.DataProxyString",
     L"DataProxyString Class"},
    {CLSID_DataProxyText, &CreateProxy<CDataProxyText>, L"Quillet.DataProxyText",
     L"DataProxyText Class"},
    {CLSID_DataProxyEditText, &CreateProxy<CDataProxyEditText>, L"Quillet.DataProxyEditText",
     L"DataProxyEditText Class"},
    {CLSID_DataProxyImage, &CreateProxy<CDataProxyImage>, L"Quillet.DataProxyImage",
     L"DataProxyImage Class"},
    {CLSID_DataProxyBackgroundColor, &CreateProxy<CDataProxyBackgroundColor>,
     L"Quillet.DataProxyBackgroundColor", L"DataProxyBackgroundColor Class"},
    {CLSID_DataProxySound, &CreateProxy<CDataProxySound>, L"Quillet.DataProxySound",
     L"DataProxySound Class"},
};

class ClassFactory final : public IClassFactory {
 public:
  explicit ClassFactory(const ClassEntry& entry) : entry_(entry) {}

  STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IClassFactory) {
      *ppv = static_cast<IClassFactory*>(this);
      AddRef();
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return ++refs_; }
  // At zero the factory deletes itself, so it must be allocated with new, as DllGetClassObject
  // does.
  STDMETHODIMP_(ULONG) Release() override {
    const ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }

  STDMETHODIMP CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override {
    // The out-pointer is cleared before any failure return here.
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    // An aggregate hands out the inner object's own unknown first, nothing else.
    if (outer && riid != IID_IUnknown) return CLASS_E_NOAGGREGATION;
    return entry_.create(outer, riid, ppv);
  }
  // Each TRUE must be matched by a FALSE before DllCanUnloadNow reports S_OK. The call always
  // succeeds.
  STDMETHODIMP LockServer(BOOL lock) override {
    if (lock) {
      ++g_locks;
    } else {
      --g_locks;
    }
    return S_OK;
  }

 private:
  // Starts at 1 for the creator. DllGetClassObject queries for the caller, then releases this
  // first reference.
  std::atomic<ULONG> refs_{1};
  LiveObject live_;
  const ClassEntry& entry_;
};

// Formats a GUID in its braced registry form; its 38 characters and a terminator fit the
// 40-character buffer.
std::wstring GuidText(REFGUID guid) {
  wchar_t text[40] = {};
  StringFromGUID2(guid, text, 40);
  return text;
}

// Writes one REG_SZ value into root\key, creating the key if needed; a null name is the key's
// default value. The size counts the terminator in bytes, so L"1.0" takes 4 × 2 = 8. The key is
// closed even when the write fails.
LONG SetValue(HKEY root, const std::wstring& key, const wchar_t* name, const std::wstring& value) {
  HKEY handle = nullptr;
  LONG result = RegCreateKeyExW(root, key.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE,
                                nullptr, &handle, nullptr);
  if (result != ERROR_SUCCESS) return result;
  result = RegSetValueExW(handle, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                          static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
  RegCloseKey(handle);
  return result;
}

LONG CreateKey(HKEY root, const std::wstring& key) {
  HKEY handle = nullptr;
  const LONG result = RegCreateKeyExW(root, key.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                      KEY_WRITE, nullptr, &handle, nullptr);
  if (result == ERROR_SUCCESS) RegCloseKey(handle);
  return result;
}

// Grows the buffer while GetModuleFileNameW fills it completely, since a full buffer means the
// path was cut. The size doubles 260, 520 and so on up to 33280. Once the buffer is 32768 or more
// and still full, or on API failure, an empty string is returned.
std::wstring ModulePath() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(g_module, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return {};
    if (length < path.size()) {
      path.resize(length);
      return path;
    }
    if (path.size() >= 32768) return {};
    path.resize(path.size() * 2);
  }
}

// Writes the CLSID key and its subkeys, then the versioned ProgID (Marrow.Tallis.1 for
// Marrow.Tallis) and the plain one. Both point back at the CLSID, and the plain one names the
// versioned one as CurVer.
HRESULT RegisterClassKeys(const ClassEntry& c, const std::wstring& module) {
  const std::wstring clsid = GuidText(c.clsid);
  const std::wstring key = L"CLSID\\" + clsid;
  const std::wstring progId = c.progId;
  const std::wstring versioned = progId + L".1";
  const std::wstring library = GuidText(LIBID_QUILLETLib);
  // Every write is attempted in order before any result is checked, since the braced list
  // evaluates all its elements. Any single failure fails the class.
  const LONG results[] = {
      SetValue(HKEY_CLASSES_ROOT, key, nullptr, c.description),
      SetValue(HKEY_CLASSES_ROOT, key + L"\\ProgID", nullptr, versioned),
      SetValue(HKEY_CLASSES_ROOT, key + L"\\VersionIndependentProgID", nullptr, progId),
      SetValue(HKEY_CLASSES_ROOT, key + L"\\InprocServer32", nullptr, module),
      SetValue(HKEY_CLASSES_ROOT, key + L"\\InprocServer32", L"ThreadingModel", L"Apartment"),
      CreateKey(HKEY_CLASSES_ROOT, key + L"\\Programmable"),
      SetValue(HKEY_CLASSES_ROOT, key + L"\\TypeLib", nullptr, library),
      SetValue(HKEY_CLASSES_ROOT, key + L"\\Version", nullptr, L"1.0"),
      SetValue(HKEY_CLASSES_ROOT, versioned, nullptr, c.description),
      SetValue(HKEY_CLASSES_ROOT, versioned + L"\\CLSID", nullptr, clsid),
      SetValue(HKEY_CLASSES_ROOT, progId, nullptr, c.description),
      SetValue(HKEY_CLASSES_ROOT, progId + L"\\CLSID", nullptr, clsid),
      SetValue(HKEY_CLASSES_ROOT, progId + L"\\CurVer", nullptr, versioned),
  };
  for (LONG r : results) {
    if (r != ERROR_SUCCESS) return SELFREG_E_CLASS;
  }
  return S_OK;
}

// Results are ignored, so keys that were never written cost nothing.
void RemoveClassKeys(const ClassEntry& c) {
  const std::wstring progId = c.progId;
  RegDeleteTreeW(HKEY_CLASSES_ROOT, (L"CLSID\\" + GuidText(c.clsid)).c_str());
  RegDeleteTreeW(HKEY_CLASSES_ROOT, (progId + L".1").c_str());
  RegDeleteTreeW(HKEY_CLASSES_ROOT, progId.c_str());
}

}  // namespace

// Saves the handle for ModulePath and turns off thread attach and detach notifications.
extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    g_module = instance;
    DisableThreadLibraryCalls(instance);
  }
  return TRUE;
}

// Each call makes a new factory. Releasing its starting reference after the query leaves the
// caller only what QueryInterface added; a failed query frees the factory.
extern "C" HRESULT STDAPICALLTYPE DllGetClassObject(REFCLSID rclsid, REFIID riid, LPVOID* ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  for (const ClassEntry& c : kClasses) {
    if (c.clsid != rclsid) continue;
    auto* factory = new (std::nothrow) ClassFactory(c);
    if (!factory) return E_OUTOFMEMORY;
    const HRESULT hr = factory->QueryInterface(riid, ppv);
    factory->Release();
    return hr;
  }
  return CLASS_E_CLASSNOTAVAILABLE;
}

extern "C" HRESULT STDAPICALLTYPE DllCanUnloadNow() {
  return LiveObjectCount() == 0 && g_locks == 0 ? S_OK : S_FALSE;
}

// Registers the type library first, then each class in table order. A class failure removes the
// keys of every class in the table, not only those written, and unregisters the type library.
extern "C" HRESULT STDAPICALLTYPE DllRegisterServer() {
  const std::wstring module = ModulePath();
  if (module.empty()) return SELFREG_E_CLASS;
  ITypeLib* library = nullptr;
  // Registers the type library this module carries as its resource 1, and its interfaces.
  HRESULT hr = LoadTypeLibEx(module.c_str(), REGKIND_REGISTER, &library);
  if (FAILED(hr)) return SELFREG_E_TYPELIB;
  // Only the registration is needed, so the loaded library is released at once.
  library->Release();
  for (const ClassEntry& c : kClasses) {
    hr = RegisterClassKeys(c, module);
    if (FAILED(hr)) {
      for (const ClassEntry& added : kClasses) RemoveClassKeys(added);
      UnRegisterTypeLib(LIBID_QUILLETLib, 1, 0, LOCALE_NEUTRAL, SYS_WIN64);
      return hr;
    }
  }
  return S_OK;
}

extern "C" HRESULT STDAPICALLTYPE DllUnregisterServer() {
  for (const ClassEntry& c : kClasses) RemoveClassKeys(c);
  const HRESULT hr = UnRegisterTypeLib(LIBID_QUILLETLib, 1, 0, LOCALE_NEUTRAL, SYS_WIN64);
  // Unregistering twice is no failure.
  return SUCCEEDED(hr) || hr == TYPE_E_REGISTRYACCESS || hr == TYPE_E_LIBNOTREGISTERED ? S_OK
                                                                                        : hr;
}
