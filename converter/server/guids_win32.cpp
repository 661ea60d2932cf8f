// Defines the identifiers declared by the type library's header.
#include <initguid.h>

#include "Mirvox_h.h"
