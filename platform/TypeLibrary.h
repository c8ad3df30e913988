// The type information that describes the component's classes and interfaces to late-bound
// hosts: on Windows the type library registered with the component, elsewhere none.
#pragma once

#include "platform/ComInterfaces.h"

namespace platform {

// The type information of `guid` (an interface or class) in version 1.0 of the registered
// library `libid`; a failure (and a null `*out`) when there is none.
HRESULT LoadTypeInfo(REFGUID libid, REFGUID guid, ITypeInfo** out);
// Whether that type information exists.
bool HasTypeInfo(REFGUID libid, REFGUID guid);

}  // namespace platform
