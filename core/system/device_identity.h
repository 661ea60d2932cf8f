// The device string and the identifiers derived from it: three read-only queries that name this
// machine's board (or system), its CPU and its disks.
#pragma once

#include <string>
#include <vector>

namespace kavrin {

// One query: commands (program and arguments) tried in order. The first that exits with 0 gives
// the text; when none does, the output of the last one that could be started is used, and a
// query none of whose commands starts contributes nothing.
using DeviceQuery = std::vector<std::vector<std::string>>;

// The platform's three queries: the wmic commands on Windows; elsewhere the system UUID
// (the machine id where the UUID cannot be read), the CPU's identification and the disks'
// serial numbers.
std::vector<DeviceQuery> defaultDeviceQueries();

// The machine as its queries name it; the queries run anew for every device string.
class DeviceIdentity {
public:
    explicit DeviceIdentity(std::vector<DeviceQuery> queries = defaultDeviceQueries());

    // The captured text of the queries, decoded from the ANSI code page and concatenated, with
    // every CR and LF turned into "_" and every space removed.
    std::string deviceString() const;

private:
    std::vector<DeviceQuery> m_queries;
};

// The clean-up of the device string.
std::string cleanDeviceText(const std::string& text);

// The text digest (md5Hex) in lower case.
std::string lowerDigest(const std::string& text);

// The machine's name: COMPUTERNAME, or elsewhere than Windows the host name when it is not set.
std::string computerName();

}  // namespace kavrin
