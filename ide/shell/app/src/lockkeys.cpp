// The keyboard's lock keys, as the X server's keyboard lights show them.
#include "controls/frameparts.h"
#include "shellapp/framestate.h"

namespace shellapp {

int KeyboardLockKeys() { return controls::KeyboardLockKeys(); }

} // namespace shellapp
