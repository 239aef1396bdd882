// The C declaration scanner: global and local variables, parameters, functions with their locals
// and labels, structs and unions, enums, typedefs and macros. It recognises declarations by a few
// patterns and passes over every other statement.
#include <limits>

#include "internal.h"
#include "platform/text.h"

namespace symbols {

namespace {

// A name: a word that starts with a letter or "_" (a lone "." or "0x1.2" is a word of no name).
bool IsName(const TOKEN& t) {
    // Keywords such as "struct" or "return" have token kinds of their own and so fail here; the
    // statement scanner relies on that to keep "return x;" from looking like a declaration.
    if (t.kind != kTokWord) return false;
    std::u16string_view v = t.View();
    return !v.empty() && (IsLetter(v[0]) || v[0] == u'_');
}

bool IsTypeKind(const SYMBOL* s) {
    return s && (s->kind == kSymStruct || s->kind == kSymTypedef || s->kind == kSymEnum);
}

// Reads leading digits and stops at the first other character; no digits give 0. The sum is 64
// bits wide and checked after every digit, so a long number ends at the int32_t maximum instead of
// overflowing.
int32_t DecimalValue(std::u16string_view v) {
    int64_t n = 0;
    for (char16_t c : v) {
        if (!IsDigit(c)) break;
        n = n * 10 + (c - u'0');
        if (n > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    }
    return static_cast<int32_t>(n);
}

std::u16string TrimBlanks(std::u16string_view s) {
    size_t a = 0, b = s.size();
    while (a < b && (s[a] == u' ' || s[a] == u'\t' || s[a] == u'\r' || s[a] == u'\n')) ++a;
    while (b > a && (s[b - 1] == u' ' || s[b - 1] == u'\t' || s[b - 1] == u'\r' || s[b - 1] == u'\n')) --b;
    return std::u16string(s.substr(a, b - a));
}

// A macro body without its comments.
std::u16string StripComments(std::u16string_view s) {
    std::u16string out;
    bool inString = false;
    for (size_t i = 0; i < s.size(); ++i) {
        char16_t c = s[i];
        if (c == u'"' && (i == 0 || s[i - 1] != u'\\')) inString = !inString;
        if (!inString && c == u'/' && i + 1 < s.size()) {
            if (s[i + 1] == u'/') break;
            if (s[i + 1] == u'*') {
                size_t close = s.find(u"*/", i + 2);
                if (close == std::u16string_view::npos) break;
                out += u' ';
                // Leaves i on the closing "/", which the loop's own increment then passes.
                i = close + 1;
                continue;
            }
        }
        out += c;
    }
    return TrimBlanks(out);
}

std::string Narrow(const TOKEN& t) { return plat::Utf16ToUtf8(t.GetText(true)); }

} // namespace

// Uses the raw characters, with one blank between tokens whatever the source had: "char*p" becomes
// "char * p".
std::u16string JoinTokenTexts(const std::vector<TOKEN>& tokens) {
    std::u16string out;
    for (const TOKEN& t : tokens) {
        if (!out.empty()) out += u' ';
        out += t.View();
    }
    return out;
}

// Reads at most one sign and one hex, binary or decimal literal, and stops at the first character
// that does not belong to it: "10u" gives 10, "0x1F" gives 31, "~0" gives -1. Text without a
// number counts as 0 before the sign is applied. The arithmetic is unsigned, so large values wrap
// without undefined behaviour.
int32_t EvaluateEnumValue(std::u16string_view text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == u' ' || text[i] == u'\t' || text[i] == u'\r' || text[i] == u'\n')) ++i;
    char16_t sign = 0;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-' || text[i] == u'!' || text[i] == u'~')) sign = text[i++];
    uint32_t n = 0;
    if (i + 1 < text.size() && text[i] == u'0' && (text[i + 1] == u'x' || text[i + 1] == u'X')) {
        for (i += 2; i < text.size() && IsHexDigit(text[i]); ++i) {
            char16_t c = text[i];
            // Setting bit 0x20 turns "A" to "F" into lower case, so one subtraction serves both
            // cases.
            uint32_t d = IsDigit(c) ? c - u'0' : (c | 0x20) - u'a' + 10;
            n = n * 16 + d;
        }
    } else if (i + 1 < text.size() && text[i] == u'0' && (text[i + 1] == u'b' || text[i + 1] == u'B')) {
        for (i += 2; i < text.size() && (text[i] == u'0' || text[i] == u'1'); ++i) n = n * 2 + (text[i] - u'0');
    } else {
        for (; i < text.size() && IsDigit(text[i]); ++i) n = n * 10 + (text[i] - u'0');
    }
    switch (sign) {
    case u'-': n = 0u - n; break;
    case u'!': n = n == 0 ? 1 : 0; break;
    case u'~': n = ~n; break;
    default: break;
    }
    return static_cast<int32_t>(n);
}

