// The code pages installed here, as the editor offers them: each legacy code page of
// platform/text.h that iconv converts, and UTF-8 (65001), in ascending order. A code page's label
// is its number and its converter's name ("1252 CP1252").
#pragma once

#include <string>
#include <vector>

namespace plat {

const std::vector<int>& InstalledCodePages();
std::string CodePageLabel(int codePage);

} // namespace plat
