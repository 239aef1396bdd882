# The layers of the tree, checked at configure time. Each entry names a top folder and the folders
# whose targets its libraries and programs may link besides its own: platform <- formats <-
# {chipdata, toolchain, targets} <- {programming, ide}. A link to any other folder fails the configure. Tests
# link what they test and are not checked; neither are the folders not listed (testing, fuzz).
set(BL_LAYER_LINKS
    "platform:"
    "formats: platform"
    "chipdata: formats platform"
    "toolchain: chipdata formats platform"
    "targets: toolchain formats platform"
    "idelibs: toolchain formats platform"
    "options: targets chipdata formats platform"
    "programming: targets chipdata formats platform"
    "ide: idelibs targets toolchain chipdata formats platform")

# The top folder of the tree that holds target t's CMakeLists, in *out.
function(_bl_layer_folder t out)
    get_target_property(dir ${t} SOURCE_DIR)
    file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${dir})
    string(REGEX REPLACE "/.*" "" top "${rel}")
    set(${out} "${top}" PARENT_SCOPE)
endfunction()

function(_bl_layer_targets dir out)
    get_property(found DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    foreach(sub ${subdirs})
        _bl_layer_targets(${sub} more)
        list(APPEND found ${more})
    endforeach()
    set(${out} ${found} PARENT_SCOPE)
endfunction()

function(bl_check_layers)
    foreach(entry ${BL_LAYER_LINKS})
        string(REGEX MATCH "^[^:]*" folder "${entry}")
        string(REGEX REPLACE "^[^:]*:" "" below "${entry}")
        separate_arguments(below)
        set(allowed_${folder} ${folder} ${below})
        list(APPEND layered ${folder})
    endforeach()
    get_property(tests GLOBAL PROPERTY BL_TEST_TARGETS)
    _bl_layer_targets(${CMAKE_SOURCE_DIR} targets)
    set(faults)
    foreach(t ${targets})
        if(t IN_LIST tests)
            continue()
        endif()
        _bl_layer_folder(${t} from)
        if(NOT from IN_LIST layered)
            continue()
        endif()
        get_target_property(type ${t} TYPE)
        if(type STREQUAL "INTERFACE_LIBRARY" OR type STREQUAL "UTILITY")
            continue()
        endif()
        get_target_property(links ${t} LINK_LIBRARIES)
        if(NOT links)
            continue()
        endif()
        foreach(link ${links})
            string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" link "${link}")
            if(NOT TARGET ${link})
                continue()
            endif()
            get_target_property(imported ${link} IMPORTED)
            if(imported)
                continue()
            endif()
            _bl_layer_folder(${link} to)
            if(to IN_LIST allowed_${from})
                continue()
            endif()
            list(APPEND faults "${t} (${from}/) links ${link} (${to}/)")
        endforeach()
    endforeach()
    if(faults)
        list(JOIN faults "\n  " text)
        message(FATAL_ERROR "A link runs against the layers (cmake/Layers.cmake):\n  ${text}")
    endif()
endfunction()
