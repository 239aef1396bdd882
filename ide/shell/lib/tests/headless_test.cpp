// The shell's logic library is used by headless hosts: linking it must bring in no widgets.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace {

TEST(Headless, NoWidgetLibraryIsLoaded) {
    std::ifstream maps("/proc/self/maps");
    ASSERT_TRUE(maps) << "the process map cannot be read";
    std::string line;
    size_t lines = 0;
    while (std::getline(maps, line)) {
        ++lines;
        EXPECT_EQ(line.find("libQt6Widgets"), std::string::npos) << line;
        EXPECT_EQ(line.find("libQt6Gui"), std::string::npos) << line;
    }
    EXPECT_GT(lines, 0u);
}

} // namespace
