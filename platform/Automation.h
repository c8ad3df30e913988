// Everything a host or the component needs of Windows automation: on Windows the system
// headers, elsewhere this directory's stand-ins with the same names and semantics.
#pragma once

#include "platform/CodePage.h"
#include "platform/ComInterfaces.h"
#include "platform/OleAuto.h"
#include "platform/WinTypes.h"
