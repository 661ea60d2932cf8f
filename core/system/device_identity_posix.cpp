#include <unistd.h>

#include <climits>
#include <cstdlib>

#include "core/system/device_identity.h"
#include "core/text/text_codec.h"

namespace kavrin {

std::vector<DeviceQuery> defaultDeviceQueries() {
    return {
        // The system UUID is readable by root only; the machine id stands in for it.
        {{"cat", "/sys/class/dmi/id/product_uuid"},
         {"cat", "/etc/machine-id"},
         {"cat", "/var/lib/dbus/machine-id"}},
        // The CPU's identification (its vendor and signature, not its changing state).
        {{"grep", "-m", "4", "-E",
          "^(vendor_id|cpu family|model|stepping)[[:space:]]*:", "/proc/cpuinfo"}},
        // The disks' serial numbers, without RAM disks, loop devices and optical drives.
        {{"lsblk", "--nodeps", "--output", "SERIAL", "--exclude", "1,7,11"}},
    };
}

std::string computerName() {
    if (const char* name = std::getenv("COMPUTERNAME")) {
        return AnsiCodec().decode(name);
    }
    char host[HOST_NAME_MAX + 1] = {};
    if (::gethostname(host, sizeof host - 1) != 0) {
        return {};
    }
    return AnsiCodec().decode(host);
}

}  // namespace kavrin
