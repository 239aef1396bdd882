#include "burnstation/progress.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/strings.h"

namespace burnstation {

bool FileCopyTarget::Open(const std::string& path) {
    path_ = path;
    return file_.Open(path);
}

CUpdateDlg CUpdateDlg::OverBytes(std::string_view bytes, CopyTarget* destination) {
    CUpdateDlg copy;
    copy.source = BytesSource(bytes);
    copy.destination = destination;
    copy.totalSize = bytes.size();
    return copy;
}

void CUpdateDlg::Start() {
    copied = 0;
    position = 0;
    cancel = false;
    error.clear();
    sizeText = plat::StrPrintf("%.2fMB/%.2fMB", 0.0, double(totalSize) / 1048576.0);
}

CUpdateDlg::Step CUpdateDlg::CopyChunk() {
    auto fail = [&](std::string why) {
        error = std::move(why);
        if (destination) destination->Abort();
        return Step::kFailed;
    };
    if (!source || !destination) return fail("Nothing to copy.");
    std::vector<char> buffer(kChunk);
    const long n = source(buffer.data(), buffer.size());
    if (n < 0) return fail("The download could not be read; nothing was kept.");
    if (n == 0) {
        // A stream that ends before the size the caller gave is a cut file, not a complete one.
        if (totalSize && copied < totalSize)
            return fail(plat::StrPrintf("The download ended after %llu of %llu bytes; nothing was kept.",
                                        static_cast<unsigned long long>(copied),
                                        static_cast<unsigned long long>(totalSize)));
        if (!destination->Commit()) return fail("The file could not be saved; nothing was kept.");
        return Step::kDone;
    }
    const size_t got = std::min(size_t(n), buffer.size());
    if (!destination->Write(std::string_view(buffer.data(), got)))
        return fail("The file could not be written (the disk may be full); nothing was kept.");
    copied += got;
    // The share of the total in percent; a total below 100 bytes has no hundredth to divide by.
    position = totalSize ? int(std::min<uint64_t>(100, copied * 100 / totalSize)) : 0;
    sizeText = plat::StrPrintf("%.2fMB/%.2fMB", double(copied) / 1048576.0, double(totalSize) / 1048576.0);
    return Step::kMore;
}

CUpdateDlg::Result CUpdateDlg::Run(const std::function<void()>& pump) {
    Start();
    for (;;) {
        const Step s = CopyChunk();
        if (s == Step::kDone) return kOk;
        if (s == Step::kFailed) return kFailed;
        if (pump) pump();
        if (cancel) {
            destination->Abort();
            return kCancel;
        }
    }
}

std::function<long(char*, size_t)> BytesSource(std::string_view bytes) {
    auto at = std::make_shared<size_t>(0);
    return [bytes, at](char* into, size_t size) -> long {
        const size_t n = std::min(size, bytes.size() - *at);
        std::memcpy(into, bytes.data() + *at, n);
        *at += n;
        return long(n);
    };
}

}  // namespace burnstation
