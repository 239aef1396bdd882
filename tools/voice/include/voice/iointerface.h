// voicebench's binding of the emulator and programmer modules at start-up: iceport in emulation
// mode and burnseq with a state block of its own. The program calls nothing else of them; a tool
// folder without both is not a place voicebench runs from.
#pragma once

#include <memory>
#include <string>

namespace voice {

class CIOInterface {
public:
    CIOInterface();
    ~CIOInterface();
    CIOInterface(const CIOInterface&) = delete;
    CIOInterface& operator=(const CIOInterface&) = delete;

    // Loads ICEPORT.DLL and burnseq.DLL from `toolDir` (then along the search path), looks up the
    // functions the program binds and starts both; false frees whatever was loaded.
    bool Bind(const std::string& toolDir);
    bool Bound() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace voice
