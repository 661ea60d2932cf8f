// Late-bound calls into an IDispatch object. A failing call raises ViewerError with the object's
// exception description (or the system's text) and its error code.
#pragma once

#include <windows.h>

#include <oaidl.h>

#include <vector>

#include "converter/com/variant.h"

namespace mirvox {

// Calls method `name`, looked up by GetIDsOfNames, with `args` in declaration order.
Variant callMethod(IDispatch* object, const wchar_t* name, const std::vector<Variant>& args);

Variant getProperty(IDispatch* object, DISPID member);
void putProperty(IDispatch* object, DISPID member, const Variant& value);

}  // namespace mirvox
