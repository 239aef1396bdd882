// The USB board test's clock dialog ("Fsys"): 6M Hz (selected at start) or 12M Hz, and OK.
#pragma once

namespace pintest {

enum class Clock { None, Mhz6, Mhz12 };

// The user's choice; None when the dialog was closed without OK. Without a window system (a run
// at a terminal) the default, 6 MHz, as if OK were pressed.
Clock ChooseClock();

// Whether someone can answer the test's questions: false in a run at a terminal, where a message
// box gives its default answer unasked.
bool CanAsk();

} // namespace pintest
