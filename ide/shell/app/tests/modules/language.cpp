// A UI language module for the tests: two texts of its own, the rest from the program.
#include "platform/export.h"

BL_EXPORT const char* GetResourceString(unsigned id) {
    switch (id) {
    case 39447: return "Testish";
    case 157: return "Ausgabe";
    default: return nullptr;
    }
}
