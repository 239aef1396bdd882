/*
 * Puts one programming session behind a small interface: a program file is opened, its chip name
 * and checksum texts are read, and it is saved. Start has to succeed first, because it creates the
 * inner session; until then Open and Save answer false and the texts are empty.
 */
#include "burnstation/session.h"

#include "burnstation/app.h"
#include "burnstation/writersession.h"
#include "programming/stateblock.h"

namespace burnstation {

namespace {

std::string TextOf(const CWriterSession* state, int control) {
    if (!state) return {};
    const auto it = state->texts.find(control);
    return it == state->texts.end() ? std::string() : it->second;
}

}  // namespace

struct CProgrammingSession::Parts {
    explicit Parts(const std::string& folder) : app(folder) {
        block.runMode = 2;
        app.block = &block;
    }
    // Declaration order matters: members are destroyed in reverse, so the session goes first, and
    // its destructor still uses both the block and the application. The block's address stays
    // fixed because Parts lives on the heap.
    CProgrammerApp app;
    programming::ProgrammerStateBlock block;
    std::unique_ptr<CWriterSession> state;
};

CProgrammingSession::CProgrammingSession(const std::string& folder) : parts_(std::make_unique<Parts>(folder)) {}

CProgrammingSession::~CProgrammingSession() = default;

bool CProgrammingSession::Start() {
    if (!parts_->app.InitInstance()) return false;
    parts_->state = std::make_unique<CWriterSession>(parts_->app, &parts_->block);
    return true;
}

const std::string& CProgrammingSession::programFolder() const { return parts_->app.programFolder(); }

bool CProgrammingSession::Open(const std::string& path) {
    CWriterSession* s = parts_->state.get();
    return s && s->Start() && s->LoadProgrammingFile(path);
}

std::string CProgrammingSession::chipName() const {
    const CWriterSession* s = parts_->state.get();
    return s && s->body() ? s->body()->name : std::string();
}

std::string CProgrammingSession::checksumText() const { return TextOf(parts_->state.get(), kCtlChecksum); }

std::string CProgrammingSession::verifyCodeText() const { return TextOf(parts_->state.get(), kCtlVerifyCode); }

bool CProgrammingSession::Save(const std::string& path) { return parts_->state && parts_->state->SaveFile(path, true); }

}  // namespace burnstation
