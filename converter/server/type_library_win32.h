// The type library the program carries as resource TYPELIB 1.
#pragma once

#include <windows.h>

#include <oaidl.h>

#include <string>

#include "converter/com/com_ptr.h"

namespace mirvox {

// The full path of the running program file.
std::wstring programPath();

// The program's type library; raises ViewerError when it cannot be loaded.
ComPtr<ITypeLib> programTypeLibrary();

// The type description of IeDrawings2021X64Intf, loaded once.
ComPtr<ITypeInfo> serverTypeInfo();

}  // namespace mirvox
