// The preprocessor.
//
// It works on rows of tokens, one logical line at a time; each token carries the white space
// that stood before it, so the output keeps the source's layout. Macro expansion uses hidesets:
// every token knows the macros whose expansion produced it, and a macro is not expanded inside
// its own expansion.
#include "kcc/preproc.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>

#include "kcc/dialect.h"
#include "kcc/driver.h"
#include "kcc/error.h"
#include "kcc/output.h"
#include "platform/fs.h"
#include "platform/paths.h"
#include "platform/strings.h"
#include "platform/text.h"
#include "preprocessor.h"

namespace kcc {
namespace pp {

namespace {

std::string g_clockDate;
std::string g_clockTime;

} // namespace

// ---- reports ----

std::string Preprocessor::RowRest(const Row& row, size_t from) {
    std::string s;
    bool first = true;
    for (size_t i = from; i < row.size() && row[i].type != T::NewLine && row[i].type != T::End; i++) {
        if (!first && !row[i].ws.empty()) s += ' ';
        s += row[i].text;
        first = false;
    }
    return s;
}

void Preprocessor::Report(bool error, int code, uint32_t id, const std::vector<PArg>& args) {
    std::string text = LoadMessageText(id, kPieceTextSize);
    std::string line = plat::StrPrintf(error ? "Error(C%04d) " : "Warning(W%04d) ", code);
    for (auto it = sources_.rbegin(); it != sources_.rend(); ++it)
        if (!(*it)->name.empty()) {
            line += plat::StrPrintf("%s %u : ", (*it)->name.c_str(), (*it)->line);
            break;
        }
    size_t next = 0;
    for (size_t i = 0; i < text.size();) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c >= 0x80) {
            size_t n = LeadSequenceLength(std::string_view(text).substr(i));
            line.append(text, i, n);
            i += n;
            continue;
        }
        if (c != '%' || i + 1 >= text.size()) {
            line.push_back(static_cast<char>(c));
            i++;
            continue;
        }
        char conv = text[i + 1];
        i += 2;
        if (conv == 'd' || conv == 's' || conv == 't' || conv == 'r') {
            if (next < args.size()) {
                const PArg& a = args[next++];
                line += a.isText ? a.s : std::to_string(a.n);
            }
        } else {
            line.push_back(conv);
        }
    }
    line.push_back('\n');
    if (log_ != nullptr) std::fwrite(line.data(), 1, line.size(), log_);
    if (error) errors_++;
}

// ---- output ----

inline void Preprocessor::PutText(std::string_view s) {
    outBuf_.append(s);
    if (!s.empty()) wroteAny_ = true;
    if (outBuf_.size() >= 4096 && out_ != nullptr) {
        if (std::fwrite(outBuf_.data(), 1, outBuf_.size(), out_) != outBuf_.size()) outFailed_ = true;
        outBuf_.clear();
    }
}

inline void Preprocessor::Put(const Row& row) {
    for (const Tok& t : row) {
        if (t.type == T::End) continue;
        if (t.type == T::Placemarker) continue;
        PutText(t.ws);
        PutText(t.text);
    }
}

// "\n#line N \"file\"\n" for the next output line; at the very start of the output without the
// first line end, so that control lines at the top of the source stay at the top.
void Preprocessor::Marker() {
    Source* f = InnerFile();
    if (f == nullptr) return;
    std::string m = plat::StrPrintf("#line %u \"%s\"\n", f->line, f->name.c_str());
    if (wroteAny_) m.insert(m.begin(), '\n');
    PutText(m);
}

// ---- setup and the loop ----

void Preprocessor::CommandLineDefinition(const std::string& piece) {
    size_t n = 0;
    if (!piece.empty() && IsLetter(static_cast<unsigned char>(piece[0])))
        while (n < piece.size() && (IsLetter(static_cast<unsigned char>(piece[n])) || IsDigit(static_cast<unsigned char>(piece[n])))) n++;
    if (n == 0 || (n < piece.size() && piece[n] != '=')) {
        Error(5002, 902, {piece});
        return;
    }
    std::string text = piece.substr(0, n) + " " + (n < piece.size() ? piece.substr(n + 1) : std::string("1")) + "\n";
    auto s = std::make_unique<Source>();
    s->name = "<cmdarg>";
    s->data = PrepareText(text);
    sources_.push_back(std::move(s));
    Row row;
    ReadRow(&row);
    DoDefine(row, 0);
    sources_.pop_back();
}

void Preprocessor::Process() {
    Row row;
    for (;;) {
        Source* cur = Top();
        cur->lineinc = 0;
        if (pending_) {
            row = std::move(*pending_);
            pending_.reset();
            cur->lineinc = pendingInc_;
        } else {
            ReadRow(&row);
        }
        if (row.front().type == T::End) {
            if (sources_.size() > 1) {
                if (cur->ifDepth > 0) Error(1000, 100);
                // Conditionals the file left open are closed with it.
                for (int k = 0; k < cur->ifDepth && !ifs_.empty(); k++) ifs_.pop_back();
                if (skipLevel_ > ifs_.size()) skipLevel_ = 0;
                sources_.pop_back();
                includeDepth_--;
                Source* back = Top();
                back->line += back->lineinc;
                back->lineinc = 0;
                Marker();
                continue;
            }
            if (!ifs_.empty()) Error(1001, 101);
            break;
        }
        if (row.front().type == T::Sharp)
            Control(&row);
        else if (!skipping())
            Expand(&row, 0, true);
        if (skipping()) SetEmpty(&row);
        Put(row);
        Source* s = Top();
        uint32_t inc = s->lineinc;
        s->line += inc;
        if (inc > 1) Marker();
    }
}

