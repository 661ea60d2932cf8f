// A page API of a test's own: its item store ("res/local") and file cache ("local/files") in a
// fresh folder that goes with it.
#pragma once

#include <utility>
#include <vector>

#include "core/api/page_api.h"
#include "support/temp_dir.h"

namespace kavrin::test {

// The parts of a page API below `folder`, as the program has them below its own folder.
inline PageParts partsIn(const std::filesystem::path& folder,
                         std::vector<DeviceQuery> queries = defaultDeviceQueries(),
                         ShellOpener& opener = systemShellOpener()) {
    return PageParts{ItemStore(folder / "res" / "local"), FileCache(folder / "local" / "files"),
                     DeviceIdentity(std::move(queries)), opener, nullptr};
}

class PageApiInFolder {
public:
    explicit PageApiInFolder(std::vector<DeviceQuery> queries = defaultDeviceQueries())
        : m_api(partsIn(m_folder.path(), std::move(queries))) {}

    PageApi& operator*() { return m_api; }
    PageApi* operator->() { return &m_api; }
    const std::filesystem::path& folder() const { return m_folder.path(); }

private:
    TempDir m_folder;
    PageApi m_api;
};

}  // namespace kavrin::test
