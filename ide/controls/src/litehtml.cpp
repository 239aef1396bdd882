#include "controls/litehtml.h"

namespace controls {

CLiteHTMLElemAttr CLiteHTMLAttributes::FirstAttribute() const {
    if (attributes && !attributes->empty() && attributes->front()) return *attributes->front();
    return {};
}

std::string CLiteHTMLAttributes::FirstAttributeName() const { return FirstAttribute().name; }

std::string CLiteHTMLAttributes::FirstAttributeValue() const { return FirstAttribute().value; }

} // namespace controls