int32_t Preprocessor::Run() {
    const RunSettings& rs = Settings();
    if (rs.errorLog.empty()) return 1;
    log_ = std::fopen(rs.errorLog.c_str(), "ab");
    if (log_ == nullptr) return 1;
    if (!g_clockDate.empty()) {
        date_ = g_clockDate;
        time_ = g_clockTime;
    } else {
        std::time_t now = std::time(nullptr);
        std::tm tm{};
        localtime_r(&now, &tm);
        static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
        date_ = plat::StrPrintf("%s %2d %d", kMonths[tm.tm_mon % 12], tm.tm_mday, tm.tm_year + 1900);
        time_ = plat::StrPrintf("%02d:%02d:%02d", tm.tm_hour, tm.tm_min, tm.tm_sec);
    }
    InstallNames();
    // The standard headers give each compiler's own sizes: the version-1 compilers' are narrower.
    CommandLineDefinition(Dialect().version1Pragmas ? "__KCC1__" : "__KCC2__");
    if (!rs.chip.empty()) {
        std::string chip = rs.chip;
        size_t dash = chip.rfind('-');
        if (dash != std::string::npos) chip[dash] = '_';
        CommandLineDefinition(chip);
    }
    {
        const std::string& defs = rs.definitions;
        size_t p = 0;
        while (p < defs.size()) {
            size_t q = defs.find(' ', p);
            if (q == std::string::npos) q = defs.size();
            if (q > p) CommandLineDefinition(defs.substr(p, q - p));
            p = q + 1;
        }
    }
    std::optional<std::string> bytes = plat::ReadFileBytes(rs.source);
    if (!bytes) {
        Error(5007, 907, {rs.source});
        std::fclose(log_);
        return errors_;
    }
    out_ = CreatePreprocessedFile();
    if (out_ == nullptr) {
        Error(5008, 908, {Settings().preprocessed});
        std::fclose(log_);
        return errors_;
    }
    // Include folders, searched from slot 31 down: the current folder ("..." names only), the
    // source's folder ("..." names only), then the QXINCLUDE folders in their order.
    slots_[kIncludeSlots - 1] = Slot{".", true, false, false};
    int next = kIncludeSlots - 2;
    std::string dir = plat::DirOf(plat::ToSlashes(rs.source));
    if (rs.source.find_first_of("/\\") != std::string::npos) {
        slots_[next] = Slot{dir.empty() ? "/" : dir, true, false, false};
        next--;
    }
    if (const char* inc = std::getenv("QXINCLUDE"); inc != nullptr && *inc != '\0') {
        std::string list = inc;
        size_t p = 0;
        for (;;) {
            size_t q = list.find(';', p);
            std::string item = plat::Trim(list.substr(p, q == std::string::npos ? std::string::npos : q - p));
            if (next < 0) {
                Error(5006, 906);
                break;
            }
            slots_[next] = Slot{item, true, true, item.empty()};
            next--;
            if (q == std::string::npos) break;
            p = q + 1;
        }
    }
    // Last, the suite's own INCLUDE folder above the tool folder (the standard and the chip
    // headers), so that <stdint.h> is found at a shell with nothing set.
    if (next >= 0) {
        std::string suite = plat::DirOf(plat::SelfExeDir());
        if (!suite.empty()) slots_[next] = Slot{plat::JoinPath(suite, "INCLUDE"), true, true, false};
    }
    auto main = std::make_unique<Source>();
    main->name = rs.source;
    main->isFile = true;
    main->data = PrepareText(*bytes);
    sources_.push_back(std::move(main));
    Marker();
    Process();
    if (!outBuf_.empty() && std::fwrite(outBuf_.data(), 1, outBuf_.size(), out_) != outBuf_.size()) outFailed_ = true;
    outBuf_.clear();
    if (std::fflush(out_) != 0 || std::ferror(out_) != 0) outFailed_ = true;
    if (std::fclose(out_) != 0) outFailed_ = true;
    // A cut preprocessed file would compile as a shorter program. The failure belongs to no line.
    if (outFailed_) {
        sources_.clear();
        Error(5008, 912, {Settings().preprocessed});
    }
    std::fclose(log_);
    out_ = log_ = nullptr;
    return errors_;
}

} // namespace pp

void SetPreprocessorClock(const std::string& date, const std::string& time) {
    pp::g_clockDate = date;
    pp::g_clockTime = time;
}

int32_t PreprocessFile() {
    pp::Preprocessor pp;
    try {
        return pp.Run();
    } catch (const std::bad_alloc&) {
        // Out of memory ends the run through the fatal path.
        if (FILE* log = std::fopen(Settings().errorLog.c_str(), "ab")) {
            std::string line = "Error(C5001) " + LoadMessageText(901) + "\n";
            std::fwrite(line.data(), 1, line.size(), log);
            std::fclose(log);
        }
        AbortRun();
    }
}

} // namespace kcc