// --- statements ---

int CFunInfo::ParseStatements(TOKEN& cur, SYMBOL* scope) {
    // Blocks open inside this scope. The caller has already read the scope's own "{", so it is not
    // counted, and the matching "}" takes depth to -1 and ends the scan with 1. In "{ if (a) { }
    // }" depth goes 1, 0, -1. A result of 0 means that the text ended first.
    int depth = 0;
    bool hasPrev = false;
    TOKEN prev;
    // NextToken files each token in the statement list, and DeclarationFrom restarts at the list's
    // front. The list must therefore be emptied at every statement boundary, or a declaration
    // would be read again from an earlier statement.
    auto forget = [&]() {
        statement.clear();
        hasPrev = false;
    };
    for (;;) {
        if (!NextToken(cur)) return 0;
        const int32_t k = cur.kind;
        if (k == kTokOpenBrace) {
            ++depth;
            forget();
        } else if (k == kTokCloseBrace) {
            forget();
            if (--depth == -1) return 1;
        } else if (k == kTokSemicolon) {
            forget();
        } else if (k == kTokOperator && cur.Is(u":")) {
            // A bit-field's ":" does not get here, because "int a : 3" is taken as a declaration
            // at "a". Neither does that of "case" or "default": those keywords are not names, so
            // the skipping branch below consumes their colon.
            if (hasPrev && IsName(prev)) {
                auto* label = new LABELS;
                label->name = prev.GetText(true);
                label->line = cur.line;
                label->file = cur.file;
                label->token = cur;
                AddSymbol(label, scope, 0);
            }
            forget();
        } else if (IsName(cur) && hasPrev) {
            // Two names in a row, or a name, stars and a name, are what marks a declaration: "int
            // x" and "char *p" both arrive here at their last word.
            DeclarationFrom(cur, scope);
            forget();
        } else if (k == kTokHash) {
            // The list starts again at "#" because ParseDefine takes its front as the beginning of
            // the directive's text.
            statement.clear();
            statement.push_back(cur);
            const TOKEN hash = cur;
            if (!NextToken(cur)) return 0;
            if (cur.line != hash.line || cur.buffer != hash.buffer) {
                cur.length = 0;  // a lone "#": the next line is read as it stands
            } else if (cur.kind == kTokDefine) {
                ParseDefine(cur);
            } else if (cur.Is(u"asm")) {
                PassOverInlineAsm(cur);
            } else {
                RestOfLine(cur);
                cur.kind = kTokNone;
            }
            forget();
        } else if (k == kTokEnum || k == kTokStruct || k == kTokUnion) {
            // A definition when "{" is one of the next two tokens; otherwise a declaration whose
            // type is the tag ("struct S s;", "enum color c;").
            const TOKEN keyword = cur;
            // The look-ahead runs on copies, so cur still stands on the keyword. ParseEnum and
            // ParseStruct expect to start there.
            TOKEN a = cur;
            if (!NextToken(a)) return 0;
            TOKEN b = a;
            const bool haveB = NextToken(b) != 0;
            if (a.kind == kTokOpenBrace || (haveB && b.kind == kTokOpenBrace)) {
                cur = keyword;
                if (k == kTokEnum)
                    ParseEnum(cur, scope, 0);
                else
                    ParseStruct(cur, scope, 0);
            } else if (!haveB) {
                cur = b;
                return 0;
            } else if (b.kind == kTokSemicolon) {
                cur = b;  // a forward declaration
            } else {
                // For "struct S s;" the list is made to begin at the tag, so the declaration is
                // read again from "S" and the tag serves as the type word.
                statement.clear();
                statement.push_back(a);
                cur = a;
                DeclarationFrom(cur, scope);
            }
            forget();
        } else if (k == kTokTypedef) {
            ParseTypedef(cur, scope);
            forget();
        } else if (k == kTokOperator && cur.Is(u"*") && hasPrev) {
            // The star takes the place of the name but hasPrev stays set, so the next name still
            // completes a declaration, while a ":" after the star makes no label.
            prev = cur;
        } else if (!IsName(cur)) {
            std::u16string skipped;
            // Expressions and control statements are passed over up to a terminator, which the
            // NextToken below then reads. A brace consumed this way does not reach the branches at
            // the top of the loop, so depth is adjusted here as well.
            if (!SkipToTerminator(cur, {u"{", u";", u"}", u":"}, &skipped)) return 0;
            NextToken(cur);
            forget();
            if (cur.kind == kTokOpenBrace) {
                ++depth;
            } else if (cur.kind == kTokCloseBrace) {
                if (--depth == -1) return 1;
            }
        } else {
            prev = cur;
            hasPrev = true;
        }
    }
}

