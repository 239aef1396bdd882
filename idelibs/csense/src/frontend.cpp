#include "csense/frontend.h"

#include <cstdio>
#include <memory>

#include "csense/engine.h"
#include "feinternal.h"
#include "fedecls.h"
#include "fespecs.h"
#include "fesymbols.h"
#include "fetypes.h"
#include "platform/strings.h"

namespace csense::fe {

void ResetFrontEnd() {
    ResetSymbols(Engine().GetDialect());
    ResetStatementState();
}

void ForgetUnit(const std::string& file) {
    ForgetUnitSymbols(InternString(file));
    ResetStatementState();
    CollectUnusedTypes();
}

int ParseFile(const char* preprocessed) {
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> in(std::fopen(preprocessed, "r"), std::fclose);
    if (!in) {
        SetLastMessage(plat::FormatMessageText(EngineString(kStrFailedToOpen), {preprocessed}));
        return -1;
    }
    if (!FrontEnd().globalIds) ResetFrontEnd();
    // The scanner asks for the dialect at every name: it is read once, as the engine holds its
    // lock for the whole parse.
    struct DialectScope {
        DialectScope() { SetParseDialect(Engine().GetDialect()); }
        ~DialectScope() { SetParseDialect(-1); }
    } dialect;
    ErrorCount() = 0;
    ScanState& s = Scan();
    s = ScanState{};
    // A unit parsed again replaces what it declared before.
    ForgetUnitSymbols(InternString(CurrentUnit()));
    CollectUnusedTypes();
    ResetSpecifiers();
    BeginUnitDeclarations();
    RestartScanner(in.get());
    DriveParser();
    // A parse cut short leaves nothing of its last declaration open.
    ReleaseTypeOps();
    RestartScanner(nullptr);
    return ErrorCount();
}

} // namespace csense::fe
