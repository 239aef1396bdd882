// The command log of the sequencer: a record before and one after every writer command it
// issues, appended to UsbCmdLog.TXT (CR LF line ends) in the user's local application-data
// folder below Varnel/Corvane. A file above 100 MiB is started afresh. One lock is held around
// each record, from the size check to the close of the file. A log that cannot be written is
// skipped: logging never changes a result.
//
// Payloads that carry secrets are never dumped: the encrypt data, the security block and the
// programming image (whose option words hold the identification and password codes) are logged
// by their size alone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>

namespace burnseq {

class CommandLog {
public:
    // The default path: $XDG_DATA_HOME (or ~/.local/share) + /Varnel/Corvane/UsbCmdLog.TXT, its
    // folders made when missing.
    static std::string DefaultPath();
    static constexpr uint64_t kMaxSize = 0x6400000;

    explicit CommandLog(std::string path) : path_(std::move(path)) {}
    void SetPath(std::string path);
    std::string path() const;

    // Before a call: the time, the name, the parameter text and the data dump when given.
    void Before(const std::string& name, const std::string& parameters = {}, const uint8_t* data = nullptr,
                size_t size = 0);
    // After a call: the time, the result, the other-return text and the data dump when given.
    void After(const std::string& name, uint32_t result, const std::string& other = {}, const uint8_t* data = nullptr,
               size_t size = 0);
    // The "  Data:" dump of the bytes, 16 a line.
    static std::string Dump(const uint8_t* data, size_t size);
    // Whether the payload of a data kind may be written into the log.
    static bool Dumpable(uint8_t kind);

private:
    void Append(const std::string& text);
    mutable std::mutex lock_;
    std::string path_;
};

} // namespace burnseq
