// THXApi: the operations behind the page API. Each takes the request text and returns the reply
// text; they are also called directly by the program itself.
#pragma once

#include <string>

namespace kavrin {

class THXApi {
public:
    THXApi() = delete;

    // The item store ("key", "val"); replies are envelopes with "content".
    static std::string setItem(const std::string& data);
    static std::string getItem(const std::string& data);
    static std::string existItem(const std::string& data);
    static std::string rmItem(const std::string& data);
};

}  // namespace kavrin
