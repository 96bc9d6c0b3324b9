// What the game's process binds when it starts: libcurl (with the two dozen libraries it pulls in)
// is opened when the network is first needed, so it is not among the game's own dependencies.
#include <cstdio>
#include <string>

#include <gtest/gtest.h>

namespace {

TEST(StartLibraries, TheGameStartsWithoutBindingTheNetworkLibrary) {
    const std::string command = std::string("readelf -d '") + VENDRIX_BIN + "' 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_TRUE(pipe);
    std::string out;
    char buf[4096];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, pipe)) > 0;)
        out.append(buf, n);
    if (pclose(pipe) != 0 || out.find("(NEEDED)") == std::string::npos)
        GTEST_SKIP() << "readelf cannot list the game's libraries here";
    EXPECT_NE(out.find("libSDL2-2.0.so"), std::string::npos) << out;
    EXPECT_EQ(out.find("libcurl"), std::string::npos) << out;
}

} // namespace
