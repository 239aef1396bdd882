// The embedded assembler's frame: the job set up on mnemox's assembler in the compiler's dialect,
// both passes, the clean-up, and the driver's phase around it.
#include "kccasm/embedded.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <new>

#include "kcc/driver.h"
#include "kcc/error.h"
#include "kccasm/merge.h"
#include "mnemox/messages.h"
#include "platform/paths.h"
#include "platform/strings.h"
#include "platform/tempfile.h"
#include "platform/text.h"

namespace kccasm {

namespace {

// The compiler's texts in the assembler's slots. The listing header is text 68 here (mnemox's
// own is 81), and the version comment carries nine bytes: the version and two zero bytes.
void LoadCompilerTexts(mnemox::MessageTexts& texts) {
    for (uint32_t id = 2; id <= 80; id++) texts.Set(id, kcc::AssemblerText(id));
    texts.Set(mnemox::kStrPageHeader, kcc::AssemblerText(68));
    std::string version = kcc::AssemblerText(mnemox::kStrTranslator);
    version.resize(9, '\0');
    texts.Set(mnemox::kStrTranslator, version);
}

std::string CurrentDir() {
    char buf[4096];
    return ::getcwd(buf, sizeof buf) != nullptr ? std::string(buf) : std::string(".");
}

} // namespace

AssemblyResult Assemble(const AssemblyJob& job, const std::function<void(std::string_view)>& out) {
    // Signs of life reach the compiler's receiver as its kind-4 messages; text lines go to out.
    toolchan::ToolChannel channel(job.window, toolchan::kCodeCCompiler, toolchan::NoReceiverPolicy{});
    mnemox::AsmEnvironment env;
    env.currentDir = CurrentDir();
    EmbeddedAsm a(channel, env);
    a.textSink = out;
    a.dialect.extensions = false;
    a.dialect.compilerOperators = true;
    a.dialect.localLabels = 30;
    a.dialect.warnings = false;
    a.dialect.lineNumberAlone = true;
    a.dialect.unbankedInBank0 = false;
    a.dialect.lineNameMax = 4095;  // a whole path
    LoadCompilerTexts(a.texts);
    AssemblyResult result;
    try {
        // Keywords, registers and mnemonics match in any case, labels as written.
        a.names.SetCaseSensitive(true);
        a.optCase = true;
        a.optDebug = job.debug;
        if (const char* inc = std::getenv("QXINCLUDE")) {
            for (const std::string& d : plat::SplitPathList(inc)) a.envIncludeDirs.push_back(plat::ToSlashes(d));
        }
        a.SetupTables();
        a.sourceGiven = job.source;
        a.sourcePath = job.source;
        // Include files are looked for in the current folder, then along QXINCLUDE.
        a.sourceDir = env.currentDir;
        a.objectPath = job.object;
        a.listingPath = job.listing;
        a.listingWanted = !job.listing.empty();
        // The caller's own files when it made them; else the assembler makes its own beside the
        // base, and reports the folder by these names when it cannot.
        a.tmpPath = job.tmpFile.empty() ? job.base + "_asm.tmp" : job.tmpFile;
        a.tbnPath = job.tbnFile.empty() ? job.base + "_asm.tbn" : job.tbnFile;
        a.tmpMade = !job.tmpFile.empty();
        a.tbnMade = !job.tbnFile.empty();
        a.chipPath = job.chipFile;
        a.chipName = job.chipName;
        a.chipKnown = true;
        a.RunAssembly("");
        a.CleanUp();
        result.errors = a.errors;
    } catch (const mnemox::FatalEnd&) {
        a.errors = 1;
        a.CleanUp();
        result.errors = 1;
        result.fatal = true;
    } catch (const std::bad_alloc&) {
        a.Send(a.texts.Text(mnemox::kStrNoMemory));
        a.errors = 1;
        a.CleanUp();
        result.errors = 1;
        result.fatal = true;
    }
    return result;
}

int32_t RunAssemblerPhase() {
    const kcc::RunSettings& s = kcc::Settings();
    AssemblyJob job;
    job.source = s.asmText;
    job.object = s.object;
    job.listing = s.listing;
    job.base = s.base;
    job.chipFile = s.formatFile;
    job.chipName = s.chip;
    job.debug = s.debugInfo;
    job.window = s.window;
    // The intermediates are this run's own files beside the source, so that two runs in one folder
    // never share them and no file of the user's is replaced; the assembler removes them at its end.
    // Where none can be made the assembler tries once more and reports the folder by the usual names.
    const std::string dir = plat::DirOf(s.base), name = plat::FileNameOf(s.base);
    job.tmpFile = plat::CreateTempFile("." + name + "_asm-", ".tmp", dir.empty() ? "." : dir);
    job.tbnFile = plat::CreateTempFile("." + name + "_asm-", ".tbn", dir.empty() ? "." : dir);
    // The assembler writes its listing into a copy of the run's own beside the listing; the merge
    // then writes the listing itself, once.
    if (!s.listing.empty()) {
        const std::string listDir = plat::DirOf(s.listing);
        job.listing = plat::CreateTempFile("." + plat::FileNameOf(s.listing) + "-", ".tmp",
                                           listDir.empty() ? "." : listDir);
        if (job.listing.empty()) job.listing = s.listing;
    }
    // Everything the assembler prints lands in the error log. The listing copy is the run's own:
    // a message about it names the listing the user asked for.
    const bool ownCopy = !job.listing.empty() && job.listing != s.listing;
    FILE* log = s.errorLog.empty() ? nullptr : std::fopen(s.errorLog.c_str(), "ab");
    FILE* to = log != nullptr ? log : stdout;
    auto write = [&](std::string_view text) {
        std::string shown(text);
        for (size_t at = ownCopy ? shown.find(job.listing) : std::string::npos; at != std::string::npos;
             at = shown.find(job.listing, at + s.listing.size()))
            shown.replace(at, job.listing.size(), s.listing);
        std::fwrite(shown.data(), 1, shown.size(), to);
    };
    AssemblyResult r = Assemble(job, write);
    // The C source lines go into the listing (the driver's last step); a listing that cannot be
    // written fails the run, by its name.
    if (!r.fatal && ownCopy && !MergeListingStep(job.listing, s.listing)) {
        write(mnemox::FormatTableText(mnemox::MessageTexts().Text(mnemox::kStrNoWrite),
                                      {s.listing}));
        ++r.errors;
    }
    if (!r.fatal) {
        write(plat::StrPrintf("\n\t%d Error(s), %d Warning(s) \n", static_cast<int>(r.errors),
                              static_cast<int>(kcc::WarningCount())));
    }
    if (log != nullptr) std::fclose(log);
    else std::fflush(stdout);
    if (r.fatal) {
        if (ownCopy) ::unlink(job.listing.c_str());
        kcc::AbortRun();
    }
    return static_cast<int32_t>(r.errors);
}

} // namespace kccasm
