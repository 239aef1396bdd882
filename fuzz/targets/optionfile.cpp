// A project's option file (records from the QCONFIG head): the program-file generator's reader,
// the BOT-file joiner, the downloader's option download and the option digest's report.
#include "blockfile.h"
#include "digest_run.h"
#include "fake_target.h"
#include "imagegen_run.h"
#include "support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    imagegen::Run& run = fuzz::TheGeneratorRun();
    optdigest::Digest& digest = fuzz::TheDigest();
    std::string_view bytes = fuzz::Bytes(data, size);
    std::string path = fuzz::WriteScratch("in.opt", bytes);
    imagegen::OptInfo info;
    imagegen::ReadOptInfo(run, path, &info);
    std::string bot;
    blockfile::BuildBot(bytes, std::string(64, '\x5A'), &bot);
    fuzz::FakeTarget target;
    flashfeed::Args args;
    args.path = path;
    args.mcu = "QX48C10";
    toolchan::ToolChannel channel(toolchan::Tool::Downloader, 0);
    channel.SetDebugOutput([](std::string_view) {});
    for (int32_t kind : {0, 1, 2}) flashfeed::DownloadOption(target, args, kind, channel);
    digest.DumpOptOption("QX48C10", path.c_str());
    return 0;
}
