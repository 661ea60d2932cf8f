// The COM client tests run in one single-threaded apartment, as an ordinary client does.
#include <gtest/gtest.h>

#include "converter/tests/com_client_support.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    mirvox::test::ComApartment apartment;
    return RUN_ALL_TESTS();
}