// Reads a declaration on from a word that follows a word: a "(" makes it a function, "=", ";",
// "," or "@" variables, both read again from the statement's first token.
void CFunInfo::DeclarationFrom(TOKEN& cur, SYMBOL* scope) {
    // Anything not tested for is read past, such as further type words, brackets or a bit-field's
    // colon, until a token decides what is declared.
    for (;;) {
        if (!NextToken(cur)) return;
        if (cur.kind == kTokOpenParen) {
            // Copied by value, so the list may be cleared by ParseFunction or ParseVariables
            // without harming the cursor.
            cur = statement.front();
            ParseFunction(cur, scope);
            return;
        }
        if (cur.kind == kTokSemicolon || cur.kind == kTokComma || cur.kind == kTokAt || cur.Is(u"=")) {
            cur = statement.front();
            ParseVariables(cur, scope, 1);
            return;
        }
        if (cur.kind == kTokOpenBrace || cur.kind == kTokCloseBrace) {
            cur.length = 0;  // the block is the statement scanner's
            return;
        }
    }
}

// Serves declarations and parameter lists alike. cur must be the first token of the first
// declarator. ParseFunction passes clearList 0 because it still needs the statement list to
// rebuild the header's text. Returns 0 when the text ends, and also for an empty parameter list.
int CFunInfo::ParseVariables(TOKEN& cur, SYMBOL* scope, int clearList) {
    // "f()": steps past ")" so that the caller finds "{" or ";" in cur, just as after a list with
    // parameters.
    if (cur.kind == kTokCloseParen) {
        NextToken(cur);
        return 0;
    }
    int r = 1;
    std::vector<TOKEN> list{cur};
    // One record serves all declarators, because BuildVariable takes the type of "b" in "int a,
    // b;" from what "a" left in it. Symbols are therefore filed as copies.
    VARS record;
    record.token = cur;
    auto add = [&](SYMBOL* typeScope) {
        BuildVariable(&record, list, typeScope);
        // BuildVariable takes a single word as the name, so the "void" of "f(void)" would
        // otherwise become a parameter called "void".
        const bool voidOnly = list.size() == 1 && list[0].Is(u"void");
        if (!record.name.empty() && !voidOnly) AddSymbol(&record, scope, 1);
    };
    // After ",": the next declarator's first token; false when the declaration ends.
    auto nextDeclarator = [&]() {
        list.clear();
        record.initializer.clear();
        if (!(r = NextToken(cur))) return false;
        if (cur.kind == kTokSemicolon) return false;
        if (cur.kind == kTokCloseParen) {
            r = NextToken(cur);
            return false;
        }
        list.push_back(cur);
        return true;
    };
    for (;;) {
        if (!(r = NextToken(cur))) break;
        const TOKEN t = cur;
        if (t.kind == kTokSemicolon) {
            record.declaration = JoinTokenTexts(list);
            add(scope);
            break;
        }
        if (t.kind == kTokComma) {
            record.declaration = JoinTokenTexts(list);
            add(nullptr);
            if (!nextDeclarator()) break;
            continue;
        }
        if (t.kind == kTokOperator) {
            if (t.Is(u":")) {
                // The colon and the token after it go into the list together; BuildVariable looks
                // for that pair to set bitWidth, 3 for "int a : 3".
                list.push_back(t);
                if (!(r = NextToken(cur))) break;
                list.push_back(cur);
                continue;
            }
            if (t.Is(u"*") || t.Is(u"&")) {
                list.push_back(t);
                continue;
            }
            if (!t.Is(u"=")) {
                EmitMessage("Syntax Error: " + Narrow(t) + "\n");
                break;
            }
            // Looks past "=" on a copy, since a braced initializer and an expression are skipped
            // in different ways.
            TOKEN probe = cur;
            if (!(r = NextToken(probe))) break;
            std::u16string init;
            if (probe.kind == kTokOpenBrace) {
                cur = probe;
                std::u16string inside;
                if (!(r = SkipBracedBlock(cur, &inside))) break;
                NextToken(cur);
                r = NextToken(cur);
                // A braced initializer has to be the last thing in its declaration. Without the
                // ";" a message is emitted and the variable is not filed.
                if (!r || cur.kind != kTokSemicolon) {
                    EmitMessage("Error: expect ';'\n");
                    break;
                }
                record.initializer = u"{" + inside + u"}";
                record.declaration = JoinTokenTexts(list) + u"=" + record.initializer;
                add(nullptr);
                break;
            }
            cur = t;
            // Stops before the "," or ";", which is read separately below. "int a = 1, b = 2;"
            // files "a" with the declaration "int a=1", then "b" with "b=2" and the type kept from
            // "a".
            if (!(r = SkipToTerminator(cur, {u",", u";"}, &init))) break;
            record.initializer = TrimBlanks(init);
            record.declaration = JoinTokenTexts(list) + u"=" + record.initializer;
            add(nullptr);
            r = NextToken(cur);
            if (cur.kind == kTokSemicolon) break;
            if (cur.kind == kTokComma) {
                if (!nextDeclarator()) break;
                continue;
            }
            EmitMessage("Syntax Error: unexpect '" + Narrow(cur) + "'\n");
            break;
        }
        // A tag keyword is part of a type ("const struct S *p").
        if (t.kind == kTokWord || t.kind == kTokNumber || t.kind == kTokCloseBracket || t.kind == kTokAt ||
            t.kind == kTokStruct || t.kind == kTokUnion || t.kind == kTokEnum) {
            record.initializer.clear();
            list.push_back(t);
            continue;
        }
        if (t.kind == kTokOpenBracket) {
            list.push_back(t);
            bool ended = false;
            // Takes everything up to "]" into the list, so the "+" in "buf[N+1]" is not met by the
            // operator branch, which would report a syntax error.
            do {
                if (!(r = NextToken(cur))) {
                    ended = true;
                    break;
                }
                list.push_back(cur);
            } while (cur.kind != kTokCloseBracket);
            if (ended) break;
            continue;
        }
        // Anything else ends the declarator; only a parameter list's ")" is consumed, so that a
        // brace or a keyword stays with the statement scanner.
        record.declaration = JoinTokenTexts(list);
        add(nullptr);
        if (t.kind == kTokCloseParen)
            r = NextToken(cur);
        else
            cur.length = 0;
        break;
    }
    if (clearList) statement.clear();
    return r;
}

