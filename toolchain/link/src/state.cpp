// The link state.
#include "state.h"

#include <cstdio>

namespace binder {

LinkState::LinkState() : reader(*this), writer(*this) {
    stdoutSink = [](std::string_view text) {
        std::fwrite(text.data(), 1, text.size(), stdout);
        std::fflush(nullptr);
    };
}

LinkState::~LinkState() = default;

} // namespace binder
