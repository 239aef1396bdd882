// Expressions in N of user-specified data: the infix text of the expression keypad turned into a
// postfix text ("N,1,+"), evaluated record by record into values; the keypad's and the step
// picker's rules; the lines and the range of the preloaded-values viewer; the export of
// preloaded values to files.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "burnstation/userdata.h"

namespace burnstation {

enum ExpressionResult : int { kExpressionOk = 0, kExpressionFormat = 1, kExpressionOverflow = 2 };

// Operator-precedence conversion: tokens "N", decimal numbers and the operators + - * / and
// "<" (<<), ">" (>>), separated by ",". An empty text is a format error.
int ExpressionToPostfix(const std::string& infix, std::string* postfix);

// `count` values: the first f(seed), each further one f(the previous value), in 32-bit unsigned
// arithmetic. A division by zero, or a postfix text that does not evaluate to one value, ends it:
// kExpressionOverflow for the division, kExpressionFormat for the text; `values` then holds the
// values before the failing one.
int EvaluateExpressionList(uint32_t seed, uint32_t count, const std::string& postfix, std::vector<uint32_t>* values);

// The keypad: "BS" takes off the last character, or the last two when they are "<<" or ">>".
std::string ExpressionBackspace(const std::string& text);
// The keypad's OK: "" when the text converts; else the message to show (its caption "Error").
std::string CheckKeypadExpression(const std::string& text, std::string* postfix);

// The step picker: "N+%d" or "N-%d" from the typed step, or "" when it is not a whole number in
// 0..255 (the picker then says "Please fill in the integer between 0 and 255").
std::string StepExpression(bool plus, const std::string& step);
// The step of an expression written "N+%d" or "N-%d" (the text after its first two characters).
std::string StepOf(const std::string& expression);

// A line of the preloaded-values viewer: the value masked to `size` bytes (1-4) in hexadecimal
// ("%02Xh" ... "%08Xh"), with its number ("%5d  :  ") or two blanks before it.
std::string PreloadValueLine(int number, uint32_t value, int size, bool numbering);
// The viewer's start and end numbers after typing: start in 1..end, end in start..count.
void ClampPreloadRange(int count, int* start, int* end);

// Writes each preloaded field's values to "<base><n>.BIN" (the value data as it is) and
// "<base><n>.TXT" (a line "%08Xh" per 4-byte value), n the field's number from 0; the BIN name
// becomes the field's preload file. `saved` hears of each file and whether it was written.
// False when a file could not be written.
bool ExportPreloadValues(UserDataSettings* settings, const std::string& base,
                         const std::function<void(const std::string& path, bool ok)>& saved = {});

}  // namespace burnstation
