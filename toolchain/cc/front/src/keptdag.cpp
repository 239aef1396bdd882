// The kept-dag patterns: the forests the code generator takes with their shared nodes kept.
#include "kcc/keptdag.h"

#include <string>
#include <vector>

#include "kcc/dag.h"

namespace kcc {
namespace {

// A kept-dag pattern: statement patterns over successive roots.
struct PatNode {
    std::vector<int> ops;  // generic operations; empty: any
    PatNode* kids[2] = {};
};
// One parsed line of the table below. Its roots point into Patterns::pool, so a Pattern may be
// copied but must not outlive that pool.
struct Pattern {
    int32_t tag = 0;
    // Set by a '*' after the tag: the leading ARG trees of the forest are stepped over before the
    // first root is compared.
    bool skipArgs = false;
    std::vector<PatNode*> roots;
};

// Recursive-descent reader for one pattern text. It takes the text to be well formed, with no
// blank inside an alternation such as BCOM|NEG.
struct PatternParser {
    const char* s;
    std::vector<PatNode>* pool;

    void Blank() {
        while (*s == ' ') ++s;
    }
    // Finds a generic operation by name; its index sits above the low four bits, so n = 3 gives
    // 48. An unknown name gives -1.
    static int GenericOf(const std::string& name) {
        for (int n = 1; n <= kGenericOps; ++n)
            if (name == GenericName(n)) return n << 4;
        return -1;
    }
    // Parses one node with its children and leaves s just past it. Alternatives share the
    // children: BCOM|NEG(CALL(A)) is one node that takes either operation over CALL(A).
    PatNode* Node() {
        Blank();
        std::vector<int> ops;
        bool any = false;
        for (;;) {
            std::string name;
            while ((*s >= 'A' && *s <= 'Z') || (*s >= 'a' && *s <= 'z') || (*s >= '0' && *s <= '9')) name += *s++;
            if (name == "any") any = true;
            else if (name == "A") ops.insert(ops.end(), {kADDRZ, kADDRL, kADDRG, kADDRF, kADDRS});
            else if (name == "A4") ops.insert(ops.end(), {kADDRZ, kADDRL, kADDRG, kADDRF});
            else if (name == "C") ops.insert(ops.end(), {kADDRZ, kADDRL, kADDRG, kADDRF, kADDRC, kADDRX});
            else ops.push_back(GenericOf(name));
            if (*s != '|') break;
            ++s;
        }
        pool->push_back(PatNode{});
        // This pointer is held across the recursive calls below, which push more nodes, so the
        // pool must not reallocate meanwhile.
        PatNode* n = &pool->back();
        // With "any" among the alternatives the list stays empty, which MatchNode reads as no
        // restriction on the operation.
        if (!any) n->ops = ops;
        Blank();
        if (*s == '(') {
            ++s;
            n->kids[0] = Node();
            Blank();
            if (*s == ',') {
                ++s;
                n->kids[1] = Node();
                Blank();
            }
            ++s;  // ')'
        }
        return n;
    }
};

// The patterns in the order they are tried; "the same CALL" is written out.
constexpr const char* kPatternText[] = {
    "1 ASGN(INDIR(A), CVI(any(CVI(INDIR(INDIR(A))), CNST)))",
    "1 ASGN(INDIR(A), CVI(any(CVU(INDIR(INDIR(A))), CNST)))",
    "1 ASGN(INDIR(A), any(INDIR(INDIR(A)), CNST))",
    "2 ASGN(INDIR(A), any(INDIR(INDIR(A)), INDIR(A)))",
    "3 * CALL(C); ASGN(A4, CALL(C))",
    "3 * CALL(any(ADDRC, CNST)); ASGN(A4, CALL(any(ADDRC, CNST)))",
    "3 * CALL(INDIR(ADDRC)); ASGN(A4, CALL(INDIR(ADDRC)))",
    "3 * CALL(any(INDIR(A4), ADDRC)); ASGN(A4, CALL(any(INDIR(A4), ADDRC)))",
    "3 * CALL(INDIR(any(INDIR(A4), ADDRC))); ASGN(A4, CALL(INDIR(any(INDIR(A4), ADDRC))))",
    "3 * CALL(INDIR(any(any(INDIR(A4), CNST), ADDRC))); ASGN(A4, CALL(INDIR(any(any(INDIR(A4), CNST), ADDRC))))",
    "3 * CALL(any(any(INDIR(A4), CNST), ADDRC)); ASGN(A4, CALL(any(any(INDIR(A4), CNST), ADDRC)))",
    "3 * CALL(A); ASGN(A, BCOM|NEG(CALL(A)))",
    "3 * CALL(A); ASGN(A, CVU|CVI(BCOM|NEG(CALL(A))))",
    "3 * CALL(A); ASGN(A, any(CALL(A), CNST))",
    "3 * CALL(A); ASGN(A, any(CALL(A), INDIR(A)))",
    "3 * CALL(A); ASGN(A, CVU|CVI(CALL(A)))",
    "3 * CALL(A); ASGN(A, CVU|CVI(any(CALL(A), CNST)))",
    "3 * CALL(A); ASGN(A, CVU(any(CALL(A), INDIR(A))))",
    "3 * CALL(A); ASGN(A, any(CVI(CALL(A)), CNST))",
    "3 * CALL(A); ASGN(A, any(CVI(CALL(A)), INDIR(A)))",
    "10 INDIR(ADDRZ|ADDRL|ADDRF|ADDRS); ASGN(A, any(INDIR(A), CNST)); ASGN(INDIR(A), INDIR(A))",
    "10 INDIR(ADDRZ|ADDRL|ADDRF|ADDRS); ASGN(A, any(INDIR(A), CNST)); ASGN(INDIR(A), CNST)",
    "3 * CALL(A4); RET(CALL(A4))",
    "3 * CALL(A4); RET(INDIR(CALL(A4)))",
    "3 * CALL(A4); RET(DIV(CNST, CALL(A4)))",
    "3 RET(any(INDIR(A4), INDIR(A4)))",
    "3 * CALL(A4); ASGN(A4, any(CNST, CALL(A4)))",
    "3 * CALL(A4); ASGN(A4, any(INDIR(A4), CALL(A4)))",
    "3 * CALL(INDIR(ADDRC)); ASGN(A4, CVU|CVI(CALL(INDIR(ADDRC))))",
    "3 * CALL(ADDRC); ASGN(A4, CVU|CVI(CALL(ADDRC)))",
    "3 * CALL(any(ADDRC, CNST)); ASGN(A4, CVU|CVI(CALL(any(ADDRC, CNST))))",
    "3 * CALL(any(INDIR(A4), ADDRC)); ASGN(A4, CVU|CVI(CALL(any(INDIR(A4), ADDRC))))",
    "4 ASGN(ADD(INDIR(ADDRL|ADDRG|ADDRZ), CNST), INDIR(ADD(INDIR(ADDRL|ADDRG|ADDRZ), CNST)))",
    "3 * CALL(A4); ASGN(CALL(A4), INDIR(A4))",
};

struct Patterns {
    std::vector<PatNode> pool;
    std::vector<Pattern> list;
    Patterns() {
        // Nodes are linked by raw pointers into the vector, so the whole table has to fit in this
        // reserve; growing past it would leave kids and roots dangling.
        pool.reserve(2048);
        for (const char* text : kPatternText) {
            Pattern p;
            PatternParser r{text, &pool};
            p.tag = 0;
            while (*r.s >= '0' && *r.s <= '9') p.tag = p.tag * 10 + (*r.s++ - '0');
            r.Blank();
            if (*r.s == '*') {
                p.skipArgs = true;
                ++r.s;
            }
            for (;;) {
                p.roots.push_back(r.Node());
                r.Blank();
                if (*r.s != ';') break;
                ++r.s;
            }
            list.push_back(p);
        }
    }
};

// Parsed on the first call and kept for the rest of the run.
const Patterns& ThePatterns() {
    static const Patterns p;
    return p;
}

// Compares shape and operations, top down. Children are compared in order, without swapping, and
// each must be present in both trees or in neither: a bare "any" matches only a leaf.
bool MatchNode(const PatNode* pat, const CcNode* n) {
    if (n == nullptr) return false;
    if (!pat->ops.empty()) {
        bool found = false;
        for (int g : pat->ops) found = found || OpGeneric(n->op) == g;
        if (!found) return false;
    }
    for (int k = 0; k < 2; ++k) {
        if ((pat->kids[k] != nullptr) != (n->kids[k] != nullptr)) return false;
        if (pat->kids[k] != nullptr && !MatchNode(pat->kids[k], n->kids[k])) return false;
    }
    return true;
}

} // namespace

// Gives the 1-based place of the first pattern that covers the whole forest, or 0. For ARG,
// CALL(ADDRG), RET(CALL(ADDRG)) entries 1 to 22 fail; entry 23 skips the ARG, matches both roots
// and gives 23 with tag 3.
int32_t MatchForestPattern(const CcNode* forest, int32_t* tag) {
    const Patterns& pats = ThePatterns();
    for (size_t i = 0; i < pats.list.size(); ++i) {
        const Pattern& pat = pats.list[i];
        const CcNode* r = forest;
        if (pat.skipArgs)
            while (r != nullptr && OpGeneric(r->op) == kARG) r = r->link;
        bool ok = true;
        for (const PatNode* stmt : pat.roots) {
            if (r == nullptr) {
                // Ends the whole search, so later entries are not tried; an empty forest leaves
                // here on the first entry.
                if (tag != nullptr) *tag = 0;
                return 0;  // the forest ended before the pattern
            }
            if (!MatchNode(stmt, r)) {
                ok = false;
                break;
            }
            r = r->link;
        }
        // Trees left over after the last root also reject the entry.
        if (ok && r == nullptr) {
            if (tag != nullptr) *tag = pat.tag;
            return static_cast<int32_t>(i + 1);
        }
    }
    if (tag != nullptr) *tag = 0;
    return 0;
}

} // namespace kcc
