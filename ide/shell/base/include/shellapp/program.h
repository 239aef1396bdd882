// The program's own names: how it was started, from where.
#pragma once

#include <string>

namespace shellapp {

// The program's file name without folder and extension ("mcubench").
std::string ProgramStem();
// The program's folder.
std::string ProgramDir();
std::string CurrentFolder();

} // namespace shellapp
