/*
 * Collects the specifiers of a declaration one at a time and turns the finished list into a type.
 * Each specifier arrives in its own record; MergeDeclSpec folds it into the accumulated one and
 * reports combinations that do not fit, and DeclSpecsType reads the result. The records and
 * attribute lists sit in shared static storage until they are released together. A single global
 * state keeps a copy of the list being read; it is stacked around nested lists and consulted to
 * decide whether a typedef name is a type or the name being declared.
 */
#include "fespecs.h"

#include <cctype>
#include <deque>
#include <vector>

#include "fesymbols.h"
#include "fetokens.h"
#include "fetypes.h"

namespace csense::fe {

namespace {

// Growing a deque at its end leaves pointers to its elements valid. NewDeclSpecs and NewAttrList
// hand out such pointers, so a vector would not do for these two.
struct Lists {
    std::deque<DeclSpecs> records;
    std::deque<AttrList> attrs;
    std::vector<DeclSpecs> outer;  // the kept copies of the declarations around the open lists
};
Lists& L() {
    static Lists lists;
    return lists;
}
SpecifierState gState;

void Report(const SourceSpan& span, const char* key) { ReportAtSpan(span, key); }

void Report(const SourceSpan& span, const char* key, const char* text) {
    ReportFormattedAtSpan(span, key, 0, {{0, text}});
}

const char* KeywordText(int code) {
    switch (code) {
    case tok::AUTO: return "auto";
    case tok::REGISTER: return "register";
    case tok::SIGNED: return "signed";
    case tok::LUNSIGNED: return "unsigned";
    case tok::LSHORT: return "short";
    case tok::LVOID: return "void";
    case tok::LCHAR: return "char";
    case tok::LINT: return "int";
    case tok::LFLOAT: return "float";
    case tok::LDOUBLE: return "double";
    case tok::BIT: return "bit";
    case tok::GCCBOOL: return "_Bool";
    default: return "";
    }
}

// A data type as the messages name it: a basic type's name, a tag or a typedef name.
const char* TypeSlotName(const TypeSlot& slot) {
    // The name as written comes first, then the tag of the type, and the keyword's text only when
    // neither exists.
    if (slot.name) return slot.name;
    if (slot.type) {
        TypeRec* t = Unqualified(slot.type);
        if (t && t->sym && t->sym->name) return t->sym->name;
    }
    return KeywordText(slot.code);
}

// A parameter list's scope lies above file scope.
bool AtFileScope() { return FrontEnd().scopeLevel <= LEVEL_GLOBAL; }

// A sign goes only with int and char, so a typedef name is reported here even if it stands for
// int.
void CheckSignWithType(const DeclSpecs& s) {
    if (s.dataType.code != tok::LINT && s.dataType.code != tok::LCHAR) Report(s.sign.span, "ERR_C_SIGNEDTYPE");
}

void CheckSizeWithType(const DeclSpecs& s) {
    int type = s.dataType.code;
    if (s.size.code == tok::LSHORT && type != tok::LINT) Report(s.size.span, "ERR_C_SIZETYPE1", "short");
    else if (s.size.code == LONGLONG && type != tok::LINT) Report(s.size.span, "ERR_C_SIZETYPE1", "long long");
    else if (s.size.code == tok::LLONG && type != tok::LINT && type != tok::LDOUBLE) Report(s.size.span, "ERR_C_SIZETYPE2");
}

void ResolveTypedefName(DeclSpecs& s) {
    SymbolRec* sym = s.dataType.typedefSym;
    if (!sym) return;
    AddUse(sym, s.dataType.span.start);
    // A qualified struct or union completed after the typedef was declared: the qualifier keeps
    // the size it had then, so it is made again from the completed type.
    TypeRec* t = sym->type;
    // Differing sizes show that the struct was completed later. The rebuilt type is stored in the
    // symbol, so the next use finds equal sizes and skips this.
    if (t && (t->kind == TK_CONST || t->kind == TK_VOLATILE || t->kind == TK_CONST_VOLATILE)) {
        TypeRec* u = Unqualified(t);
        if (u && u->size != t->size) {
            TypeRec* q = u;
            // TK_CONST passes only this test, TK_VOLATILE only the next one, and TK_CONST_VOLATILE
            // both, so the same qualifiers return.
            if (t->kind != TK_VOLATILE) q = Qualify(TK_CONST, q);
            if (t->kind != TK_CONST) q = Qualify(TK_VOLATILE, q);
            sym->type = q;
        }
    }
    s.dataType.type = sym->type;
}

// A storage class or inline where the list cannot have one.
bool MisplacedSpecifier(const SourceSpan& span) {
    if (gState.structDepth > 0) {
        Report(span, "ERR_C_STRUCTSPC");
        return true;
    }
    if (gState.inTypeName) {
        Report(span, "ERR_C_YPTENAMESPC");
        return true;
    }
    return false;
}

} // namespace

DeclSpecs* NewDeclSpecs(const SourceSpan& span) {
    DeclSpecs* d = &L().records.emplace_back();
    d->span = span;
    return d;
}

AttrList* NewAttrList() { return &L().attrs.emplace_back(); }

// Pointers from NewDeclSpecs and NewAttrList dangle after this, including the attrs field of any
// copied record.
void ReleaseDeclSpecs() {
    L().records.clear();
    L().attrs.clear();
}

namespace {

// Case is ignored in text only, so prefix must be lower case. A text shorter than the prefix fails
// at its terminator and is not read beyond it.
bool WordBegins(const char* text, const char* prefix) {
    for (; *prefix; ++text, ++prefix)
        if (std::tolower(static_cast<unsigned char>(*text)) != *prefix) return false;
    return true;
}

} // namespace

// Dialects other than 0, 2 and 3 are not checked at all.
void CheckDeclaratorAttributes(bool isFunction, const AttrList* attrs) {
    if (!attrs) return;
    int dialect = CurrentDialect();
    for (const AttrItem& a : *attrs) {
        if (dialect == 3) {
            if (a.text[0] == '@') Report(a.span, "ERR_C_V3ATTRVARAT");
        } else if (dialect == 0 || dialect == 2) {
            if (WordBegins(a.text, "at")) Report(a.span, isFunction ? "ERR_C_V2ATTRFUNAT" : "ERR_C_V2ATTRVARAT");
            else if (WordBegins(a.text, "interrupt")) Report(a.span, "ERR_C_V2INTERRUPT");
            else if (WordBegins(a.text, "entry")) Report(a.span, "ERR_C_V2ENTRY");
        }
    }
}

void CheckSpecifierAttributes(const AttrList* attrs) {
    if (CurrentDialect() == 0 || CurrentDialect() == 2) CheckDeclaratorAttributes(true, attrs);
}

bool HasAtAttribute(const AttrList* attrs) {
    if (!attrs) return false;
    for (const AttrItem& a : *attrs)
        if (a.text[0] == '@' || WordBegins(a.text, "at")) return true;
    return false;
}

// The flags are only set, never cleared. ListEntryFunctions relies on isEntry.
void MarkInterruptEntry(SymbolRec* function, const AttrList* attrs) {
    if (!function || !attrs || CurrentDialect() != 3) return;
    for (const AttrItem& a : *attrs) {
        if (WordBegins(a.text, "interrupt")) function->isInterrupt = 1;
        else if (WordBegins(a.text, "entry")) function->isEntry = 1;
    }
}

// One end without a file name is enough to make the span unset.
bool SpanIsUnset(const SourceSpan& span) {
    return !span.start.file || !*span.start.file || !span.end.file || !*span.end.file;
}

// A misplaced storage class or inline is reported but stays in the record, while MergeDeclSpec
// leaves it out.
void CheckFirstDeclSpec(DeclSpecs& spec) {
    if (gState.structDepth > 0 || gState.inTypeName) {
        if (spec.storage.code) MisplacedSpecifier(spec.storage.span);
        if (spec.inlineSpec.code) MisplacedSpecifier(spec.inlineSpec.span);
    }
    if (spec.dataType.code == tok::IDENTIFIER) ResolveTypedefName(spec);
}

// Expects one specifier in n: the first filled slot is handled and the function returns, so a
// second would be lost. Attributes are taken before that, whatever the specifier is.
void MergeDeclSpec(const DeclSpecs& n, DeclSpecs& acc) {
    if (n.attrs) {
        // The list is adopted by pointer, so later additions extend that same list; the pointer
        // test below keeps it from being appended to itself.
        if (!acc.attrs) acc.attrs = n.attrs;
        else if (acc.attrs != n.attrs) acc.attrs->insert(acc.attrs->end(), n.attrs->begin(), n.attrs->end());
    }
    if (n.storage.code) {
        if (MisplacedSpecifier(n.storage.span)) return;
        if (acc.storage.code) {
            Report(n.storage.span, "ERR_C_MULSTORAGE");
            return;
        }
        // Unlike a second storage class, auto or register at file scope is reported and still
        // stored.
        if (AtFileScope() && (n.storage.code == tok::AUTO || n.storage.code == tok::REGISTER))
            Report(n.storage.span, "ERR_C_GLOBAL_AUTO", KeywordText(n.storage.code));
        acc.storage = n.storage;
        return;
    }
    if (n.sign.code) {
        if (acc.sign.code) {
            if (acc.sign.code != n.sign.code) Report(n.sign.span, "ERR_C_MULSIGNED2");
            else Report(n.sign.span, "ERR_C_MULSIGNED1", KeywordText(n.sign.code));
            return;
        }
        acc.sign = n.sign;
        if (acc.dataType.code) CheckSignWithType(acc);
        return;
    }
    if (n.size.code) {
        if (!acc.size.code) {
            acc.size = n.size;
        } else if (acc.size.code == tok::LLONG && n.size.code == tok::LLONG) {
            // The second long turns the size into LONGLONG, and a third then matches neither case
            // and is reported as ERR_C_MULSIZE.
            acc.size.code = LONGLONG;
        } else {
            if (acc.size.code == tok::LSHORT && n.size.code == tok::LSHORT)
                Report(n.size.span, "ERR_C_MULSIGNED1", "short");
            else
                Report(n.size.span, "ERR_C_MULSIZE");
            return;
        }
        // Checked again after each accepted size: in "double long long" the first long is fine
        // with double, but the second makes it long long, which needs int.
        if (acc.dataType.code) CheckSizeWithType(acc);
        return;
    }
    if (n.dataType.code) {
        // The first data type stays and the new one is dropped after the report.
        if (acc.dataType.code) {
            // The earlier type with its sign and size: "unsigned char".
            const char* earlier = acc.dataType.name;
            if (!earlier) {
                TypeRec* t = Unqualified(DeclSpecsType(acc));
                earlier = t && t->sym && t->sym->name ? t->sym->name : TypeSlotName(acc.dataType);
            }
            ReportFormattedAtSpan(n.dataType.span, "ERR_C_MULDATA", 0, {{0, earlier}, {0, TypeSlotName(n.dataType)}});
            return;
        }
        acc.dataType = n.dataType;
        if (acc.dataType.code == tok::IDENTIFIER) {
            if (acc.size.code) Report(acc.dataType.span, "ERR_C_TYPEDEF1");
            else if (acc.sign.code) Report(acc.dataType.span, "ERR_C_TYPEDEF2");
            ResolveTypedefName(acc);
        }
        if (acc.size.code) CheckSizeWithType(acc);
        if (acc.sign.code) CheckSignWithType(acc);
        return;
    }
    if (n.constQual.code) {
        // A repeated const is accepted silently and the first one's span is kept.
        if (!acc.constQual.code) acc.constQual = n.constQual;
        return;
    }
    if (n.volatileQual.code) {
        if (!acc.volatileQual.code) acc.volatileQual = n.volatileQual;
        return;
    }
    if (n.inlineSpec.code) {
        if (MisplacedSpecifier(n.inlineSpec.span)) return;
        if (!acc.inlineSpec.code) acc.inlineSpec = n.inlineSpec;
    }
}

TypeRec* DeclSpecsType(const DeclSpecs& s) {
    const BasicTypes& b = Basic();
    int code = s.dataType.code;
    TypeRec* t = s.dataType.type;
    // Without a data type the list means int, so "unsigned" alone ends as unsigned int and "long"
    // as long int.
    if (!code) {
        code = tok::LINT;
        t = b.intType;
    }
    bool isUnsigned = s.sign.code == tok::LUNSIGNED;
    // Only a written sign changes char; plain char keeps its own type.
    if (code == tok::LCHAR && s.sign.code) {
        t = isUnsigned ? b.unsignedChar : b.signedChar;
    } else if (s.size.code == tok::LSHORT) {
        // The long double case below has to come before the general long one, which would
        // otherwise give a long integer.
        t = isUnsigned ? b.unsignedShort : b.shortType;
    } else if (s.size.code == tok::LLONG && code == tok::LDOUBLE) {
        t = b.longDouble;
    } else if (s.size.code == LONGLONG) {
        t = isUnsigned ? b.unsignedLongLong : b.longLong;
    } else if (s.size.code == tok::LLONG) {
        t = isUnsigned ? b.unsignedLong : b.longInt;
    } else if (!s.size.code && isUnsigned && code == tok::LINT) {
        t = b.unsignedInt;
    }
    if (!t) t = b.intType;
    if (s.constQual.code) t = Qualify(TK_CONST, t);
    if (s.volatileQual.code) t = Qualify(TK_VOLATILE, t);
    return t;
}

void CheckBoolKeyword(const SourceSpan& span) {
    if (CurrentDialect() != 3) Report(span, "ERR_C_QGCCBOOL");
}

SpecifierState& Specifiers() { return gState; }

void ResetSpecifiers() {
    gState = SpecifierState{};
    L().outer.clear();
    L().records.clear();
    L().attrs.clear();
}

// Clears signOrSizeBeforeLast, so a caller that needs the flag must set it after this call.
void SaveCurrentDeclSpecs(const DeclSpecs& spec) {
    gState.kept = spec;
    gState.signOrSizeBeforeLast = false;
}

// Only the kept list is stacked; inSpecs, structDepth and inTypeName carry on unchanged into the
// nested list.
void PushSpecifiers() {
    L().outer.push_back(gState.kept);
    SaveCurrentDeclSpecs(DeclSpecs{});
}

void PopSpecifiers() {
    // A pop without a matching push changes nothing.
    if (L().outer.empty()) return;
    SaveCurrentDeclSpecs(L().outer.back());
    L().outer.pop_back();
}

// True while any PushSpecifiers is still open, whatever it was made for.
bool InParameterList() { return !L().outer.empty(); }

// A typedef name is the name being declared when a data type is already in the list, or a sign
// or size before the word just in front of it: after "unsigned" alone it is read as the type (and
// reported with the sign), after "int" or "unsigned long" it is the new name. A name after ".",
// "->", "struct", "union" or "enum" is a member or a tag.
bool IdentifierIsDeclarator() {
    int previous = PreviousTokenCode();
    if (previous == '.' || previous == tok::PTR_OP || previous == tok::STRUCT || previous == tok::UNION ||
        previous == tok::ENUM)
        return true;
    if (!gState.inSpecs) return false;
    const DeclSpecs& k = gState.kept;
    // Outside dialect 3, if T is already a typedef name, the T in "typedef int T" is read as a
    // type, not as the new name.
    if (k.storage.code == tok::TYPEDEF && CurrentDialect() != 3) return false;
    return k.dataType.code || gState.signOrSizeBeforeLast;
}

} // namespace csense::fe
