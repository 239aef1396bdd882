// Printing a node through its rule's template: marks, escapes and the byte modes that travel
// from an escape such as %H0 down into the operand's own template.
#pragma once

#include <cstdint>
#include <string>

namespace kcc {
struct CcNode;
}

namespace kcc::enhanced {

// Printing modes; 3, 8, 12 and 13 are also the forms of an already computed register.
enum EmitMode : int {
    kModeNone = 0,
    kModeLow = 1,
    kModeHigh = 3,
    kModeFlipHigh = 4,
    kModeFlipLow = 5,
    kModeRomHigh = 6,
    kModeRomLow = 7,
    kModeAddress = 8,
    kModeBitRegister = 9,
    kModeBitNumber = 10,
    kModeThird = 12,
    kModeFourth = 13,
    kModeNegLow = 14,      // "%-L": the low byte of the negated value
    kModeNegHigh = 15,     // "%-H": byte 1 of the negated value
    kModeFlipLowHex = 16,  // "%~L": the low byte with bit 7 inverted, in the "0%xH" form
};

// The back end's own printer of "#" (code -1) and of the numbered "@" sequences: program-memory
// table reads and positions (19 to 30), port built-ins (31 to 34), calls through pointer
// variables (40), rotate, swap and table-read built-ins (41 to 43), delays (44), copies between
// result registers (200 to 208); other codes print nothing.
void EmitSpecialSequence(CcNode* p, int32_t code, std::string& out);

struct EmitState {
    int32_t scratchCount = 0;   // highest n of the "&" letter marks
    bool wideScratch = false;   // "&b": RM and RU are used
    int32_t label = 0;          // the number the last "=" drew, for %B
    int32_t frameSize = 0;      // %F
    bool argumentConsumed = false;  // a built-in's argument sequence wrote the whole operation
    bool delay = false, delayX = false, delayY = false;  // the delay routine families called
    // The back end's printer of "#" templates (code -1) and "@" n templates.
    void (*special)(CcNode* p, int32_t code, std::string& out) = EmitSpecialSequence;
    // The survey of an interrupt function: templates are walked, nothing is printed, and the
    // resources they use are recorded.
    bool survey = false;
    bool surveyPointer0 = false;    // "&1"
    bool surveyPointer1 = false;    // "&2"
    int32_t surveyScratch = 0;      // highest n of the "&" letters in the survey
    int32_t surveyScratchMax = 0;   // the same over all surveys of the compilation
};

EmitState& Emission();

// The text of p as derived for nonterminal nt, in the mode.
std::string ExpandTemplate(CcNode* p, int32_t nt, int mode = kModeNone);
// The text of p at nt with `text` in place of its rule's template (the operands stay the rule's).
std::string ExpandTemplateText(CcNode* p, int32_t nt, const char* text, int mode = kModeNone);
// The same text written to the assembly output (in survey mode: the survey's walk).
void EmitTemplate(CcNode* p, int32_t nt, int mode = kModeNone);
// The survey's walk of p's template and its operands' templates: records the resource marks.
void SurveyTemplate(CcNode* p, int32_t nt, int mode = kModeNone);

} // namespace kcc::enhanced
