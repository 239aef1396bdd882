// The run's dialect record.
#include "kcc/dialect.h"

namespace kcc {
namespace {

CcDialect g_dialect;

} // namespace

const CcDialect& Dialect() { return g_dialect; }
void SetDialect(const CcDialect& dialect) { g_dialect = dialect; }

} // namespace kcc
