#include "guiapp.h"

// The one application of the widget test program.
const auto* const kApp = ::testing::AddGlobalTestEnvironment(new controlstest::AppEnvironment);
