// csense-run: runs the C source intelligence module over source files at a shell, as the IDE
// does for each unit (forget, preprocess, parse, assign the owner), and prints what it found.
//
//   csense-run [-I dir]... [-D name[=value]]... [-U name]... [--dialect n] [--asm] [--lang codepage]
//              [-E] [--tables] [--no-parse] file...
//
// -E prints each unit's preprocessed text; --no-parse leaves the parse out (the preprocessor's
// results and diagnostics alone); --tables prints the "Macro Define", "File Depend" and
// "Skip Line" dumps after the last unit. The diagnostics of each unit and of the files it reaches
// are always printed, one a line: file:line:start-end: error|warning: text.
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "csense/intellisense.h"
#include "platform/module.h"
#include "platform/strings.h"
#include "platform/tempfile.h"
#include "platform/usage.h"

namespace {

constexpr char kUsage[] =
    "usage: csense-run [-I dir]... [-D name[=value]]... [-U name]... [--dialect n] [--asm]\n"
    "                  [--lang codepage] [-E] [--tables] [--no-parse] file...\n"
    "Runs the C source intelligence engine over the files as the IDE does and prints its diagnostics\n"
    "(file:line:start-end: error|warning: text); -E prints the preprocessed text, --tables the macro,\n"
    "dependency and skipped-line tables.\n"
    "--dialect: the C of a project's tool chain: 0 the assembler chain's, 1 the version-1 compilers'\n"
    "(kcc1a, kcc1c), 2 kcc2's (the default), 3 the version-3 compiler's. --lang: the code page of the\n"
    "messages' language, 950 Traditional Chinese, 936 Simplified Chinese, else English; by default the\n"
    "language of the user's locale.\n"
    "Exit status: 1 when an error was printed, 2 for a usage error, else 0.\n";

int Usage() {
    std::fputs(kUsage, stderr);
    return 2;
}

// The lines of the file and the one after its last line break, where an error at the end of the
// input (a declaration or a bracket left open) is placed.
int CountLines(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    int n = 0;
    std::string line;
    while (std::getline(in, line)) ++n;
    return n + 1;
}

// Returns whether an error (not only warnings) was printed, so a shell or a script sees a failed unit.
bool PrintDiagnostics(CIntelliSenseBase* engine, const std::string& file) {
    bool anyError = false;
    int lines = CountLines(file);
    for (int line = 1; line <= lines; ++line) {
        if (!engine->FindFirstLineDiagnostic(file.c_str(), line)) continue;
        std::vector<std::array<int, 3>> found;
        int start = 0, end = 0, kind = 0;
        while (engine->FindNextLineDiagnostic(&start, &end, &kind)) found.push_back({start, end, kind});
        for (const auto& d : found) {
            std::string text;
            int k = 0;
            engine->GetDiagnosticAt(file.c_str(), line, d[0], &text, &k);
            std::printf("%s:%d:%d-%d: %s: %s\n", file.c_str(), line, d[0], d[1], d[2] ? "warning" : "error",
                        text.c_str());
            if (!d[2]) anyError = true;
        }
    }
    return anyError;
}

} // namespace

int main(int argc, char** argv) {
    if (auto answered = plat::AnswerHelpOrVersion(argc, argv, kUsage)) return *answered;
    std::string options;
    std::vector<std::string> files;
    bool showText = false, showTables = false, parse = true;
    // kcc2's C, as a new C project has it.
    int dialect = 2, asmMode = 0, lang = -1;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto value = [&](std::string& out) {
            if (a.size() > 2 && (a[1] == 'I' || a[1] == 'D' || a[1] == 'U')) {
                out = a.substr(2);
                return true;
            }
            if (i + 1 >= argc) return false;
            out = argv[++i];
            return true;
        };
        std::string v;
        if (a.rfind("-I", 0) == 0) {
            if (!value(v)) return Usage();
            options += " -I \"" + v + "\"";
        } else if (a.rfind("-D", 0) == 0 || a.rfind("-U", 0) == 0) {
            char letter = a[1];
            if (!value(v)) return Usage();
            if (v.find(' ') != std::string::npos) {
                std::fprintf(stderr, "csense-run: a definition cannot hold blanks: %s\n", v.c_str());
                return 2;
            }
            options += std::string(" -") + letter + v;
        } else if (a == "--dialect" && i + 1 < argc) {
            dialect = std::atoi(argv[++i]);
        } else if (a == "--lang" && i + 1 < argc) {
            lang = std::atoi(argv[++i]);
        } else if (a == "--asm") {
            asmMode = 1;
        } else if (a == "-E") {
            showText = true;
        } else if (a == "--tables") {
            showTables = true;
        } else if (a == "--no-parse") {
            parse = false;
        } else if (!a.empty() && a[0] == '-') {
            return Usage();
        } else {
            // The engine records and searches by full paths.
            std::error_code ec;
            auto full = std::filesystem::absolute(a, ec);
            files.push_back(ec ? a : full.lexically_normal().string());
        }
    }
    if (files.empty()) return Usage();

    plat::Module module;
    if (!module.Load("csense.dll")) {
        std::fprintf(stderr, "csense-run: %s\n", module.errorText().c_str());
        return 1;
    }
    auto get = module.Symbol<GetIntelliSenseFn>(kGetIntelliSenseEntry);
    if (!get) {
        std::fprintf(stderr, "csense-run: %s\n", module.errorText().c_str());
        return 1;
    }
    CIntelliSenseBase* engine = get();
    engine->SetDialect(dialect);
    engine->SetAsmDirectiveMode(asmMode);
    if (lang < 0) {
        const plat::LangId user = plat::SystemLanguage();
        lang = user == plat::kLangTraditionalChinese ? 950 : user == plat::kLangSimplifiedChinese ? 936 : 1252;
    }
    engine->SetLanguage(lang);
    engine->ClearAll();

    int status = 0;
    for (const std::string& file : files) {
        plat::TempFile out(plat::CreateTempFile("csense", ".i"));
        engine->ForgetFile(file.c_str(), 0);
        int r = engine->Preprocess(file.c_str(), out.path().c_str(), options.c_str());
        if (r == -1) {
            std::fprintf(stderr, "csense-run: %s: %s\n", file.c_str(), engine->GetLastMessage());
            status = 1;
            continue;
        }
        if (r == 1) status = 1;
        if (!parse || engine->Parse(out.path().c_str(), file.c_str()) != -1) engine->AssignOwner(file.c_str());
        if (showText) {
            std::ifstream in(out.path(), std::ios::binary);
            std::cout << in.rdbuf();
            std::cout.flush();
        }
        std::vector<std::string> reached{file};
        if (engine->CollectIncludedFiles(file) == 0) {
            int index = 0;
            while (index != -1) {
                std::string name;
                engine->GetNextResultFile(&index, &name);
                if (!name.empty()) reached.push_back(name);
            }
        }
        for (const std::string& f : reached)
            if (PrintDiagnostics(engine, f)) status = 1;
    }
    if (showTables) {
        std::fflush(stdout);
        engine->DumpTables(stdout);
    }
    return status;
}
