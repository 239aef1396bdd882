// Runs the linker in this process on files in the scratch folder, the way the tool runs: the
// command text, the bundled chip format files along QXCFG.
#pragma once

#include <string>

namespace fuzz {

// Makes the scratch folder the current folder and QXCFG the bundled chip data (once).
void PrepareLink();
// One whole link on a fresh state; the exit code. Files it wrote are removed afterwards.
int Link(const std::string& commandText);

} // namespace fuzz
