// The substitute control's DLL.
#pragma once

#include <windows.h>

namespace mirvox::substitute {

HINSTANCE moduleInstance();

}  // namespace mirvox::substitute