// Walks the tokens from the end. The last name outside brackets is the variable, and the words
// before it give its type. For "const char * buf [ 8 ]" this yields one dimension, name "buf",
// pointer depth 1, type "char *" and isConst. isConst, isExtern and typeSymbol are not reset here,
// so "b" in "extern int a, b;" keeps them from "a".
void CFunInfo::BuildVariable(VARS* record, const std::vector<TOKEN>& tokens, SYMBOL* scope) {
    // The type left by the previous declarator, or set beforehand by ReadDeclarators. It is used
    // when these tokens hold no type word.
    const std::u16string startType = record->typeText;
    record->typeText.clear();
    record->name.clear();
    record->pointerDepth = 0;
    record->dimensions = 0;
    record->bitWidth = -1;
    record->address.clear();
    int level = 0;
    bool named = false;
    std::u16string base;
    for (size_t n = tokens.size(); n-- > 0;) {
        const TOKEN& t = tokens[n];
        if (t.kind == kTokCloseBracket) {
            // Going backwards, "]" opens a bracket pair and "[" closes it. Names met while level
            // is not 0 belong to an array size and are neither the variable nor its type.
            ++level;
        } else if (t.kind == kTokOpenBracket) {
            --level;
            ++record->dimensions;
        } else if (IsName(t)) {
            if (!named) {
                if (level != 0) continue;
                record->name = t.GetText(true);
                record->line = t.line;
                record->file = t.file;
                named = true;
                continue;
            }
            if (level != 0) continue;
            std::u16string word = t.GetText(true);
            if (word == u"const") {
                record->isConst = 1;
            } else if (word == u"extern") {
                record->isExtern = 1;
            } else if (base.empty()) {
                // The word nearest the name decides the type. Once base is filled, earlier words
                // other than "const" and "extern" are passed over, such as the "static" of "static
                // int n".
                SYMBOL* found = ResolveTypeText(scope, word, &base);
                record->typeSymbol = IsTypeKind(found) ? found : nullptr;
            }
        } else if (level == 0 && t.Is(u"*")) {
            ++record->pointerDepth;
        } else if (level == 0 && t.Is(u":") && n + 1 < tokens.size() && tokens[n + 1].kind == kTokNumber) {
            record->bitWidth = DecimalValue(tokens[n + 1].View());
        } else if (t.kind == kTokAt && n + 1 < tokens.size()) {
            record->address = tokens[n + 1].GetText(true);
        }
    }
    // A pointer keeps the type word before its stars ("char *p" is a "char *"); a later declarator
    // of stars only takes the type of the one before.
    if (record->pointerDepth > 0) {
        if (base.empty()) {
            // In "char *p, *q;" the second list is only "* q". The saved "char *" loses its star
            // here and gets q's own back below, giving "char *" and not "char * *".
            base = startType;
            while (!base.empty() && (base.back() == u'*' || base.back() == u' ')) base.pop_back();
        }
        base = TrimBlanks(base);
        base += base.empty() ? u"" : u" ";
        base.append(static_cast<size_t>(record->pointerDepth), u'*');
    }
    base = TrimBlanks(base);
    record->typeText = base.empty() ? startType : base;
}

