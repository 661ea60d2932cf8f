/*
 * Holds what both platform stores share: the constructor that their public ways of building a set
 * lead to, and the error for a name the store lacks.
 */
#include "installer/installer_resources.h"

#include "core/system/atomic_file.h"
#include "core/system/utf8_path.h"
#include "installer/install_error.h"

namespace kavrin::installer {

InstallerResources::InstallerResources(std::filesystem::path file,
                                       std::shared_ptr<const Store> store)
    : m_file(std::move(file)), m_store(std::move(store)) {}

void InstallerResources::failMissing(const std::string& name) const {
    throw InstallError("安装程序中缺少资源 " + name + "（" + pathToUtf8(m_file) + "）");
}

}  // namespace kavrin::installer
