// Section combination and symbol resolution: global numbers for names and sections, the folding
// of equally named sections into one leader, the reserved section names, the attaching of public
// groups to their final sections and the resolution of externals against the publics.
#pragma once

#include "state.h"

namespace binder {

// The earlier section this one folds into, or none (see the combination rules).
Section* FindPartner(LinkState& ls, Section& section);

// The section that bears this global number without the member bit (a leader); none: nullptr.
Section* SectionByNumber(const LinkState& ls, uint16_t number);
// The leader of a member (the section itself when it is none).
Section* LeaderOf(const LinkState& ls, Section* section);

} // namespace binder
