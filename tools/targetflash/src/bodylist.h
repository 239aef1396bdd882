// The chip bodies of the programming-format description by their two ids: from the newest
// DriverMCU_<major>_<minor>.drv of the program folder, else from its PROGSPEC.ini.
#pragma once

#include <cstdint>
#include <string>

namespace targetflash {

// Adds the [Body] list to the map (a name already there keeps its ids); false when there is no
// description, or (*damaged set) the driver file does not decode or the description names no body.
bool LoadBodyList(const std::string& folder, bool* damaged = nullptr);
// The first body of the map with these ids.
bool FindBodyName(uint16_t productId, uint16_t optionId, std::string& name);
// The program memory of the body of that name, in words; 0 for a name the map does not hold.
uint32_t BodyProgramWords(const std::string& name);
void ClearBodyList();  // for tests

} // namespace targetflash
