// Registration of the server under HKEY_CLASSES_ROOT: the class, its ProgID and the type library.
#pragma once

#include <string>
#include <vector>

namespace mirvox {

struct RegistryValue {
    std::wstring key;    // below HKEY_CLASSES_ROOT
    std::wstring value;  // the key's default value
};

// The keys and default values that registration writes for the program file `serverPath`.
std::vector<RegistryValue> registrationTable(const std::wstring& serverPath,
                                             const std::wstring& typeLibraryVersion);

// The LocalServer32 value for `serverPath`: the path itself, or its short (8.3) form when it holds
// a blank. Where the volume has no short names the path is quoted instead.
std::wstring localServerCommand(const std::wstring& serverPath);

// Registers the type library (for its own locale and for the neutral one) and writes the table;
// raises ViewerError on a failure.
void registerServer();

// Unregisters the type library and deletes the keys; failures to reach the registry are ignored.
void unregisterServer();

}  // namespace mirvox
