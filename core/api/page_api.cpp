/*
 * Assembles a PageApi from its parts: the store, cache and device queries are moved in and owned,
 * while the opener, windows, type judge and display are only borrowed.
 */
#include "core/api/page_api.h"

namespace kavrin {

PageParts PageParts::forProgram(WindowCommands* windows) {
    // types and display keep their null defaults here, so a caller that wants them sets them
    // before building the PageApi.
    return PageParts{ItemStore::forProgram(), FileCache::forProgram(), DeviceIdentity(),
                     systemShellOpener(), windows};
}

PageApi::PageApi(PageParts parts)
    : m_store(std::move(parts.store)),
      m_cache(std::move(parts.cache)),
      m_device(std::move(parts.device)),
      m_opener(parts.opener),
      m_windows(parts.windows),
      m_types(parts.types),
      m_display(parts.display) {}

}  // namespace kavrin
