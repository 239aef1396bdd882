# Install rules and the Debian package. The suite runs from one folder as it does in the build
# tree: the tool folder (programs, modules, plug-ins and the data shipped beside them) with the
# INCLUDE folder above it, under <prefix>/lib/benchline; the programs are linked into <prefix>/bin,
# the examples go to <prefix>/share/benchline/examples, the README and docs/ to
# <prefix>/share/doc/benchline, the desktop entries and icons to their usual places.

set(BL_INSTALL_ROOT lib/benchline)
set(BL_INSTALL_TOOLS ${BL_INSTALL_ROOT}/bin)

# The deliverables: programs and modules that land in the tool folder. Helpers that tests build
# there (stand-in modules, peers) are made only of sources in a tests/ folder or in testing/, and
# stay out.
function(bl_install_deliverables)
    # Every target of the tree, as the layer check lists them (cmake/Layers.cmake).
    _bl_layer_targets(${CMAKE_SOURCE_DIR} targets)
    set(programs)
    set(program_targets)
    set(names)
    foreach(t ${targets})
        get_target_property(type ${t} TYPE)
        if(type STREQUAL "EXECUTABLE")
            get_target_property(dir ${t} RUNTIME_OUTPUT_DIRECTORY)
            set(default ${CMAKE_RUNTIME_OUTPUT_DIRECTORY})
        elseif(type STREQUAL "SHARED_LIBRARY" OR type STREQUAL "MODULE_LIBRARY")
            get_target_property(dir ${t} LIBRARY_OUTPUT_DIRECTORY)
            set(default ${CMAKE_LIBRARY_OUTPUT_DIRECTORY})
        else()
            continue()
        endif()
        if(NOT dir)
            set(dir ${default})
        endif()
        if(NOT dir STREQUAL BL_BIN_DIR AND NOT dir MATCHES "^${BL_BIN_DIR}/")
            continue()
        endif()
        get_target_property(sources ${t} SOURCES)
        get_target_property(source_dir ${t} SOURCE_DIR)
        set(deliverable OFF)
        foreach(s ${sources})
            if(NOT IS_ABSOLUTE ${s})
                set(s ${source_dir}/${s})
            endif()
            if(NOT s MATCHES "/tests/" AND NOT s MATCHES "^${CMAKE_SOURCE_DIR}/testing/")
                set(deliverable ON)
            endif()
        endforeach()
        get_target_property(name ${t} OUTPUT_NAME)
        if(NOT name)
            set(name ${t})
        endif()
        get_target_property(prefix ${t} PREFIX)
        get_target_property(suffix ${t} SUFFIX)
        if(type STREQUAL "EXECUTABLE")
            set(file ${name})
        else()
            if(NOT prefix AND NOT prefix STREQUAL "")
                set(prefix lib)
            endif()
            if(NOT suffix)
                set(suffix .so)
            endif()
            set(file ${prefix}${name}${suffix})
        endif()
        list(APPEND names ${file})
        if(NOT deliverable)
            continue()
        endif()
        file(RELATIVE_PATH sub ${BL_BIN_DIR} ${dir})
        if(type STREQUAL "EXECUTABLE")
            install(TARGETS ${t} RUNTIME DESTINATION ${BL_INSTALL_TOOLS}/${sub})
            if(sub STREQUAL "")
                list(APPEND programs ${name})
                list(APPEND program_targets ${t})
            endif()
        else()
            install(TARGETS ${t} LIBRARY DESTINATION ${BL_INSTALL_TOOLS}/${sub})
        endif()
    endforeach()
    # The data the build copies into the tool folder: everything there that no target builds.
    set(excluded)
    foreach(n ${names})
        string(REPLACE "." "\\." n "${n}")
        string(REPLACE "+" "\\+" n "${n}")
        list(APPEND excluded REGEX "/${n}$" EXCLUDE)
    endforeach()
    install(DIRECTORY ${BL_BIN_DIR}/ DESTINATION ${BL_INSTALL_TOOLS} USE_SOURCE_PERMISSIONS
        ${excluded} PATTERN "*.so" EXCLUDE PATTERN "*.tmp" EXCLUDE
        # What the programs write beside themselves when they run (window placements, their
        # locks) is a user's state, not the suite's.
        PATTERN ".*.lock" EXCLUDE PATTERN "dbgconsole.ini" EXCLUDE PATTERN "periphhub.ini" EXCLUDE)
    # Every program also answers by its name at a shell: a link in <prefix>/bin.
    list(SORT programs)
    set(links ${CMAKE_BINARY_DIR}/install-links)
    file(REMOVE_RECURSE ${links})
    file(MAKE_DIRECTORY ${links})
    foreach(p ${programs})
        file(CREATE_LINK ../${BL_INSTALL_TOOLS}/${p} ${links}/${p} SYMBOLIC)
        install(FILES ${links}/${p} DESTINATION bin)
    endforeach()
    # And a manual page, made from its --help text and its part of the command reference.
    set(man ${CMAKE_BINARY_DIR}/man/man1)
    file(MAKE_DIRECTORY ${man})
    set(pages)
    foreach(t ${program_targets})
        get_target_property(p ${t} OUTPUT_NAME)
        if(NOT p)
            set(p ${t})
        endif()
        add_custom_command(OUTPUT ${man}/${p}.1.gz
            COMMAND python3 ${CMAKE_SOURCE_DIR}/cmake/manpage.py ${p} $<TARGET_FILE:${t}>
                ${CMAKE_SOURCE_DIR}/docs/commands.md ${PROJECT_VERSION} ${man}/${p}.1.gz
            DEPENDS ${t} ${CMAKE_SOURCE_DIR}/cmake/manpage.py ${CMAKE_SOURCE_DIR}/docs/commands.md
            COMMENT "Manual page of ${p}" VERBATIM)
        list(APPEND pages ${man}/${p}.1.gz)
    endforeach()
    add_custom_target(manpages ALL DEPENDS ${pages})
    install(FILES ${pages} DESTINATION share/man/man1)