// --- functions ---

int CFunInfo::ParseFunction(TOKEN& cur, SYMBOL* scope) {
    // cur is the declaration's first token. NextToken files only the tokens after it, so it is put
    // back by hand; the header's text is later rebuilt from this list.
    statement.clear();
    statement.push_back(cur);
    auto* f = new FUNS;
    f->token = cur;
    std::vector<TOKEN> decl{cur};
    for (;;) {
        if (!NextToken(cur)) {
            delete f;
            return 0;
        }
        if (cur.kind == kTokOpenParen) break;
        // A "{" before any "(" means that this is no function, so the record is dropped.
        if (cur.kind == kTokOpenBrace) {
            statement.clear();
            NextToken(cur);
            delete f;
            return 0;
        }
        if (IsName(cur)) decl.push_back(cur);
    }
    // Set by hand because the record is filed only after its body has been read, while its
    // parameters and locals are already being built under it.
    f->parent = scope ? scope : &root;
    BuildVariable(&f->returnRecord, decl, scope);
    f->name = f->returnRecord.name;
    f->line = cur.line;
    f->file = cur.file;
    if (!NextToken(cur)) {
        delete f;
        return 0;
    }
    f->children = new SymbolTable;
    f->params = new SymbolTable;
    // With f as the scope the parameters become its children. On return cur is the token after
    // ")", which decides below between prototype and definition.
    ParseVariables(cur, f, 0);
    // Has to run before the body is parsed: at this point the children are just the parameters,
    // and later the locals join them. Both tables then point to the same records, which the
    // children table owns.
    for (const SymbolTable::Entry& e : f->children->Entries()) f->params->Add(e.key, e.symbol);
    // The declaration as written, one space between the pieces of different buffers.
    for (size_t i = 0; i + 1 < statement.size();) {
        // The loop bounds leave out the last entry, the "{" or ";" after the parameter list, so it
        // does not end up in the declaration text.
        size_t j = i;
        while (j + 2 < statement.size() && statement[j + 1].buffer == statement[i].buffer) ++j;
        std::u16string piece;
        TextThrough(statement[i], statement[j], &piece);
        if (!f->declaration.empty()) f->declaration += u' ';
        f->declaration += piece;
        i = j + 1;
    }
    statement.clear();
    if (cur.kind == kTokSemicolon) {
        // A prototype adds no symbol; the parameter tip of a function declared in a header reads it.
        if (f->name.empty()) {
            delete f;
        } else {
            f->prototype = true;
            f->paramText = f->BuildParamText();
            // The prototypes table owns the record from here on, so f must not be deleted on this
            // path.
            prototypes.Add(Key(f->name), f);
        }
        return 1;
    }
    if (cur.kind == kTokOpenBrace && !f->name.empty()) {
        // cur stands on the body's "{", which is where ParseStatements expects it. Its result is
        // not looked at, so a function cut off by the end of the text is still filed with what was
        // found.
        ParseStatements(cur, f);
        f->paramText = f->BuildParamText();
        AddSymbol(f, scope, 0);
        return 1;
    }
    if (cur.kind == kTokOpenBrace) {
        ParseStatements(cur, f);  // the body of a declaration without a name: passed over
    } else {
        EmitMessage("Error: expect '{'\n");
    }
    delete f;
    return 1;
}

// --- macros ---

