// The project model's messages.
#pragma once

#include "platform/strings.h"
#include "project/projecthost.h"

namespace project {

// The numbers are keys into kProjectRows and need not be in order or without gaps. Each id has one
// row there, so a new id needs a row before Load or Format can use it.
enum : uint32_t {
    IDS_NEWER_STARTUP = 181,
    IDS_LIB_REPLACED_ONE = 192,
    IDS_LIB_REPLACED_MANY = 193,
    IDS_UNBONDED_MODIFIED = 2036,
    IDS_SELECT_SAVE_PATH = 2037,
    IDS_NO_CHIP_INFO = 38047,
    IDS_FILES_NOT_FOUND = 38048,
    IDS_SAVED_TO = 38148,
    IDS_UNABLE_TO_SAVE = 38151,
    IDS_FILE_EXISTS = 38152,
    IDS_TREE_EXCLUDE = 3,
    IDS_TREE_INCLUDE = 4,
    IDS_TREE_NAME_EXISTS = 16,
    IDS_TREE_RENAME_FAILED = 17,
    IDS_TREE_DELETE_FOLDER = 69,
    IDS_TREE_OBJ_FILES = 79,
    IDS_TREE_STARTUP_CODE = 84,
    IDS_TREE_SOURCE_FILES = 38129,
    IDS_TREE_HEADER_FILES = 38130,
    IDS_TREE_PROJECT = 38131,
    IDS_TREE_EXTERNAL_FILES = 38154,
    IDS_INVALID_EXTENSION = 37859,
    IDS_ONE_CD_SOURCE = 176,
};

// "%1!s!" and "%2!s!" are filled from Format's arguments in order, so callers must pass as many as
// the text names. IDS_TREE_PROJECT with "app" and "(*)" gives "Project: app (*)"; with an empty
// second argument the trailing space stays. Changing a text's placeholders means changing its
// callers too.
inline constexpr plat::StringRow kProjectRows[] = {
    {IDS_NEWER_STARTUP, "%1!s!\nhas new version,do you want to update now?"},
    {IDS_LIB_REPLACED_ONE,
     "'%1!s!' is replaced to'%2!s!',Check Start/End Address setting in Program Location Manager, please."},
    {IDS_LIB_REPLACED_MANY,
     "'%1!s!' are replaced to'%2!s!',Check Start/End Address setting in Program Location Manager, please."},
    {IDS_UNBONDED_MODIFIED, "The unbonded_init.h/.inc file has been modified, do you need to back it up? "},
    {IDS_SELECT_SAVE_PATH, "Select the save path"},
    {IDS_NO_CHIP_INFO, "Failed to load chip information!"},
    {IDS_FILES_NOT_FOUND, "Warning the following file(s) are not found:%n%1!s!"},
    {IDS_SAVED_TO, "Save to %1!s!."},
    {IDS_UNABLE_TO_SAVE, "Unable to save %1!s!"},
    {IDS_FILE_EXISTS, "The file already exists! Do you want to overwrite it?"},
    {IDS_TREE_EXCLUDE, "Exclude From Target"},
    {IDS_TREE_INCLUDE, "Include To Target"},
    {IDS_TREE_NAME_EXISTS, "Failed to rename project,name already exist!"},
    {IDS_TREE_RENAME_FAILED, "Failed to rename project, %1!s! cannot be renamed to %2!s!: %3!s!"},
    {IDS_TREE_DELETE_FOLDER, "Are you sure to delete %1!s!?"},
    {IDS_TREE_OBJ_FILES, "OBJ Files"},
    {IDS_TREE_STARTUP_CODE, "Startup Code"},
    {IDS_TREE_SOURCE_FILES, "Source Files"},
    {IDS_TREE_HEADER_FILES, "Header Files"},
    {IDS_TREE_PROJECT, "Project: %1!s! %2!s!"},
    {IDS_TREE_EXTERNAL_FILES, "External Files"},
    {IDS_INVALID_EXTENSION, "Invalidate Extension!"},
    {IDS_ONE_CD_SOURCE, "Can not add file '%1!s!'\na project can have only one .cd source file"},
};
// Refers to the rows above, which have to be defined first. As an inline variable it is one table
// for all the source files that include this header.
inline constexpr plat::StringTable kProjectStrings(kProjectRows);

} // namespace project
