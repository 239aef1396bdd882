// The link state.
#include "state.h"

#include <cstdio>

#include "platform/text.h"

namespace binder {

// Gives the link state its defaults: the reader and writer are bound to it, and texts go to
// standard output until the sink is replaced.
bool IsCTranslator(std::string_view translator) { return plat::IStartsWith(translator, "QGASM"); }

LinkState::LinkState() : reader(*this), writer(*this) {
    stdoutSink = [](std::string_view text) {
        std::fwrite(text.data(), 1, text.size(), stdout);
        // A null argument flushes all open output streams, not just stdout.
        std::fflush(nullptr);
    };
}

LinkState::~LinkState() = default;

} // namespace binder
