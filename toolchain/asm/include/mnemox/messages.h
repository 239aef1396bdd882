// The assembler's string table (English, Traditional and Simplified Chinese, same ids) and the
// message lines made from a statement's message code.
#pragma once

#include <cstdint>
#include <string>
#include <span>
#include <string_view>

#include "platform/strings.h"

namespace mnemox {

// String ids.
inline constexpr uint32_t kStrSummary = 2;        // "\n\t%d Errors, %d Warnings\n"
inline constexpr uint32_t kStrUsageFirst = 3;     // eight usage lines, 3..10
inline constexpr uint32_t kStrUsageLast = 10;
inline constexpr uint32_t kStrCodeBase = 11;      // message code n: string n + 11
inline constexpr uint32_t kStrBanner = 69;
inline constexpr uint32_t kStrVersion = 70;       // "Version 2.98"
inline constexpr uint32_t kStrTranslator = 71;    // "QASM 2.98"
inline constexpr uint32_t kStrBadOption = 72;     // A4001 .. A4009: 72 .. 80
inline constexpr uint32_t kStrRedefined = 73;
inline constexpr uint32_t kStrNoSource = 74;
inline constexpr uint32_t kStrBadSyntax = 75;
inline constexpr uint32_t kStrNoFile = 76;
inline constexpr uint32_t kStrNoChip = 77;
inline constexpr uint32_t kStrBadFormat = 78;
inline constexpr uint32_t kStrInternal = 79;
inline constexpr uint32_t kStrNoMemory = 80;
inline constexpr uint32_t kStrPageHeader = 81;
inline constexpr uint32_t kStrWarningBase = 100;  // warning code 1000 + k: string 100 + k
inline constexpr uint32_t kStrNameTooLong = 200;
inline constexpr uint32_t kStrNoWrite = 201;      // an output that could not be written (a full disk)
inline constexpr uint32_t kStrOutputIsInput = 202;  // an output named as the source or another source

// Message codes of a statement that the other parts raise by number.
inline constexpr uint32_t kMsgRedo = 4;
inline constexpr uint32_t kMsgUndefined = 5;
inline constexpr uint32_t kMsgUnexpected = 10;
inline constexpr uint32_t kMsgDefinedElsewhere = 11;
inline constexpr uint32_t kMsgExprSyntax = 13;
inline constexpr uint32_t kMsgStackOverflow = 14;
inline constexpr uint32_t kMsgSyntax = 24;
inline constexpr uint32_t kMsgRange = 34;
inline constexpr uint32_t kMsgConstant = 39;
inline constexpr uint32_t kMsgNonDigit = 43;
inline constexpr uint32_t kMsgSectionUndefined = 51;
inline constexpr uint32_t kMsgTooMany = 52;
inline constexpr uint32_t kMsgRecordLength = 55;
inline constexpr uint32_t kMsgErrMessage = 56;
inline constexpr uint32_t kMsgNotDirect = 57;
inline constexpr uint32_t kMsgWrongArgs = 1000;

const plat::StringTable& AsmStrings();

// The message texts, loaded once at start in the UI language. The text of message 56 is replaced
// by each ERRMESSAGE statement.
class MessageTexts {
public:
    explicit MessageTexts(plat::LangId lang = plat::GetUiLanguage());
    const std::string& Text(uint32_t id) const;
    // The text of a statement message code (errors n: string n + 11; warnings 1000 + k: 100 + k).
    const std::string& CodeText(uint32_t code) const;
    // A program that embeds the assembler puts its own texts in place.
    void Set(uint32_t id, std::string text);
    // ERRMESSAGE: the string (quotes included), cut to the 127 characters its slot holds.
    void SetErrMessage(std::string_view text);
    // Replaces the texts of the rows' ids (a build with texts of its own), in the language given.
    void Overlay(const plat::StringTable& rows, std::span<const plat::StringRow> ids, plat::LangId lang);

private:
    std::string texts_[203];
    std::string empty_;
};

// Codes whose line carries the saved name.
bool MessageHasName(uint32_t code);
bool IsWarning(uint32_t code);

// "Error(A%04d) %s %d : %s\n" and its variants: with a line (while a source line is processed)
// or without it (object records, pass 2 outside a statement; warnings keep the line form).
std::string FormatMessageLine(const MessageTexts& texts, uint32_t code, std::string_view file, uint32_t line,
                              std::string_view name, bool withLine);

// A table text filled by printf rules (%s, %d, %-12s); only the conversions the table uses.
std::string FormatTableText(std::string_view pattern, std::initializer_list<plat::MsgArg> args);

} // namespace mnemox
