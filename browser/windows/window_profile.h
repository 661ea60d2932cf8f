// The engine profile of a browser window and the popups it opens.
#pragma once

#include <memory>

class QWebEngineProfile;

namespace kavrin {

class PageServices;

inline constexpr const char* kAcceptLanguages = "zh-CN,zh;q=0.9,en-US;q=0.8,en;q=0.7";

// A new profile kept in memory only (no cookies, storage or cache on disk), with the program's
// languages, set up by `pages`. Shared by a window and the popups it opens.
std::shared_ptr<QWebEngineProfile> createWindowProfile(PageServices& pages);

}  // namespace kavrin
