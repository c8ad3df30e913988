/*
 * Looks up type information through the Windows automation API. LoadTypeInfo loads version 1.0 of
 * the registered library and asks it for one GUID. HasTypeInfo only probes for that lookup and
 * releases what it finds.
 */
#include "platform/TypeLibrary.h"

namespace platform {

HRESULT LoadTypeInfo(REFGUID libid, REFGUID guid, ITypeInfo** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  ITypeLib* library = nullptr;
  // The system keeps loaded libraries: asking again is cheap.
  HRESULT hr = LoadRegTypeLib(libid, 1, 0, LOCALE_NEUTRAL, &library);
  if (FAILED(hr)) return hr;
  hr = library->GetTypeInfoOfGuid(guid, out);
  library->Release();
  return hr;
}

bool HasTypeInfo(REFGUID libid, REFGUID guid) {
  ITypeInfo* info = nullptr;
  if (FAILED(LoadTypeInfo(libid, guid, &info)) || !info) return false;
  info->Release();
  return true;
}

}  // namespace platform
