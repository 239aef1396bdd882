// The folders the tests find the tree and the build in, given to every test source (bl_test puts
// this header in front of each). The paths themselves live in one source configured into the build
// folder (testing/buildpaths.cpp.in), so that no test's compile command names the folder and a
// clone in another folder compiles the tests from the compiler cache.
#pragma once

namespace bltest {
const char* SourceFolder();  // the source tree
const char* BinFolder();     // the tool folder: programs, modules, data
const char* TestFolder();    // the test programs and their helpers
} // namespace bltest

// A target that defines one of these itself keeps its own.
#ifndef BL_SOURCE_DIR
#define BL_SOURCE_DIR (::bltest::SourceFolder())
#endif
#ifndef BL_BIN_DIR
#define BL_BIN_DIR (::bltest::BinFolder())
#endif
#ifndef BL_TEST_DIR
#define BL_TEST_DIR (::bltest::TestFolder())
#endif
