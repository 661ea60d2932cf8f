// The dashboard page under "/kavrin/" ("/" leads there) and the "/echo" route.
#pragma once

namespace httplib {
class Server;
}

namespace kavrin::dashboard {

void registerPageRoutes(httplib::Server& server);

}  // namespace kavrin::dashboard
