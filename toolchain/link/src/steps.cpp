// Seams for the link steps not built yet: each does nothing, so the link sequence runs in its
// full order meanwhile. A step that is built moves out of this file into its module.
#include "steps.h"

#include "state.h"

namespace binder {


} // namespace binder
