// The code configuration tool's exchange file and file list applied to a scratch project: the
// identity, version and list of all generated files read, the generated names checked against the
// tool's folder, the copies into the project folder and the stale sources dropped. Parts: the
// exchange file, the ';'-separated file list.
#include <cstdio>

#include "platform/fs.h"
#include "project/project.h"
#include "shelllib/codeconfig.h"
#include "support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool quiet = (fuzz::QuietOutput(), true);
    (void)quiet;
    std::string_view input = fuzz::Bytes(data, size);
    const std::string& root = fuzz::ScratchDir();
    static bool made = (plat::MakeDirectories(root + "/gen/src"), plat::MakeDirectories(root + "/proj"), true);
    (void)made;
    fuzz::WriteScratch("gen/src/main.c", "int generated;\n");
    fuzz::WriteScratch("gen/pinforge.c", "int pf;\n");
    fuzz::WriteScratch("exchange.ini", fuzz::Part(input, 0));
    std::string exchange = root + "/exchange.ini";
    std::string files(fuzz::Part(input, 1));
    shell::ReadPinforgeGuid(exchange);
    shell::ReadPinforgeVersion(exchange);
    shell::ReadPinforgeSourceList(exchange);
    std::string flags = "-g ";
    shell::AppendPinforgeToolFlags(files, flags);
    project::CQXIdeProject p;
    p.m_sProjectDirectory = root + "/proj";
    p.m_listOfSources.push_back({root + "/proj/src/main.c", 0, 0, -1, -1});
    p.m_listOfSources.push_back({root + "/proj/stale.c", 0, 0, -1, -1});
    // Only names inside the tool's folder are ever copied, so the project folder holds them all.
    shell::UpdateProjectFromCodeConfig(p, root + "/gen", files, exchange);
    shell::CopyPinforgeFiles(p.m_sProjectDirectory, root + "/gen", files, nullptr);
    return 0;
}
