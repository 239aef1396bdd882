// The library manager's operations on one library: open (or make) it, add object files, delete
// and take out modules, and the information lines of the lists and the report. The dialog and the
// command mode both drive a Session; its messages go to a sink of the caller's (a message box, the
// report file).
//
// A library is never edited in place: each change builds the new file in memory and puts it in
// place with a rename, so a refused or failed change leaves the library as it was.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "libfile/libfile.h"

namespace archivist {

using MessageSink = std::function<void(const std::string& text)>;

// The file name the library is opened under: ".LIB" is appended to a name whose last component
// has no extension ("*.lib" is left as it is).
std::string LibraryFileName(std::string_view name);
// A module's name: the object file's name without its folder, ".OBJ" appended when it has no '.'.
std::string ModuleNameOf(std::string_view objectPath);

class Session {
public:
    explicit Session(MessageSink sink);

    // Header type of every header written: 0xA3 when on.
    bool protection = false;
    // Leaves the debug records out of objects that are added.
    bool removeDebug = true;

    // Opens the library, making a new one when asNew is set or when the file does not exist.
    // False when a message was reported; the session then holds no library.
    bool Open(std::string_view name, bool asNew);
    void Close();
    bool isOpen() const { return open_; }
    const std::string& libraryPath() const { return path_; }
    const libfile::Library& library() const { return lib_; }

    bool AddObject(const std::string& objectPath);
    bool DeleteModule(const std::string& moduleName);
    // Takes the module out into a new file `destination`; an existing file is never replaced.
    bool GetModule(const std::string& moduleName, const std::string& destination);

    std::vector<std::string> ModuleNames() const;
    // A module's lines: its name, the ROM sizes in words, the RAM sizes, its public names.
    std::vector<std::string> InformationLines(const libfile::ModuleEntry& m) const;
    std::vector<std::string> InformationLines() const;  // of every module

    // Toggles the protection setting; returns the text that says the new setting.
    std::string ToggleProtection();

    // Shows a message: errors set the exit code from their "Error(U" frame.
    void Report(const std::string& text);
    void ReportId(uint32_t id);
    void ReportArg(uint32_t id, const std::string& arg);            // the text's %s
    void ReportFile(uint32_t id, const std::string& file);          // "text (file)"

    int exitCode() const { return exitCode_; }
    // Set after a read past the end of a file: the program ends at once.
    bool fatal() const { return fatal_; }
    int errorCount() const { return errors_; }

private:
    bool Create(const std::string& path);
    bool Writable(const std::string& path);
    // Writes a whole library file through a temporary file; the messages for a failure to create
    // the temporary file, to write it and to put it in place.
    bool WriteLibrary(const std::string& path, const std::string& bytes, uint32_t createFailure,
                      uint32_t writeFailure, uint32_t commitFailure);
    // WriteLibrary over the open library, which then holds the new bytes.
    bool Replace(const std::string& bytes, uint32_t createFailure, uint32_t writeFailure, uint32_t commitFailure);
    void Fatal();
    // Reports what reading an object file to be added gave; true when it read.
    bool ObjectRead(libfile::Status st);

    MessageSink sink_;
    bool open_ = false;
    std::string path_;
    std::string bytes_;
    libfile::Library lib_;
    int exitCode_ = 0;
    int errors_ = 0;
    bool fatal_ = false;
};

} // namespace archivist