int CFunInfo::ParseDefine(TOKEN& cur) {
    // Expects cur on "define" and the "#" at the front of the statement list, as ParseStatements
    // leaves them.
    const TOKEN keyword = cur;
    const TOKEN hash = statement.empty() ? cur : statement.front();
    TOKEN name = cur;
    if (!NextToken(name) || name.line != keyword.line || name.buffer != keyword.buffer) {
        // The name has to follow on the same line and in the same buffer. A token from further on
        // is set back so that the statement scanner reads it as its own.
        if (name.length) name.length = 0;
        cur = name;
        statement.clear();
        return 0;
    }
    auto* d = new DEFINES;
    d->token = keyword;
    d->name = name.GetText(true);
    d->line = name.line;
    d->file = name.file;
    cur = name;
    TOKEN after = name;
    // A parameter list only when "(" stands right after the name ("#define X (1)" has a body).
    if (NextToken(after) && after.kind == kTokOpenParen && after.buffer == name.buffer && after.start == name.End()) {
        // Created even when the parentheses are empty, so "#define F() 1" has an empty list while
        // "#define F 1" has none.
        d->params.emplace();
        TOKEN p = after;
        while (NextToken(p) && p.kind != kTokCloseParen && p.line == name.line) {
            if (p.kind != kTokComma) d->params->push_back(p.GetText(true));
        }
        if (p.kind == kTokCloseParen) cur = p;
        else cur = after;
    }
    // cur is now the name, or the ")" of a complete parameter list, so the rest of its line is the
    // body.
    TOKEN body = cur;
    if (RestOfLine(body) && body.buffer == cur.buffer) d->body = StripComments(body.GetText(true));
    if (hash.buffer == name.buffer && body.buffer == hash.buffer) {
        TextThrough(hash, body, &d->directive);
    } else if (hash.buffer) {
        // When the pieces do not share a buffer, the directive's text runs from "#" to the end of
        // the buffer that holds it.
        TOKEN end = hash;
        end.start = static_cast<int32_t>(hash.buffer->text.size());
        end.length = 0;
        TextThrough(hash, end, &d->directive);
    }
    // Filed without a scope even when the directive stands inside a function, as macros do not
    // follow block scope.
    AddSymbol(d, nullptr, 0);
    statement.clear();
    cur = body;
    cur.kind = kTokNone;
    return 1;
}

void CFunInfo::PassOverInlineAsm(TOKEN& cur) {
    // Reads the block line by line up to "#endasm" or the end of the text, so that braces in the
    // assembly do not disturb the depth kept by ParseStatements.
    RestOfLine(cur);
    for (;;) {
        statement.clear();
        if (!NextToken(cur)) return;
        // Sets the line's first token back, so that RestOfLine returns the whole line and a
        // leading "#" can be seen. Blanks between "#" and "endasm" are accepted.
        cur.length = 0;
        cur.kind = kTokNone;
        if (!RestOfLine(cur)) return;
        std::u16string_view v = cur.View();
        if (!v.empty() && v[0] == u'#') {
            std::u16string rest = TrimBlanks(v.substr(1));
            if (rest.rfind(u"endasm", 0) == 0) {
                cur.kind = kTokNone;
                return;
            }
        }
    }
}

// --- enums, structs, typedefs ---

void CFunInfo::ReadDeclarators(TOKEN& cur, SYMBOL* scope, const std::u16string& typeName, SYMBOL* typeSymbol) {
    // Reads the variables after a closing brace, as in "struct S { ... } a, *b;". The type is
    // given by the caller because the tokens hold only names, stars and brackets.
    std::vector<TOKEN> list;
    VARS record;
    bool initialiser = false;
    for (;;) {
        if (!NextToken(cur)) break;
        if (cur.kind == kTokSemicolon || cur.kind == kTokComma) {
            if (!list.empty()) {
                record.token = list.front();
                // Set again for each declarator, since BuildVariable overwrites it: after "*b" it
                // holds "S *", and a following "c" has to start from "S".
                record.typeText = typeName;
                record.typeSymbol = typeSymbol;
                record.declaration = JoinTokenTexts(list);
                BuildVariable(&record, list, scope);
                if (!record.name.empty()) AddSymbol(&record, scope, 1);
            }
            list.clear();
            initialiser = false;
            if (cur.kind == kTokSemicolon) break;
            continue;
        }
        if (cur.kind == kTokOpenBrace || cur.kind == kTokCloseBrace) {
            cur.length = 0;
            break;
        }
        // From "=" up to the next "," or ";" tokens are dropped, or BuildVariable would take a
        // name in the initializer for the variable.
        if (cur.Is(u"=")) initialiser = true;
        if (!initialiser) list.push_back(cur);
    }
    statement.clear();
}

