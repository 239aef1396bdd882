// The control lines: conditionals, "#include", "#define", "#undef", "#line" and the lines passed on.
#include "preprocessor.h"

#include "kcc/driver.h"
#include "platform/fs.h"
#include "platform/paths.h"

namespace kcc::pp {

// ---- control lines ----

void Preprocessor::Control(Row* row) {
    // Token 0 opened the line, so the directive word is token 1 and its arguments start at i + 1.
    Row& r = *row;
    size_t i = 1;
    const Tok& word = r[i];
    if (word.type == T::NewLine) {
        SetEmpty(row);
        return;
    }
    // A bare number is treated as "#line" without the word, so DoLine starts at index 1 here and
    // at index 2 for the spelled-out form. When it returns true the row must reach the output,
    // hence the return that bypasses SetEmpty.
    if (word.type == T::Number) {
        if (!skipping()) {
            if (DoLine(row, i)) return;
        }
        SetEmpty(row);
        return;
    }
    if (word.type != T::Name) {
        if (!skipping()) Error(1002, 102);
        SetEmpty(row);
        return;
    }
    Entry* e = Find(word.text);
    if (e == nullptr) {
        Error(3007, 607, {word.text});
        SetEmpty(row);
        return;
    }
    if (e->kw == kDefinedOp) {
        if (!skipping()) Error(1015, 115);
        SetEmpty(row);
        return;
    }
    // Macros and directive names share one symbol table, so a name that is found may still be only
    // a macro. Without kKeyword the line counts as an unknown directive.
    if ((e->flags & kKeyword) == 0) {
        if (!skipping()) Error(3007, 607, {word.text});
        SetEmpty(row);
        return;
    }
    // In skipped text only the conditionals matter, because nesting must still be counted to find
    // the matching "#endif". A nested "#if" is pushed without evaluating its expression.
    if (skipping()) {
        switch (e->kw) {
        case kIf:
        case kIfdef:
        case kIfndef:
            ifs_.push_back(IfLevel{true, false});
            Top()->ifDepth++;
            break;
        case kEndif:
            DoEndif(r, i + 1);
            break;
        case kElif:
            // Only the conditional that started the skipping may end it here. With skipLevel_ at 1
            // and two levels open, the "#elif" belongs to the nested one and is ignored.
            if (ifs_.size() == skipLevel_) DoElif(r, i + 1);
            break;
        case kElse:
            if (ifs_.size() == skipLevel_) DoElse(r, i + 1);
            break;
        default:
            break;
        }
        SetEmpty(row);
        return;
    }
    switch (e->kw) {
    case kIf:
    case kIfdef:
    case kIfndef:
        DoIf(r, i + 1, e->kw);
        break;
    case kElif:
        DoElif(r, i + 1);
        break;
    case kElse:
        DoElse(r, i + 1);
        break;
    case kEndif:
        DoEndif(r, i + 1);
        break;
    case kInclude:
        // The row is now empty (the file was opened), the #include line itself (it failed), or
        // an empty line (it was ignored).
        DoInclude(row, i + 1);
        return;
    case kDefine:
        DoDefine(r, i + 1);
        break;
    case kUndef:
        DoUndef(r, i + 1);
        break;
    case kLine:
        if (DoLine(row, i + 1)) return;
        break;
    case kError:
        Error(1048, 148, {RowRest(r, i + 1)});
        break;
    case kWarning:
        Report(false, 1050, 150, {RowRest(r, i + 1)});
        break;
    case kPragma: {
        Expand(row, i + 1, false);
        return;  // written out
    }
    case kAsm:
    case kEndasm:
        return;  // written out unchanged
    case kEval:
        Eval(r, i + 1);
        break;
    default:
        // The word refers into the row, so its text has to be used before SetEmpty below changes
        // the row.
        Error(1016, 116, {word.text});
        break;
    }
    SetEmpty(row);
}

void Preprocessor::DoIf(const Row& row, size_t i, int kw) {
    // The level is pushed before the condition is checked, so a malformed "#if" still has a level
    // for its "#endif" to close. A failed condition counts as false, which leaves a later "#elif"
    // or "#else" free to be taken.
    ifs_.push_back(IfLevel{});
    Top()->ifDepth++;
    if (ifs_.size() > static_cast<size_t>(kMaxIfDepth)) Error(5000, 900);
    bool value;
    if (kw == kIf) {
        value = Eval(row, i);
    } else {
        bool ok = row[i].type == T::Name && row[i + 1].type == T::NewLine;
        if (!ok) {
            Error(1038, 138);
            value = false;
        } else {
            Entry* e = Find(row[i].text);
            // An entry can exist without being a macro, for instance a directive name or a name
            // that was undefined, so the flags decide and not the lookup alone.
            bool defined = e != nullptr && (e->flags & (kDefined | kBuiltin)) != 0;
            value = kw == kIfdef ? defined : !defined;
        }
    }
    // skipLevel_ records the depth at which skipping began, counted from 1, which leaves 0 free to
    // mean that text is being kept.
    if (value)
        ifs_.back().taken = true;
    else
        skipLevel_ = ifs_.size();
}

void Preprocessor::DoElif(const Row& row, size_t i) {
    // ifDepth counts the conditionals opened in the current source, while ifs_ spans all open
    // sources. Checking both keeps an included file from continuing or closing a conditional of
    // its includer.
    if (ifs_.empty() || Top()->ifDepth == 0) {
        Error(1007, 107);
        return;
    }
    IfLevel& level = ifs_.back();
    if (level.elseSeen) Error(1008, 108);
    bool value = Eval(row, i);
    // At most one group of a conditional is kept. Once taken is set, a true condition here still
    // leads to skipping.
    if (value && !level.taken) {
        level.taken = true;
        skipLevel_ = 0;
    } else {
        skipLevel_ = ifs_.size();
    }
}

void Preprocessor::DoElse(const Row& row, size_t i) {
    if (ifs_.empty() || Top()->ifDepth == 0) {
        Error(1009, 109);
        return;
    }
    IfLevel& level = ifs_.back();
    if (level.elseSeen) Error(1010, 110);
    if (row[i].type != T::NewLine && row[i].type != T::End) Error(1036, 136);
    // Setting taken below as well means that an "#elif" or second "#else" after this one is
    // reported and its group skipped.
    level.elseSeen = true;
    if (!level.taken) {
        level.taken = true;
        skipLevel_ = 0;
    } else {
        skipLevel_ = ifs_.size();
    }
}

void Preprocessor::DoEndif(const Row& row, size_t i) {
    if (ifs_.empty() || Top()->ifDepth == 0) {
        Error(1011, 111);
        return;
    }
    ifs_.pop_back();
    Top()->ifDepth--;
    // Skipping ends only when the level that started it is popped. With skipLevel_ 2 and three
    // levels open, the first "#endif" leaves 2 and skipping goes on; the next leaves 1 and clears
    // it.
    if (skipLevel_ > ifs_.size()) skipLevel_ = 0;
    // This check follows the update above, so extra tokens are reported on the "#endif" that ends
    // the skipping but not on those nested inside skipped text.
    if (!skipping() && row[i].type != T::NewLine && row[i].type != T::End) Error(1044, 144);
}

bool Preprocessor::DoInclude(Row* row, size_t i) {
    if (includeIgnored_) {
        SetEmpty(row);
        return false;
    }
    // Expansion works on a copy, because a failed include must leave the line as it was written
    // for the output.
    const Row original = *row;
    Row work = *row;
    if (work[i].type != T::String && work[i].type != T::Lt) Expand(&work, i, false);
    std::string name;
    bool quoted = false;
    bool bad = false;
    size_t j = i;
    if (work[j].type == T::String && work[j].text.size() >= 2 && work[j].text[0] == '"') {
        name = work[j].text.substr(1, work[j].text.size() - 2);
        quoted = true;
        j++;
    } else if (work[j].type == T::Lt) {
        j++;
        // The name is joined from token texts without their white space, so "< a.h >" gives "a.h".
        while (work[j].type != T::Gt && work[j].type != T::NewLine && work[j].type != T::End) {
            name += work[j].text;
            j++;
        }
        if (work[j].type != T::Gt)
            bad = true;
        else
            j++;
    } else {
        bad = true;
    }
    if (!bad && (name.empty() || name.size() > kMaxIncludeName)) bad = true;
    if (!bad && work[j].type != T::NewLine && work[j].type != T::End) bad = true;
    if (bad) {
        Error(1042, 142);
        *row = original;
        return false;
    }
    if (includeDepth_ >= kMaxIncludeDepth) {
        Error(5005, 905);
        includeIgnored_ = true;
        SetEmpty(row);
        return false;
    }
    std::string unix = plat::ToSlashes(name);
    std::optional<std::string> found;
    std::string shown;
    // The exact spelling is tried before the lookup that ignores case. The file is read from
    // found, but the source is named after shown, the path as it was asked for.
    auto tryPath = [&](const std::string& path) -> bool {
        if (plat::FileExists(path)) {
            found = path;
        } else if (auto r = plat::ResolveNoCase(path); r && plat::FileExists(*r)) {
            found = *r;
        }
        if (found) shown = path;
        return found.has_value();
    };
    // A leading slash or backslash, or a colon in second place as in "c:\x.h", marks a full path,
    // which bypasses the search slots.
    if (name[0] == '\\' || name[0] == '/' || (name.size() > 1 && name[1] == ':')) {
        tryPath(unix);
    } else {
        // Slots are searched from the highest index down and the first hit wins. The top slot uses
        // the name without joining a directory, and the angle form passes over slots not marked
        // for it.
        for (int s = kIncludeSlots - 1; s >= 0 && !found; s--) {
            const Slot& slot = slots_[s];
            if (!slot.used || slot.ignore) continue;
            if (!quoted && !slot.angle) continue;
            std::string path = s == kIncludeSlots - 1 ? unix : plat::JoinPath(slot.path, unix);
            tryPath(path);
        }
    }
    std::optional<std::string> bytes;
    if (found) bytes = plat::ReadFileBytes(*found);
    // A file that was found but could not be read ends in the same error as one that was not
    // found.
    if (!bytes) {
        Error(1003, 103, {RowRest(work, i)});
        *row = original;
        return false;
    }
    auto src = std::make_unique<Source>();
    src->name = shown;
    src->isFile = true;
    src->data = PrepareText(*bytes);
    sources_.push_back(std::move(src));
    includeDepth_++;
    Marker();
    row->clear();
    return true;
}

void Preprocessor::DoDefine(const Row& row, size_t i) {
    if (row[i].type != T::Name) {
        Error(1012, 112);
        return;
    }
    const Tok& nameTok = row[i];
    Entry* existing = Find(nameTok.text);
    if (existing != nullptr && (existing->flags & kNoRedefine) != 0) {
        Error(1013, 113, {nameTok.text});
        return;
    }
    bool function = false;
    std::vector<std::string> params;
    size_t j = i + 1;
    // Only a parenthesis that touches the name starts a parameter list: "F(x)" takes a parameter,
    // while "F (x)" defines a plain macro whose body is "(x)".
    if (row[j].type == T::LParen && row[j].ws.empty()) {
        function = true;
        j++;
        if (row[j].type == T::RParen) {
            j++;
        } else {
            for (;;) {
                if (row[j].type != T::Name) {
                    Error(1018, 118);
                    return;
                }
                if (std::find(params.begin(), params.end(), row[j].text) != params.end()) {
                    Error(1017, 117);
                    return;
                }
                params.push_back(row[j].text);
                j++;
                if (row[j].type == T::Comma) {
                    j++;
                    continue;
                }
                if (row[j].type == T::RParen) {
                    j++;
                    break;
                }
                Error(1018, 118);
                return;
            }
        }
    }
    Row repl;
    for (; j < row.size() && row[j].type != T::NewLine && row[j].type != T::End; j++) repl.push_back(row[j]);
    // Space between the name and the body is not part of the macro, so it must not count when
    // definitions are compared.
    if (!repl.empty()) repl.front().ws.clear();
    for (Tok& t : repl) t.hideset = 0;
    // Installing comes after every syntax check, so a rejected "#define" leaves the table
    // untouched.
    Entry* e = Install(nameTok.text);
    if (e->flags & kDefined) {
        // An identical redefinition is silent. For spacing only its presence counts: "a  + b"
        // matches "a + b", but "a+b" does not. A differing one is reported and then replaces the
        // old definition.
        bool same = e->function == function && e->params == params && e->repl.size() == repl.size();
        for (size_t k = 0; same && k < repl.size(); k++) {
            if (repl[k].type != e->repl[k].type || repl[k].text != e->repl[k].text ||
                repl[k].ws.empty() != e->repl[k].ws.empty())
                same = false;
        }
        if (!same) Error(1019, 119, {nameTok.text});
    }
    e->flags |= kDefined;
    e->function = function;
    e->params = std::move(params);
    e->repl = std::move(repl);
}

void Preprocessor::DoUndef(const Row& row, size_t i) {
    if (row[i].type != T::Name || row[i + 1].type != T::NewLine) {
        Error(1035, 135);
        return;
    }
    // Only the flag is cleared; the entry stays, so a directive name keeps its keyword role.
    // Undefining an unknown name does nothing.
    if (Entry* e = Find(row[i].text)) e->flags &= static_cast<uint8_t>(~kDefined);
}

// "#line number" or "#line number "file"": the next line gets the number. Returns true when the
// row stays to be written out.
bool Preprocessor::DoLine(Row* row, size_t i) {
    Row& r = *row;
    Expand(row, i, false);
    bool ok = r[i].type == T::Number;
    size_t j = i + 1;
    std::string file;
    bool hasFile = false;
    if (ok && r[j].type == T::String && r[j].text.size() >= 2 && r[j].text[0] == '"') {
        file = r[j].text.substr(1, r[j].text.size() - 2);
        hasFile = true;
        j++;
    }
    if (ok && r[j].type != T::NewLine && r[j].type != T::End) ok = false;
    int64_t n = 0;
    if (ok) {
        for (char c : r[i].text) {
            if (!IsDigit(c)) {
                ok = false;
                break;
            }
            n = n * 10 + (c - '0');
            // Capping keeps a long run of digits from overflowing, and the capped value still
            // fails the range check below.
            if (n > 100000000) n = 100000000;
        }
    }
    if (!ok) {
        Error(1037, 137);
        return false;
    }
    // Accepted numbers run from 1 to 32768. Nothing in the source is changed before this check, so
    // a rejected line keeps both the old number and the old name.
    if (n - 1 < 0 || n - 1 > 32767) {
        Error(1049, 149);
        return false;
    }
    Source* s = Top();
    // The loop adds this row's lines afterwards.
    s->line = static_cast<uint32_t>(n) - s->lineinc;
    if (hasFile) s->name = file;
    return true;
}

} // namespace kcc::pp
