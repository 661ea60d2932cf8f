/*
 * Turns the dependency listing of `ldd` into advice for the user. notFoundLibraries extracts the
 * unresolved names, debianPackageOf maps each to a package through a fixed table, and
 * missingEngineText joins the resulting pairs into one message with an install command. The
 * functions share no state beyond that constant table.
 */
#include "installer/engine_check.h"

#include <sstream>

namespace kavrin::installer {

namespace {
// Libraries of the browser engine and its window toolkit, by the name the loader reports.
struct KnownLibrary {
    const char* prefix;
    const char* package;
};
// The prefixes run up to ".so", so "libQt6Quick.so" does not match libQt6QuickWidgets.so.6, while
// a version suffix such as ".6" is still accepted.
constexpr KnownLibrary kKnownLibraries[] = {
    {"libQt6WebEngineWidgets.so", "libqt6webenginewidgets6"},
    {"libQt6WebEngineCore.so", "libqt6webenginecore6"},
    {"libQt6WebChannel.so", "libqt6webchannel6"},
    {"libQt6Positioning.so", "libqt6positioning6"},
    {"libQt6Quick.so", "libqt6quick6"},
    {"libQt6QuickWidgets.so", "libqt6quickwidgets6"},
    {"libQt6Qml.so", "libqt6qml6"},
    {"libQt6QmlModels.so", "libqt6qml6"},
    {"libQt6OpenGL.so", "libqt6opengl6"},
    {"libQt6Network.so", "libqt6network6"},
    {"libQt6Widgets.so", "libqt6widgets6"},
    {"libQt6Gui.so", "libqt6gui6"},
    {"libQt6Core.so", "libqt6core6"},
    {"libQt6DBus.so", "libqt6dbus6"},
    {"libxcb.so", "libxcb1"},
    {"libcurl.so", "libcurl4"},
};
}  // namespace

std::string debianPackageOf(const std::string& library) {
    for (const KnownLibrary& known : kKnownLibraries) {
        // A search confined to position 0 is a starts-with test.
        if (library.rfind(known.prefix, 0) == 0) {
            return known.package;
        }
    }
    return {};
}

std::vector<std::string> notFoundLibraries(const std::string& lddOutput) {
    std::vector<std::string> result;
    std::istringstream lines(lddOutput);
    std::string line;
    while (std::getline(lines, line)) {
        const auto arrow = line.find("=> not found");
        if (arrow == std::string::npos) {
            continue;
        }
        const auto start = line.find_first_not_of(" \t");
        // For "\tlibQt6Core.so.6 => not found" the arrow is at 17, start is 1 and end is 15, so
        // the 15 characters of the name are kept.
        const auto end = line.find_last_not_of(" \t", arrow - 1);
        if (start != std::string::npos && end != std::string::npos && end >= start) {
            result.push_back(line.substr(start, end - start + 1));
        }
    }
    return result;
}

std::string missingEngineText(const std::vector<MissingLibrary>& missing) {
    std::string text = "程序文件已安装，但本机缺少浏览器引擎的库：";
    std::string packages;
    for (std::size_t i = 0; i < missing.size(); ++i) {
        text += (i ? "、" : "") + missing[i].library;
        if (!missing[i].package.empty()) {
            text += "（软件包 " + missing[i].package + "）";
            // Two libraries can share a package: libQt6Qml and libQt6QmlModels both give
            // libqt6qml6, which the command must name once.
            if (packages.find(missing[i].package) == std::string::npos) {
                packages += " " + missing[i].package;
            }
        }
    }
    text += "。";
    if (!packages.empty()) {
        text += "请安装后再启动：apt-get install" + packages;
    }
    return text;
}

}  // namespace kavrin::installer