// Starts on the keyword. The enum is filed only after its whole list was read, so each failure can
// simply delete it along with the items gathered so far. ParseTypedef passes noDeclarators 1,
// because the names after "}" are then types and not variables.
int CFunInfo::ParseEnum(TOKEN& cur, SYMBOL* scope, int noDeclarators) {
    auto* e = new ENUMS;
    e->children = new SymbolTable;
    auto fail = [&]() {
        delete e;
        return 0;
    };
    if (!NextToken(cur)) return fail();
    e->token = cur;
    e->line = cur.line;
    e->file = cur.file;
    if (cur.kind != kTokOpenBrace) {
        e->name = cur.GetText(true);
        if (!NextToken(cur)) return fail();
    }
    if (cur.kind != kTokOpenBrace) {
        EmitMessage("Error: expect '{'\n");
        return fail();
    }
    e->parent = scope ? scope : &root;
    // One below the first value, so "{ A, B = 5, C }" gives 0, 5 and 6.
    int32_t value = -1;
    if (!NextToken(cur)) return fail();
    while (cur.kind != kTokCloseBrace) {
        if (cur.kind == kTokHash) {  // a conditional line inside the list
            RestOfLine(cur);
            cur.kind = kTokNone;
            if (!NextToken(cur)) return fail();
            continue;
        }
        ENUMITEM item;
        item.name = cur.GetText(true);
        item.line = cur.line;
        item.file = cur.file;
        item.token = cur;
        if (!NextToken(cur)) return fail();
        if (cur.kind == kTokOperator) {
            if (!cur.Is(u"=")) {
                EmitMessage("Error: expect '='\n");
                return fail();
            }
            std::u16string text;
            // Stops before the "," or "}", which the next NextToken reads and the check after it
            // confirms.
            if (!SkipToTerminator(cur, {u",", u"}"}, &text)) return fail();
            value = EvaluateEnumValue(text);
            if (!NextToken(cur)) return fail();
            if (cur.kind != kTokComma && cur.kind != kTokCloseBrace) {
                EmitMessage("Error: unexpect " + Narrow(cur) + "\n");
                return fail();
            }
        } else {
            // Added as unsigned so that the step past the int32_t maximum wraps instead of being
            // signed overflow.
            value = static_cast<int32_t>(static_cast<uint32_t>(value) + 1u);
        }
        item.value = value;
        AddSymbol(&item, e, 1);
        if (cur.kind == kTokCloseBrace) break;
        // After a trailing comma this reads the "}", and the loop condition ends the list without
        // an empty item.
        if (!NextToken(cur)) return fail();
    }
    AddSymbol(e, scope, 0);
    if (!noDeclarators) ReadDeclarators(cur, scope, e->name, e);
    return 1;
}

// Starts on the keyword and returns the filed record, or null when the text ends early or no "{"
// follows. The record belongs to the scope's table, so a caller must not delete it.
STRUCTS* CFunInfo::ParseStruct(TOKEN& cur, SYMBOL* scope, int noDeclarators) {
    auto* s = new STRUCTS;
    s->isUnion = cur.kind == kTokUnion ? 1 : 0;
    s->token = cur;
    if (!NextToken(cur)) {
        delete s;
        return nullptr;
    }
    s->line = cur.line;
    s->file = cur.file;
    if (IsName(cur)) {
        s->name = cur.GetText(true);
        if (!NextToken(cur)) {
            delete s;
            return nullptr;
        }
    }
    if (cur.kind != kTokOpenBrace) {
        EmitMessage("Error expect '{'\n");
        delete s;
        return nullptr;
    }
    statement.clear();
    s->children = new SymbolTable;
    // Filed before the members are read, so that a member such as "struct S *next" can already
    // find the tag. From here on the failure paths that delete s no longer apply.
    AddSymbol(s, scope, 0);
    // Members are read like any other declarations, with the struct as their scope, up to its
    // closing brace.
    ParseStatements(cur, s);
    if (!noDeclarators) ReadDeclarators(cur, scope, s->name, s);
    return s;
}

