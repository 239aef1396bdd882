// The output pane's line parser and colour rule over any tool line: a line that names a place
// names a line above 0 and a file, and the colour is one of the three.
#include <cstdlib>

#include "platform/text.h"
#include "shellapp/outputpane.h"
#include "support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    for (std::string_view line : plat::SplitTextLines(fuzz::Bytes(data, size))) {
        int32_t colour = shellapp::OutputLineColour(line);
        if (colour != shellapp::kOutputRed && colour != shellapp::kOutputBlue && colour != shellapp::kOutputNormal)
            std::abort();
        shellapp::OutputLocation where;
        if (shellapp::ParseOutputLineIn(line, "/base", &where) && (where.line <= 0 || where.file.empty())) std::abort();
    }
    return 0;
}
