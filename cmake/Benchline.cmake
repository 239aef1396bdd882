# Helpers shared by every component's CMakeLists.

# A shared library of the suite: no "lib" prefix, lands in the tool folder.
function(bl_module name)
    add_library(${name} SHARED ${ARGN})
    set_target_properties(${name} PROPERTIES PREFIX "" OUTPUT_NAME ${name}
        LIBRARY_OUTPUT_DIRECTORY ${BL_BIN_DIR}
        CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
    # Static libraries compiled in stay private to the module, so two modules never bind each
    # other's copies.
    target_link_options(${name} PRIVATE -Wl,--exclude-libs,ALL)
endfunction()

# The tests' per-user runtime folders (window channel, lock files) live in one of the build tree,
# so that a run neither sees nor leaves entries in the real user's folder; each test program makes
# its own there (testing/ownruntime.cpp), so that tests run at the same time never meet.
set(BL_TEST_RUNTIME_DIR ${CMAKE_BINARY_DIR}/test-runtime)
file(MAKE_DIRECTORY ${BL_TEST_RUNTIME_DIR})
# Searchable by all, as the tests' temporary folders in it are (testing/ownruntime.cpp).
file(CHMOD ${BL_TEST_RUNTIME_DIR} DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_EXECUTE
    WORLD_EXECUTE)

# Gives target t's sources the folders of the tree and the build (testing/buildpaths.h) without
# a path in their compile commands.
function(bl_test_paths t)
    target_compile_options(${t} PRIVATE -include ${CMAKE_SOURCE_DIR}/testing/include/testing/buildpaths.h)
    target_link_libraries(${t} PRIVATE bltestpaths)
endfunction()

# A GoogleTest executable registered with CTest.
#   bl_test(name LABEL unit SOURCES a.cpp b.cpp LIBS x y)
function(bl_test name)
    if(NOT BL_TESTS)
        return()
    endif()
    # PREFIX: put before the names of the executable's tests (one test source built twice).
    cmake_parse_arguments(T "" "LABEL;PREFIX" "SOURCES;LIBS" ${ARGN})
    if(NOT T_LABEL)
        set(T_LABEL unit)
    endif()
    add_executable(${name} ${T_SOURCES})
    set_property(GLOBAL APPEND PROPERTY BL_TEST_TARGETS ${name})
    target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
    target_sources(${name} PRIVATE ${CMAKE_SOURCE_DIR}/testing/ownruntime.cpp)
    if(BL_SANITIZE)
        target_sources(${name} PRIVATE ${CMAKE_SOURCE_DIR}/testing/sanitizeroptions.cpp)
    endif()
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${BL_TEST_DIR})
    bl_test_paths(${name})
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST TEST_PREFIX "${T_PREFIX}"
        PROPERTIES LABELS ${T_LABEL} ENVIRONMENT "QXMSGBOX=log"
        ENVIRONMENT_MODIFICATION "BL_TEST_RUNTIME_PARENT=set:${BL_TEST_RUNTIME_DIR}")
endfunction()
