// targetflash: updates the application of a target chip through the chip's own boot code.
#include <string>
#include <vector>

#include "app.h"

int main(int argc, char** argv) {
    // Word 0 is the program as it was started, as the command line gives it.
    std::vector<std::string> words(argv, argv + argc);
    return targetflash::RunApplication(words);
}
