/*
 * Cuts one token from m_text on each call, starting at m_position after any spaces and tabs, and
 * leaves the text, the delimiter and the quoted flag in members. A return of 0 means the end was
 * reached, but m_token can still hold the last piece.
 */
#include "debugger/token.h"

#include <algorithm>

namespace debugger {

int Ctoken::NextToken(std::string_view separators) {
    m_delimiter = 0;
    m_quoted = false;
    m_token.clear();
    const int end = static_cast<int>(std::min<size_t>(m_text.size(), kLimit));
    while (m_position < end && (m_text[m_position] == ' ' || m_text[m_position] == '\t')) ++m_position;
    if (m_position >= kLimit) return 0;
    if (m_position < end && m_text[m_position] == '"') {
        size_t close = m_text.find('"', m_position + 1);
        if (close != std::string_view::npos && static_cast<int>(close) < end) {
            size_t n = std::min<size_t>(close - m_position - 1, kCapacity - 1);
            m_token.assign(m_text.substr(m_position + 1, n));
            // Only the quotes are passed, not a separator behind them: after "a" in "a",b the next
            // call gives an empty token with delimiter ','.
            m_position = static_cast<int>(close) + 1;
            m_quoted = true;
            return 1;
        }
        m_token = "\"";
        ++m_position;
        return 1;
    }
    const int first = m_position;
    int at = first;
    while (at < end && separators.find(m_text[at]) == std::string_view::npos) ++at;
    if (at >= end) {
        m_token.assign(m_text.substr(first, std::min(at - first, kCapacity - 1)));
        m_position = at;
        return 0;
    }
    m_delimiter = m_text[at];
    // Long text is cut to kCapacity - 1 characters, yet the position moves past all of it.
    m_token.assign(m_text.substr(first, std::min(at - first, kCapacity - 1)));
    m_position = at + 1;
    return 1;
}

} // namespace debugger
