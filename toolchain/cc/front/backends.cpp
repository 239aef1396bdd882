// kcc2's table of back ends: the driver binds the first that takes the run's chip. A back end
// for another family of cores is one more entry here.
#include "kcc/driver.h"
#include "kcc/enhanced/target.h"

namespace kcc {
namespace {

// Every chip whose format file kcc2 reads has an enhanced core.
const CcBackEnd kBackEnds[] = {
    {"enhanced", nullptr, enhanced::EnhancedTarget, {}},
};

} // namespace

std::span<const CcBackEnd> Kcc2BackEnds() { return kBackEnds; }

} // namespace kcc
