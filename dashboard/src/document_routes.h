// Test documents under "/docs/": small real files, and routes that misbehave on purpose
// (missing, slow, redirecting, very large, cut off) for exercising document downloads.
#pragma once

namespace httplib {
class Server;
}

namespace kavrin::dashboard {

void registerDocumentRoutes(httplib::Server& server);

}  // namespace kavrin::dashboard
