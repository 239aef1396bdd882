// Ctoken: splits a text into tokens at caller-given separators, with quoted strings kept whole.
// The debug-information lookups use it to split a name from its bracketed index. Also the lookup
// of tool texts in the tools language file (store/tooltexts.h).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "store/tooltexts.h"

namespace debugger {

class Ctoken {
public:
    static constexpr int kCapacity = 1024;  // characters, the terminator included
    static constexpr int kLimit = 8192;     // characters beyond this index are never read

    Ctoken() = default;
    explicit Ctoken(std::string_view text) : m_text(text) {}
    virtual ~Ctoken() = default;

    void SetText(std::string_view text) {
        m_text = text;
        m_position = 0;
    }
    // 1 when a token was cut off at a separator or a quoted string was read; 0 when the text is
    // exhausted, with its last piece (possibly empty) in the token and delimiter 0.
    int NextToken(std::string_view separators);

    const std::string& Token() const { return m_token; }
    char Delimiter() const { return m_delimiter; }
    bool Quoted() const { return m_quoted; }
    int Position() const { return m_position; }

private:
    std::string_view m_text;
    int m_position = 0;
    std::string m_token;
    char m_delimiter = 0;
    bool m_quoted = false;
};

// The lookup of tool texts lives with the stored files, where the build's option pages reach it too.
using store::SetToolTextSource;
using store::TranslateToolText;

} // namespace debugger
