// A programming session without a window, for a shell host: the programmer's folder and state
// block in command-line mode (its messages go to standard output), a programming file opened
// into them with the chip it names, what its sums read, and the file saved again. It holds the
// programmer's session (writersession.h) and no window.
#pragma once

#include <memory>
#include <string>

namespace burnstation {

class CProgrammingSession {
public:
    // The folder holding the driver files ("" the program's own).
    explicit CProgrammingSession(const std::string& folder);
    ~CProgrammingSession();
    CProgrammingSession(const CProgrammingSession&) = delete;
    CProgrammingSession& operator=(const CProgrammingSession&) = delete;

    // False when the folder has no writer driver file.
    bool Start();
    const std::string& programFolder() const;
    // Binds the libraries and opens the file; false after the programmer's message.
    bool Open(const std::string& path);
    // The opened file's chip, checksum and verify code as the window shows them.
    std::string chipName() const;
    std::string checksumText() const;
    std::string verifyCodeText() const;
    // The image as a file of the path's kind; a failed save leaves the file as it was.
    bool Save(const std::string& path);

private:
    struct Parts;
    std::unique_ptr<Parts> parts_;
};

}  // namespace burnstation