endfunction()

bl_install_deliverables()
# The chips' include files, in the suite's INCLUDE folder above the tool folder.
install(DIRECTORY ${CMAKE_BINARY_DIR}/INCLUDE DESTINATION ${BL_INSTALL_ROOT})
install(DIRECTORY ${CMAKE_SOURCE_DIR}/examples/ DESTINATION share/benchline/examples)
# The README and the guides where a packaged program keeps its documents, the files the README
# names at the same places beside it, so that its links lead somewhere.
install(FILES ${CMAKE_SOURCE_DIR}/README.md DESTINATION share/doc/benchline)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/docs/ DESTINATION share/doc/benchline/docs)
install(FILES ${CMAKE_SOURCE_DIR}/chips/README.md DESTINATION share/doc/benchline/chips)
install(FILES ${CMAKE_SOURCE_DIR}/toolchain/cc/README.md DESTINATION share/doc/benchline/toolchain/cc)
set(BL_DESKTOP_ENTRIES ${CMAKE_SOURCE_DIR}/ide/shell/app/data/benchline-mcubench.desktop
    ${CMAKE_SOURCE_DIR}/programming/burnstation/data/benchline-programmer.desktop)
install(FILES ${BL_DESKTOP_ENTRIES} DESTINATION share/applications)
install(FILES ${CMAKE_SOURCE_DIR}/ide/shell/app/data/benchline.svg
    ${CMAKE_SOURCE_DIR}/programming/burnstation/data/benchline-programmer.svg
    DESTINATION share/icons/hicolor/scalable/apps)

# The Debian package (scripts/package). Its dependencies are read off the binaries (dpkg-shlibdeps),
# the suite's own modules beside them taken as the package's own.
set(BL_PACKAGE_MAINTAINER "Benchline developers <developers@benchline.example>")
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME benchline)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${BL_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Development suite for the Benchline 8-bit microcontrollers")
# The lines below the summary, none above 80 characters.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "The IDE mcubench with its assembler, linker, librarian, C compilers,
program-file tools, simulator, device programmers and utilities, the chip
data of the sample chips and examples.")
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE amd64)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# libcurl is opened when an update check or live update first needs it, so no binary names it.
set(CPACK_DEBIAN_PACKAGE_DEPENDS libcurl4)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_BINARY_DIR}/bin ${CMAKE_BINARY_DIR}/bin/Encode)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
# The package's documents as Debian keeps them: its changelog (compressed) and copyright beside the
# README, and the answers to the checks whose warnings stand for a reason.
set(_bl_debian ${CMAKE_BINARY_DIR}/debian)
configure_file(${CMAKE_SOURCE_DIR}/cmake/debian/changelog.in ${_bl_debian}/changelog @ONLY)
add_custom_command(OUTPUT ${_bl_debian}/changelog.gz
    COMMAND gzip -9nkf ${_bl_debian}/changelog
    DEPENDS ${_bl_debian}/changelog VERBATIM)
add_custom_target(debianchangelog ALL DEPENDS ${_bl_debian}/changelog.gz)
install(FILES ${_bl_debian}/changelog.gz ${CMAKE_SOURCE_DIR}/cmake/debian/copyright DESTINATION share/doc/benchline)
install(FILES ${CMAKE_SOURCE_DIR}/cmake/debian/lintian-overrides DESTINATION share/lintian/overrides
    RENAME benchline)
include(CPack)

# The suite copied elsewhere and installed, each building every example; the package's files; the
# README's tour.
if(BL_TESTS)
    foreach(mode copy install)
        add_test(NAME suite_examples_${mode}_test
            COMMAND sh ${CMAKE_SOURCE_DIR}/testing/install/examples_elsewhere.sh ${mode} ${CMAKE_BINARY_DIR}
                ${CMAKE_SOURCE_DIR})
        set_tests_properties(suite_examples_${mode}_test PROPERTIES LABELS tool TIMEOUT 900)
    endforeach()
    add_test(NAME suite_package_test COMMAND sh ${CMAKE_SOURCE_DIR}/testing/install/package.sh ${CMAKE_BINARY_DIR})
    set_tests_properties(suite_package_test PROPERTIES LABELS tool TIMEOUT 900)
    # The README's tour, its commands taken from the README and typed in its order.
    add_test(NAME readme_tour_test
        COMMAND sh ${CMAKE_SOURCE_DIR}/testing/install/readme_tour.sh ${CMAKE_BINARY_DIR} ${CMAKE_SOURCE_DIR})
    set_tests_properties(readme_tour_test PROPERTIES LABELS tool TIMEOUT 600)
endif()
