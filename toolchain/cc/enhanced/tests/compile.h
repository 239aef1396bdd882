// Whole translation units through the front end and the enhanced cores' back end in this
// process: the assembly text and messages, or the forests the code generator is handed.
#pragma once

#include <string>
#include <vector>

namespace kccbe {

struct Compiled {
    std::string output;    // the assembly text
    std::string messages;
    int errors = 0;
    bool aborted = false;  // a fatal error ended the compilation
    // With forests: per Gen, Jump or Label entry of each function, "dag | trees": the entry's
    // forest as built, then as the code generator receives it (temporaries in place).
    std::vector<std::string> forests;
};

// Compiles the source as t.c with the back end; with forests set the code generator is left out
// and the forests are recorded instead.
Compiled Compile(const std::string& source, bool forests = false, bool debug = false);

} // namespace kccbe
