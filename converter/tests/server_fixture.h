// Creating the conversion server from a client, and calling it.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "converter/com/bstr.h"
#include "converter/com/com_ptr.h"
#include "converter/tests/conversion_server_client.h"

namespace mirvox::test {

// A new server object, created by ProgID in a server process of its own.
inline ComPtr<IConversionServer> createServer() {
    CLSID clsid{};
    EXPECT_EQ(CLSIDFromProgID(kServerProgID, &clsid), S_OK);
    EXPECT_TRUE(IsEqualCLSID(clsid, kServerClsid));
    ComPtr<IConversionServer> server;
    const HRESULT hr =
        CoCreateInstance(clsid, nullptr, CLSCTX_LOCAL_SERVER, kServerIid, server.putVoid());
    EXPECT_EQ(hr, S_OK);
    return server;
}

inline Bstr bstr(const std::filesystem::path& path) {
    return Bstr(path.wstring());
}
inline Bstr bstr(const wchar_t* text) {
    return Bstr(std::wstring(text));
}

}  // namespace mirvox::test
