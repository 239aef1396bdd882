// The "Live Update" copy without widgets: a file goes from a source stream into its destination in
// chunks of 10000 bytes, with the progress in percent and in megabytes after each chunk. The
// destination is written beside its place and only takes the name once the whole file came, so a
// cancelled, cut or failed copy leaves nothing behind.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/fs.h"

namespace burnstation {

// Where the copy goes: written chunk by chunk, then kept (Commit) or thrown away (Abort).
class CopyTarget {
public:
    virtual ~CopyTarget() = default;
    virtual bool Write(std::string_view bytes) = 0;
    virtual bool Commit() = 0;
    virtual void Abort() = 0;
};

// A file written through a temporary file beside it and a rename.
class FileCopyTarget : public CopyTarget {
public:
    // False when the temporary file cannot be made (the folder missing or not writable).
    bool Open(const std::string& path);
    bool Write(std::string_view bytes) override { return file_.Write(bytes); }
    bool Commit() override { return file_.Commit(); }
    void Abort() override { file_.Abort(); }
    const std::string& path() const { return path_; }

private:
    plat::AtomicFile file_;
    std::string path_;
};

class CUpdateDlg {
public:
    static constexpr size_t kChunk = 10000;
    // The dialog's answers; a copy that went wrong gives kFailed with `error` said.
    enum Result { kFailed = 0, kOk = 1, kCancel = 2 };
    enum class Step { kMore, kDone, kFailed };

    // Reads up to `size` bytes: the count, 0 at the end of the stream, below 0 when it cannot read.
    std::function<long(char* into, size_t size)> source;
    CopyTarget* destination = nullptr;
    uint64_t totalSize = 0;
    bool cancel = false;

    // A copy of bytes in memory (which must outlive it) into the destination, of their size.
    static CUpdateDlg OverBytes(std::string_view bytes, CopyTarget* destination);

    // The start: the bar at 0 of 0..100, nothing copied, no cancel.
    void Start();
    // One chunk read and written, the bar and the size text following; kDone when the stream
    // ended with the whole file (the destination then kept), kFailed (the destination thrown
    // away, `error` said) for a read or write that failed or a stream that ended short.
    Step CopyChunk();
    // The whole copy: chunks until the end, `pump` (the window's messages) after each; a cancel
    // seen there stops the copy after that chunk and throws the destination away.
    Result Run(const std::function<void()>& pump = {});

    uint64_t copied = 0;
    int position = 0;       // of the bar, 0..100
    std::string sizeText;   // "%.2fMB/%.2fMB", copied and total
    std::string error;
};

// A source over bytes in memory.
std::function<long(char*, size_t)> BytesSource(std::string_view bytes);

}  // namespace burnstation
