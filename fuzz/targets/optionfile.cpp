// A project's option file (records from the QCONFIG head): the option file's record reader, the
// program-file generator's reader, the BOT-file joiner, the downloader's option download, the
// option digest's report and the option model (the file applied to the bundled QX48C10 and
// written again).
#include "blockfile.h"
#include "digest_run.h"
#include "fake_target.h"
#include "imagegen_run.h"
#include "optfile/optfile.h"
#include "optmodel/model.h"
#include "support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    imagegen::Run& run = fuzz::TheGeneratorRun();
    optdigest::Digest& digest = fuzz::TheDigest();
    std::string_view bytes = fuzz::Bytes(data, size);
    std::string path = fuzz::WriteScratch("in.opt", bytes);
    optfile::Reader reader(bytes);
    reader.ReadHeader();
    for (optfile::Record r; reader.Next(&r);) {
        (void)r.payload.substr(0, optfile::kOptionBytesHead);
        optfile::ComentVersion(r, optfile::kComentVersion, true, optfile::Cut::Zeros);
        optfile::ComentVersion(r, optfile::kComentOptionVersion);
    }
    optfile::Reader checked(bytes, optfile::Sums::Check, chipdata::EmptyRecord::Take);
    for (optfile::Record r; checked.Next(&r);) (void)r.stored.substr(0, 3);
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

    static const std::string chip = fuzz::ReadSource("chips/plain/QX48C10.cfg.txt");
    optmodel::Model model;
    model.ReadChipText(chip);
    model.ExpandIoItems();
    if (model.ReadOptionFile("QX48C10", path)) {
        model.ApplyOptionFile();
        model.RefreshSelections(0);
    } else {
        model.RefreshSelections(-1);
    }
    model.ApplyOptionsToImage();
    model.BuildOptionFile();
    return 0;
}
