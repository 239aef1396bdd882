# The layers of the tree, checked at configure time. Each entry names a top folder and the folders
# whose targets its libraries and programs may link besides its own, and whose folders they may
# include from (docs/developers.md draws the same table):
#   platform <- formats <- chipdata <- toolchain
#               formats <- targets  <- options, tools
#               formats <- idelibs
#   options, tools -> targets, chipdata; chips (its build helpers) -> formats
#   programming -> targets, chipdata
#   ide -> idelibs, targets, toolchain, chipdata
# Inside ide/, each folder below ide/features is one feature of mcubench: its targets may link
# ide/core and the libraries below, never a target of another feature, nor include from its folder;
# only the program that assembles the window links them all.
# Tests link what they test and are not checked; neither are the folders of BL_LAYER_UNCHECKED
# (the test helpers and the fuzz targets) nor custom targets (data copies). A target in a folder
# that is in neither list fails the configure, as does a link or an include folder against the
# layers.
set(BL_LAYER_LINKS
    "platform:"
    "formats: platform"
    "chipdata: formats platform"
    "toolchain: chipdata formats platform"
    "targets: formats platform"
    "idelibs: formats platform"
    "options: targets chipdata formats platform"
    "chips: formats platform"
    "tools: targets chipdata formats platform"
    "programming: targets chipdata formats platform"
    "ide: idelibs targets toolchain chipdata formats platform")
set(BL_LAYER_UNCHECKED testing fuzz)
set(BL_FEATURE_ROOT ide/features)

# The top folder below the source tree that holds path p, in *out ("" outside the tree).
function(_bl_layer_top p out)
    file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${p})
    if(rel MATCHES "^\\.\\." OR IS_ABSOLUTE "${rel}")
        set(${out} "" PARENT_SCOPE)
        return()
    endif()
    string(REGEX REPLACE "/.*" "" top "${rel}")
    set(${out} "${top}" PARENT_SCOPE)
endfunction()

# The feature whose folder holds path p, in *out ("" when p lies in none).
function(_bl_feature_of p out)
    file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${p})
    set(feature "")
    if("${rel}/" MATCHES "^${BL_FEATURE_ROOT}/([^/]+)/")
        set(feature ${CMAKE_MATCH_1})
    endif()
    set(${out} "${feature}" PARENT_SCOPE)
endfunction()

# The top folder of the tree that holds target t's CMakeLists, in *out.
function(_bl_layer_folder t out)
    get_target_property(dir ${t} SOURCE_DIR)
    _bl_layer_top(${dir} top)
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

# The words of a property's entries with their generator expressions taken apart: every name
# inside $<...:...> (a condition's result, LINK_ONLY, BUILD_INTERFACE, the branches of IF) is
# looked at on its own; a name with "::" stays whole.
function(_bl_layer_words value out)
    string(REPLACE "$<" ";" value "${value}")
    string(REPLACE ">" ";" value "${value}")
    string(REPLACE "," ";" value "${value}")
    set(words)
    foreach(w ${value})
        string(REGEX REPLACE "^[A-Za-z_]+:([^:])" "\\1" w "${w}")
        string(REGEX REPLACE "^:" "" w "${w}")
        list(APPEND words "${w}")
    endforeach()
    set(${out} ${words} PARENT_SCOPE)
endfunction()

# The words of target t's property and of its INTERFACE_ form, in *out.
function(_bl_layer_property t type prop out)
    set(props INTERFACE_${prop})
    if(NOT type STREQUAL "INTERFACE_LIBRARY")
        list(APPEND props ${prop})
    endif()
    set(found)
    foreach(p ${props})
        get_target_property(value ${t} ${p})
        if(value)
            _bl_layer_words("${value}" words)
            list(APPEND found ${words})
        endif()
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
        if(from IN_LIST BL_LAYER_UNCHECKED OR from STREQUAL "")
            continue()
        endif()
        get_target_property(type ${t} TYPE)
        if(type STREQUAL "UTILITY")
            continue()
        endif()
        if(NOT from IN_LIST layered)
            list(APPEND faults "${t} (${from}/) lies in a folder of no layer")
            continue()
        endif()
        # What it links, its users link, and the folders it and its users include from (an
        # INTERFACE library has only the users' side).
        _bl_layer_property(${t} ${type} LINK_LIBRARIES links)
        _bl_layer_property(${t} ${type} INCLUDE_DIRECTORIES includes)
        list(REMOVE_DUPLICATES links)
        get_target_property(sourceDir ${t} SOURCE_DIR)
        _bl_feature_of(${sourceDir} feature)
        foreach(link ${links})
            if(NOT TARGET ${link})
                continue()
            endif()
            get_target_property(imported ${link} IMPORTED)
            if(imported)
                continue()
            endif()
            _bl_layer_folder(${link} to)
            if(NOT to IN_LIST allowed_${from})
                list(APPEND faults "${t} (${from}/) links ${link} (${to}/)")
                continue()
            endif()
            get_target_property(linkDir ${link} SOURCE_DIR)
            _bl_feature_of(${linkDir} linkFeature)
            if(feature AND linkFeature AND NOT linkFeature STREQUAL feature)
                list(APPEND faults "${t} (feature ${feature}) links ${link} (feature ${linkFeature})")
            endif()
        endforeach()
        list(REMOVE_DUPLICATES includes)
        foreach(dir ${includes})
            # Generated headers in the build folder belong to their target.
            string(FIND "${dir}/" "${CMAKE_BINARY_DIR}/" inBuild)
            if(NOT IS_ABSOLUTE "${dir}" OR inBuild EQUAL 0)
                continue()
            endif()
            _bl_layer_top(${dir} to)
            if(NOT to STREQUAL "" AND NOT to IN_LIST allowed_${from})
                list(APPEND faults "${t} (${from}/) includes from ${dir} (${to}/)")
                continue()
            endif()
            _bl_feature_of(${dir} includeFeature)
            if(feature AND includeFeature AND NOT includeFeature STREQUAL feature)
                list(APPEND faults "${t} (feature ${feature}) includes from ${dir} (feature ${includeFeature})")
            endif()
        endforeach()
    endforeach()
    if(faults)
        list(JOIN faults "\n  " text)
        message(FATAL_ERROR "A link runs against the layers (cmake/Layers.cmake):\n  ${text}")
    endif()
endfunction()