// Handles two shapes: a type followed by names, and an enum, struct or union with a body followed
// by names. cur stands on "typedef"; which shape applies is found by looking ahead on copies.
int CFunInfo::ParseTypedef(TOKEN& cur, SYMBOL* scope) {
    SYMBOL* const in = scope ? scope : &root;
    TOKEN first = cur;
    if (!NextToken(first)) return 0;
    cur = first;

    // Names after a type: each may follow stars; ";" ends, "," goes on to the next one.
    auto readNames = [&](const std::u16string& typeText, SYMBOL* referenced) {
        int depth = 0;
        for (;;) {
            if (!NextToken(cur)) return;
            if (cur.Is(u"*")) {
                // Stars count for the next name only: in "} S, *PS;" S gets depth 0 and PS depth
                // 1.
                ++depth;
                continue;
            }
            if (!IsName(cur)) {
                EmitMessage("Error: unexpect " + Narrow(cur) + "\n");
                return;
            }
            TYPEDEFS t;
            t.name = cur.GetText(true);
            t.line = cur.line;
            t.file = cur.file;
            t.token = cur;
            t.typeText = typeText;
            t.referenced = referenced;
            t.pointerDepth = depth;
            AddSymbol(&t, scope, 1);
            depth = 0;
            if (!NextToken(cur)) return;
            if (cur.kind == kTokSemicolon) return;
            if (cur.kind != kTokComma) {
                EmitMessage("Error: unexpect " + Narrow(cur) + "\n");
                return;
            }
        }
    };

    // The plain form: the type's tokens, then the name before ";" or ",".
    auto plain = [&](const TOKEN& from) {
        // "typedef unsigned char * PB;" collects four tokens. last steps back over the star to
        // "char", so the type text is "unsigned char", the depth is 1 and the name is the final
        // token.
        std::vector<TOKEN> tokens{from};
        for (;;) {
            if (!NextToken(cur)) return;
            if (cur.kind == kTokSemicolon || cur.kind == kTokComma) break;
            if (cur.kind == kTokOpenBrace || cur.kind == kTokCloseBrace) {
                cur.length = 0;
                return;
            }
            tokens.push_back(cur);
        }
        // A declaration that does not end in a name, such as the function pointer "typedef void
        // (*F)(int);", adds nothing.
        if (tokens.size() < 2 || !IsName(tokens.back())) return;
        const TOKEN& name = tokens.back();
        size_t last = tokens.size() - 2;
        while (last > 0 && tokens[last].kind == kTokOperator) --last;
        TYPEDEFS t;
        for (size_t i = last + 1; i + 1 < tokens.size(); ++i) {
            if (!tokens[i].Is(u"*")) {
                EmitMessage("Error: unexpect " + Narrow(tokens[i]) + "\n");
                return;
            }
            ++t.pointerDepth;
        }
        TextThrough(tokens.front(), tokens[last], &t.typeText);
        // Tries the whole type text in this scope first. For exactly two type tokens like "struct
        // S" the tag is then looked up by itself; the range test on the kind needs kTokEnum,
        // kTokStruct and kTokUnion to stay consecutive.
        SYMBOL* referenced = in->children ? in->children->Find(t.typeText) : nullptr;
        if (!referenced && last == 1 && tokens[0].kind >= kTokEnum && tokens[0].kind <= kTokUnion)
            referenced = LookupType(tokens[1].GetText(true), scope);
        t.referenced = referenced;
        t.name = name.GetText(true);
        t.line = name.line;
        t.file = name.file;
        t.token = tokens.front();
        AddSymbol(&t, scope, 1);
        if (cur.kind == kTokComma) readNames(t.typeText, referenced);
    };

    if (first.kind == kTokEnum || first.kind == kTokStruct || first.kind == kTokUnion) {
        TOKEN tag = first;
        if (!NextToken(tag)) return 0;
        if (IsName(tag)) {
            TOKEN afterTag = tag;
            if (!NextToken(afterTag)) return 0;
            // No "{" after the tag means that an existing type is being named, so the plain form
            // reads it again from the keyword.
            if (afterTag.kind != kTokOpenBrace) {
                cur = first;
                plain(first);
                statement.clear();
                return 1;
            }
        }
        cur = first;
        if (first.kind == kTokEnum) {
            if (!ParseEnum(cur, scope, 1)) return 0;
            // ParseEnum returns no record, but it has just filed the enum, and entries keep
            // insertion order, so the last one is it.
            SYMBOL* e = in->children && !in->children->Empty() ? in->children->Entries().back().symbol : nullptr;
            readNames(e ? e->name : std::u16string(), nullptr);
        } else {
            STRUCTS* s = ParseStruct(cur, scope, 1);
            if (!s) return 0;
            readNames(s->name, s);
        }
    } else if (IsName(first)) {
        plain(first);
    }
    statement.clear();
    return 1;
}

} // namespace symbols
