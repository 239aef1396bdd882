// Marks the entry points of the suite's loadable modules; everything else in a module stays hidden.
#pragma once

#define BL_EXPORT extern "C" __attribute__((visibility("default")))
