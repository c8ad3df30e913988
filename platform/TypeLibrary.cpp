#include "platform/TypeLibrary.h"

namespace platform {

// Without a registry of type libraries, late binding goes through the member tables alone.
HRESULT LoadTypeInfo(REFGUID, REFGUID, ITypeInfo** out) {
  if (out) *out = nullptr;
  return E_NOTIMPL;
}

bool HasTypeInfo(REFGUID, REFGUID) { return false; }

}  // namespace platform
