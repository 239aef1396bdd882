// The front end set up for the type, symbol and expression tests: a back end that records what it
// is told, an open code list and a function being defined, and helpers that declare symbols and
// parse an expression into its tree dump.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "kcc/expr.h"
#include "kcc/sym.h"
#include "kcc/tree.h"
#include "kcc/types.h"
#include "support.h"

namespace kcctest {

// What the recording back end saw.
struct Recorded {
    std::vector<std::string> defined;    // DefineSymbol: names
    std::vector<std::string> addresses;  // address slot: "name=base+offset"
    std::vector<std::string> locals;     // local slot: "local name"
};
Recorded& Record();

// One compilation's state: a fresh input (the text, with a line marker naming file), types, and
// the scope levels up to an open function body (level 5) when inFunction is set.
class ExprFixture {
public:
    explicit ExprFixture(const std::string& text, bool inFunction = true, const std::string& file = "t.c");
    ~ExprFixture();
    ExprFixture(const ExprFixture&) = delete;
    ExprFixture& operator=(const ExprFixture&) = delete;

    // Declarations: a global (bank -1, as outside rambank0 mode), a local of the function body, a
    // parameter (the first becomes the first parameter of the function being defined), or a symbol
    // of any scope and class.
    kcc::CcSymbol* Global(const char* name, kcc::CcType* type, int sclass = kcc::kClassAuto);
    kcc::CcSymbol* Local(const char* name, kcc::CcType* type, int sclass = kcc::kClassAuto);
    kcc::CcSymbol* Param(const char* name, kcc::CcType* type);
    kcc::CcSymbol* Typedef(const char* name, kcc::CcType* type);

    // Reads the first token (after the declarations) and parses.
    kcc::CcTree* ParseRoot();        // an expression statement
    kcc::CcTree* ParseExpression();  // a full expression, value kept
    std::string Messages() const { return fe_->Messages(); }
    // The function's code list so far: "local name" and "address name=base+offset" entries.
    std::vector<std::string> CodeList() const;
    // The messages since the last call.
    std::string TakeMessages() {
        std::string all = fe_->Messages();
        std::string m = all.substr(taken_ < all.size() ? taken_ : all.size());
        taken_ = all.size();
        return m;
    }

private:
    std::unique_ptr<FrontEnd> fe_;
    size_t taken_ = 0;
};

// The usual declarations of the dump tables (see the .cpp), installed into the fixture.
void DeclareStandard(ExprFixture& f);

// Parses the expression statement with the standard declarations; returns the dump, then the
// messages after " | " when there are any.
std::string DumpStatement(const std::string& source);
// The same for an expression whose value is kept.
std::string DumpExpression(const std::string& source);

} // namespace kcctest
