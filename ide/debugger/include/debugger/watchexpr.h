// The watch-expression evaluator: a C expression typed by the user (a watch entry, a RAM-monitor
// variable, a value tip) becomes one value read from the stopped target, computed as the project's
// compiler computes. Every construct is evaluated as soon as it is parsed; nothing outlives one
// evaluation but its result and its error text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "debugger/calrules.h"
#include "debugger/watchformat.h"

namespace debugger {

enum EvalMode : int {
    EvalMode_Watch = 0,
    EvalMode_Monitoring = 1,     // the RAM monitor is running
    EvalMode_CollectRanges = 2,  // the RAM monitor collects the RAM ranges of its variables
};

struct ExprValue {
    std::string text;
    int address = -1;  // 16 bits used; -1 without an address
    // Floating values keep their bit pattern: a single in the low word (a three-byte number in
    // its upper three bytes), a double in both words.
    uint64_t value = 0;
    int status = 0;  // 0 nothing known, 1 an aggregate whose bytes were not read, 2 known
    ExprType type;
    int space = -1;  // 0 data RAM, 1 program memory, 2 another kind read like 1, -1 none
    bool constant = false;
    bool ramRead = false;  // read from target RAM in range-collection mode
};

class CWatchEvaluator {
public:
    explicit CWatchEvaluator(WatchContext& context) : m_context(context) {}

    // True when the text was evaluated without error. An empty text (or one of blanks) succeeds
    // and leaves the previous result, error text and flags as they were.
    bool EvaluateExpression(std::string_view text);

    const ExprValue& Result() const { return m_result; }
    const std::string& ErrorText() const { return m_errors.text; }
    int ErrorCount() const { return m_errors.count; }
    bool SymbolNotFound() const { return m_symbolNotFound; }
    void SetMode(EvalMode mode) { m_mode = mode; }
    EvalMode Mode() const { return m_mode; }
    // The rule set chosen by the last evaluation (version 1 before the first).
    const CCalRules& Rules() const { return *m_rules; }
    WatchContext& Context() { return m_context; }

    // Converts a value to a type in place; false when no such conversion exists.
    bool CastType(ExprValue& value, const ExprType& target) const;
    // The type of an id: a basic id or an entry of the type table; false for an unknown id.
    bool SetType(int id, ExprType& out) const;

private:
    friend class WatchParser;

    WatchContext& m_context;
    ExprValue m_result;
    WatchErrors m_errors;
    bool m_symbolNotFound = false;
    EvalMode m_mode = EvalMode_Watch;
    const CCalRules* m_rules = RulesForToolChain(0);
};

} // namespace debugger
