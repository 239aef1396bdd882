// BOT files: the downloader's stand-alone start-up block download.
#include "fake_target.h"
#include "support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool quiet = (fuzz::QuietOutput(), true);
    (void)quiet;
    std::string path = fuzz::WriteScratch("in.bot", fuzz::Bytes(data, size));
    fuzz::FakeTarget target;
    flashfeed::DownloadBot(target, path);
    // The second pass repeats the download with simulation set on the same target object, so it
    // starts from whatever state the first left there.
    target.simulation = true;
    flashfeed::DownloadBot(target, path);
    return 0;
}
