// windows.h comes first: the other Windows headers rely on it.
#include <windows.h>

#include "core/system/device_identity.h"
#include "core/text/text_codec.h"

namespace kavrin {

std::vector<DeviceQuery> defaultDeviceQueries() {
    return {
        {{"wmic", "csproduct", "get", "UUID"}},
        {{"wmic", "CPU", "get", "ProcessorId"}},
        {{"wmic", "DISKDRIVE", "get", "SerialNumber"}},
    };
}

// The first call returns the size with the closing NUL, the second the length without it: "PC01"
// gives 5, then 4. If the value has grown in between, the second result is not below `size` and
// the name comes back empty.
std::string computerName() {
    const DWORD size = GetEnvironmentVariableW(L"COMPUTERNAME", nullptr, 0);
    if (size == 0) {
        return {};
    }
    std::wstring name(size, L'\0');
    const DWORD length = GetEnvironmentVariableW(L"COMPUTERNAME", name.data(), size);
    name.resize(length < size ? length : 0);
    return utf16ToUtf8(name.c_str());
}

}  // namespace kavrin
