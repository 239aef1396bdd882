/*
 * Feeds project files to the engine one at a time on a thread of its own and files what changed
 * for the editor to pick up. RequestFullParse and QueueFile only fill queues; PostParseRequest
 * wakes ThreadMain, whose call to OnParseRequest picks a file, and ParseFile and FinishFile carry
 * it through. The outcome reaches the editor through the refresh set and the results flag, while
 * the engine reads open documents back through the static hooks. An engine must be bound before
 * any work is done. Queues, documents, refresh data and thread control each have their own lock.
 */
#include "csclient/client.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <fstream>
#include <sstream>

#include "builddriver/buildenv.h"
#include "builddriver/builder.h"
#include "platform/fs.h"
#include "platform/strings.h"
#include "platform/text.h"
#include "text/encodeconvert.h"

namespace csclient {

namespace {

// Makes the map keys, so that two spellings of a path that differ only in case share one entry.
// The cast to unsigned char is needed because tolower is undefined for negative values, which
// bytes of a UTF-8 path can be.
std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// The client the hooks serve.
Client* gHooked = nullptr;

// The text the status bar shows while a file is parsed.
std::u16string ParsingText(const std::string& path) {
    return plat::Utf8ToUtf16(plat::FormatMessageText("Parsing %1!s!", {path}));
}

// Binary mode keeps the bytes as they are for the encoding detection. A file that cannot be opened
// gives an empty string.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Takes the first path of a map, in the map's order.
bool TakeFirst(std::map<std::string, std::string>& m, std::string* path) {
    // The key is the lower-case path and the value the path as given, which is what callers need.
    // On an empty map the output is left alone.
    if (m.empty()) return false;
    *path = m.begin()->second;
    m.erase(m.begin());
    return true;
}

} // namespace

Client::Client() = default;

// The thread is joined first because it works on this object's members, and destroying a joinable
// std::thread ends the process. The hook pointer is cleared only if it is still this client's, as
// another one may have been bound since.
Client::~Client() {
    StopThread();
    if (gHooked == this) gHooked = nullptr;
}

Client& Client::Instance() {
    static Client client;
    return client;
}

// Takes no lock, and the engine's thread calls these functions, so the host belongs in place
// before StartThread.
void Client::SetHost(Host host) { host_ = std::move(host); }

void Client::SetFeatures(const Features& f) {
    std::lock_guard<std::recursive_mutex> g(lock_);
    features_ = f;
}

Features Client::GetFeatures() const {
    std::lock_guard<std::recursive_mutex> g(lock_);
    return features_;
}

// Looks up the entries one by one and stops at the first that is missing, after naming it in a
// message box.
int Client::Load(const std::string& module, const plat::LoadOptions& options) {
    if (!module_.Load(module, options)) {
        host_.messageBox(plat::FormatMessageText("Unable to load '%1!s!'", {module}));
        return 0;
    }
    auto missing = [&](const char* entry) {
        host_.messageBox(plat::FormatMessageText("Unable to get function '%1!s!' from '%2!s!'!", {entry, module}));
        return 0;
    };
    auto get = module_.Symbol<GetIntelliSenseFn>(kGetIntelliSenseEntry);
    if (!get) return missing(kGetIntelliSenseEntry);
    // Bound before the hooks are installed, so that gHooked is already set when the first hook is
    // called. From here on the engine stays bound even if a later entry is missing and the result
    // is 0.
    Bind(get());
    auto open = module_.Symbol<SetHookOpenFn>(kSetHookOpenEntry);
    if (!open) return missing(kSetHookOpenEntry);
    open(&Client::HookOpen);
    auto read = module_.Symbol<SetHookReadFn>(kSetHookReadEntry);
    if (!read) return missing(kSetHookReadEntry);
    read(&Client::HookRead);
    auto close = module_.Symbol<SetHookCloseFn>(kSetHookCloseEntry);
    if (!close) return missing(kSetHookCloseEntry);
    close(&Client::HookClose);
    auto codePage = module_.Symbol<SetHookCodePageFn>(kSetHookCodePageEntry);
    if (!codePage) return missing(kSetHookCodePageEntry);
    codePage(&Client::HookCodePage);
    return 1;
}

// The hooks are plain static functions with no object passed to them, so they find their client
// through gHooked. The client bound last is the one they serve.
void Client::Bind(CIntelliSenseBase* engine) {
    engine_ = engine;
    gHooked = this;
}

// Does nothing if the thread exists. A new thread starts with an empty count, so units posted
// before this call are dropped; files already in the queues remain and need a new post.
void Client::StartThread() {
    if (thread_.joinable()) return;
    {
        std::lock_guard<std::mutex> g(queueLock_);
        stopping_ = false;
        posted_ = 0;
    }
    thread_ = std::thread([this] { ThreadMain(); });
}

// Lets the unit in progress finish and drops those still posted. The thread may be started again
// afterwards.
void Client::StopThread(const std::function<void()>& whileWaiting) {
    if (!thread_.joinable()) return;
    {
        std::lock_guard<std::mutex> g(queueLock_);
        stopping_ = true;
    }
    queueWake_.notify_all();
    // Once no unit of work runs, the thread ends at its next look at the queue.
    if (whileWaiting) {
        for (;;) {
            {
                std::lock_guard<std::mutex> g(queueLock_);
                // Once this is seen false the thread cannot begin another unit, since it tests
                // stopping_ under the same lock before it sets running_. That makes the join below
                // short.
                if (!running_) break;
            }
            // Called without queueLock_, which the thread needs in order to clear running_ at the
            // end of its unit.
            whileWaiting();
        }
    }
    thread_.join();
}

void Client::ThreadMain() {
    for (;;) {
        {
            std::unique_lock<std::mutex> g(queueLock_);
            queueWake_.wait(g, [this] { return stopping_ || posted_ > 0; });
            // Tested before the count, so a stop wins over units still posted.
            if (stopping_) return;
            --posted_;
            // Set under the same lock as the decrement, so WorkInFlight() cannot see a moment at
            // which the unit is neither posted nor running.
            running_ = true;
        }
        // Runs outside queueLock_, so other threads can post or ask for work in flight during a
        // long parse.
        OnParseRequest();
        std::lock_guard<std::mutex> g(queueLock_);
        running_ = false;
    }
}

bool Client::WorkInFlight() {
    std::lock_guard<std::mutex> g(queueLock_);
    return posted_ > 0 || running_;
}

// A counter and not a flag: three posts give three units. A post made while the thread is busy is
// not lost, because the wait tests the count before it sleeps.
void Client::PostParseRequest() {
    {
        std::lock_guard<std::mutex> g(queueLock_);
        ++posted_;
    }
    queueWake_.notify_one();
}

// --- project settings ---

std::string Client::OptionText() const {
    std::lock_guard<std::recursive_mutex> g(lock_);
    return options_;
}

// For every vendor but 3 the project's own folder comes first, ahead of the other include folders:
// the folder /p gives -I "/p" and a space, then includeArgs, then the defines.
std::string Client::BuildOptions(const ProjectInfo& project) {
    std::string text;
    if (project.vendor != 3) text = plat::StrPrintf("-I \"%s\" ", project.folder.c_str());
    text += project.includeArgs;
    text += build::BuildDefineArgs(project.defines, false);
    return text;
}

// Without an engine nothing is stored, so this has to follow Load or Bind. The new options take
// effect with the next file, as ParseFile copies them when it starts.
void Client::ApplyProjectSettings(const ProjectInfo& project) {
    if (!engine_) return;
    {
        std::lock_guard<std::recursive_mutex> g(lock_);
        options_ = BuildOptions(project);
    }
    engine_->SetDialect(project.vendor);
    engine_->SetLanguage(host_.uiCodePage());
    engine_->SetAsmDirectiveMode(project.compilerFlags.find("@inlieasm@") != std::string::npos ? 1 : 0);
    engine_->ClearAll();
}

// --- work requests ---

bool Client::IsCOrHeader(const std::string& path) {
    int type = build::GetSourceFileType(path);
    return type == build::kSrcC || type == build::kSrcHeader;
}

// Replaces all queued work with the project's C files and headers, skipping excluded and other
// ones. It posts nothing itself, so the caller must also call PostParseRequest. If no colouring or
// underlining is wanted, the queues stay as they were.
void Client::RequestFullParse(const ProjectInfo& project) {
    if (!GetFeatures().Wanted()) return;
    std::lock_guard<std::recursive_mutex> g(lock_);
    fullSources_.clear();
    fullHeaders_.clear();
    requests_.clear();
    dependants_.clear();
    for (const ProjectInfo::Source& s : project.sources) {
        if (s.excluded) continue;
        int type = build::GetSourceFileType(s.path);
        if (type == build::kSrcC) fullSources_[Lower(s.path)] = s.path;
        else if (type == build::kSrcHeader) fullHeaders_[Lower(s.path)] = s.path;
        else continue;
        realPaths_[Lower(s.path)] = s.path;
    }
    // Tells the next unit of work to begin a bulk parse and clear earlier results before it takes
    // a file.
    restartWanted_ = true;
    // Only a client that has not started moves to idle; if a file is being parsed right now, its
    // state is left for ParseFile and FinishFile to change.
    int expected = kNotStarted;
    state_.compare_exchange_strong(expected, kIdle);
}

// Dropped without notice until a first full parse has been requested. Queuing the same path twice
// before it is parsed leaves one entry.
void Client::QueueFile(const std::string& path) {
    std::lock_guard<std::recursive_mutex> g(lock_);
    if (state_.load() == kNotStarted) return;
    realPaths_[Lower(path)] = path;
    requests_[Lower(path)] = path;
}

void Client::ClearQueues() {
    std::lock_guard<std::recursive_mutex> g(lock_);
    fullSources_.clear();
    fullHeaders_.clear();
    requests_.clear();
    dependants_.clear();
}

// Speaks of the queues alone. The file in progress has already been taken out, so this can be true
// while the state is still kParsing.
bool Client::IsIdle() {
    std::lock_guard<std::recursive_mutex> g(lock_);
    return fullSources_.empty() && fullHeaders_.empty() && requests_.empty() && dependants_.empty();
}

// Returns 1 at once when nothing is being parsed. Otherwise it sleeps up to 1999 times for at
// least 1 ms each, so it gives up with 0 after about two seconds or more.
int Client::WaitWhileParsing() {
    for (int i = 0; state_.load() == kParsing; ++i) {
        if (i >= kWaitSteps) return 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return 1;
}

// Holds the client lock while it waits, which keeps ParseFile from entering kParsing with another
// file. This works because the thread does not need that lock during kParsing. On a timeout it
// returns 0 and has changed nothing.
int Client::Reset() {
    std::lock_guard<std::recursive_mutex> g(lock_);
    if (!WaitWhileParsing()) return 0;
    fullSources_.clear();
    fullHeaders_.clear();
    requests_.clear();
    dependants_.clear();
    restartWanted_ = false;
    state_.store(kNotStarted);
    return 1;
}

// Clears the paths and the flag under one lock, as FinishFile sets them together.
void Client::ClearFileMap() {
    std::lock_guard<std::mutex> g(refreshLock_);
    refresh_.clear();
    resultsChanged_ = false;
}

void Client::SetChanged(bool value) {
    std::lock_guard<std::mutex> g(refreshLock_);
    resultsChanged_ = value;
}

void Client::ClearResults() {
    if (engine_) engine_->ClearAll();
}

// A look without taking is a plain atomic read. Taking reads and clears under the lock, so a
// result filed between the two cannot be lost.
bool Client::ResultsChanged(bool take) {
    if (!take) return resultsChanged_.load();
    std::lock_guard<std::mutex> g(refreshLock_);
    bool was = resultsChanged_;
    resultsChanged_ = false;
    return was;
}

// True once per filing: the path is removed, so a second call gives false until it is filed again.
bool Client::TakeRefresh(const std::string& path) {
    std::lock_guard<std::mutex> g(refreshLock_);
    return refresh_.erase(Lower(path)) != 0;
}

void Client::FileRefresh(const std::string& path) {
    std::lock_guard<std::mutex> g(refreshLock_);
    refresh_.insert(Lower(path));
}

// --- the engine's thread ---

std::string Client::RealPath(const std::string& name) {
    // A name that was never filed comes back unchanged. Callers may already hold the lock, which
    // is why it is recursive.
    std::lock_guard<std::recursive_mutex> g(lock_);
    auto it = realPaths_.find(Lower(name));
    return it != realPaths_.end() ? it->second : name;
}

// Empty if the engine answers with anything but 0. Otherwise the engine moves i and ends the walk
// by making it negative; the name is looked at after the call, so one delivered together with that
// end still counts.
std::vector<std::string> Client::Includes(const std::string& path) {
    std::vector<std::string> out;
    if (engine_->CollectIncludedFiles(path) != 0) return out;
    for (int i = 0; i >= 0;) {
        std::string name;
        engine_->GetNextResultFile2(&i, &name);
        if (!name.empty()) out.push_back(name);
    }
    return out;
}

// The opposite question to Includes: which files lead to this one. An empty result tells
// OnParseRequest to parse the file by itself.
std::vector<std::string> Client::Includers(const std::string& path) {
    std::vector<std::string> out;
    if (engine_->CollectRootFiles(path) != 0) return out;
    for (int i = 0; i >= 0;) {
        std::string name;
        engine_->GetNextResultFile(&i, &name);
        if (!name.empty()) out.push_back(name);
    }
    return out;
}

int Client::NextWork(std::string* path) {
    std::lock_guard<std::recursive_mutex> g(lock_);
    restartWanted_ = false;
    // Full parse files go first, sources before headers, then dependants, then single requests.
    // Headers come late because FinishFile strikes out those already read through a source.
    if (!fullSources_.empty() || !fullHeaders_.empty()) {
        if (!TakeFirst(fullSources_, path)) TakeFirst(fullHeaders_, path);
        // The full parse covers this file, so a separate request for it would only repeat the
        // work.
        requests_.erase(Lower(*path));
        dependants_.erase(Lower(*path));
        return fullSources_.empty() && fullHeaders_.empty() ? kFullParseLast : kFullParse;
    }
    if (TakeFirst(dependants_, path)) return kDependant;
    if (TakeFirst(requests_, path)) return kRequest;
    return kNoWork;
}

// Parses at most one file per call, so the rest of the queues waits for further posts. A request
// for a header included by a.c and b.c is exchanged for those two; the loop then takes a.c as a
// dependant and parses it, and b.c is left for the next unit.
void Client::OnParseRequest() {
    if (!engine_ || IsIdle()) return;
    bool restart;
    {
        std::lock_guard<std::recursive_mutex> g(lock_);
        restart = restartWanted_;
    }
    if (restart) {
        engine_->BeginBulkParse();
        engine_->ClearAll();
        // Paths filed for a redraw belong to the results that were just cleared.
        ClearFileMap();
    }
    for (;;) {
        std::string path;
        int code = NextWork(&path);
        if (code == kNoWork) return;
        // Only a request is redirected to its includers. Dependants are parsed directly, which
        // also keeps the loop from exchanging files endlessly.
        if (code != kRequest) {
            ParseFile(path, code);
            return;
        }
        std::vector<std::string> includers = Includers(path);
        if (includers.empty()) {
            ParseFile(path, kRequest);
            return;
        }
        // An included file is parsed through the files that include it.
        engine_->ForgetFile(path.c_str(), 1);
        // Covers the whole insertion; RealPath locks again on the same thread. It turns the
        // engine's names back into the paths as filed.
        std::lock_guard<std::recursive_mutex> g(lock_);
        for (const std::string& f : includers) dependants_[Lower(f)] = RealPath(f);
    }
}

// Preprocesses the file into a temporary one and, if underlining is on, parses that. Every way
// through ends in FinishFile, which brings the state back to idle even after a failure.
void Client::ParseFile(const std::string& path, int code) {
    bool underline;
    std::string options;
    {
        // The lock is not taken again while the state is 2: a reset waits for that state to end.
        std::lock_guard<std::recursive_mutex> g(lock_);
        // Copies the settings and enters kParsing in one locked step, so Reset sees either the old
        // state or the new one together with its work code.
        workCode_ = code;
        underline = !features_.disableUnderline;
        options = options_;
        state_.store(kParsing);
    }
    host_.statusText(ParsingText(path));
    std::string temp;
    bool results = false;
    std::vector<std::string> before;
    std::string ansiCopy;
    if (build::MakeGuidTempPath(&temp, "tmp")) {
        std::string input = path;
        bool readable = true;
        std::optional<text::Detection> d = text::CodecDetect(ReadAll(path));
        // Files in other encodings are handed over as an ANSI copy, with the original path added
        // as an option. If nothing was detected, the file is used as it is.
        if (d && d->kind != text::kEncAnsi && d->kind != text::kEncUtf8) {
            if (text::CodecAnsiCopy(path, &ansiCopy)) {
                input = ansiCopy;
                options += plat::StrPrintf(" -F \"%s\" ", path.c_str());
            } else {
                // The conversion failed, so the file is not shown to the engine and its earlier
                // entries there are not forgotten.
                readable = false;
            }
        }
        if (readable) {
            // Collected before ForgetFile, so that FinishFile can compare the includes from before
            // this parse with those after it.
            before = Includes(path);
            engine_->ForgetFile(path.c_str(), 0);
            if (engine_->Preprocess(input.c_str(), temp.c_str(), options.c_str()) != -1) {
                // With underlining off, preprocessing alone counts as success, as the || skips the
                // parse. A result of -1 is the failure of either step.
                if (!underline || engine_->Parse(temp.c_str(), path.c_str()) != -1) {
                    engine_->AssignOwner(path.c_str());
                    results = true;
                }
            }
        }
        if (!ansiCopy.empty()) ::unlink(ansiCopy.c_str());
        ::unlink(temp.c_str());
    }
    FinishFile(path, before, results);
}

// Works out which views to redraw and which files need another parse, then returns to idle.
// Without results it files nothing.
void Client::FinishFile(const std::string& path, const std::vector<std::string>& before, bool results) {
    // Leaves kParsing before the client lock is taken again below; a Reset holding that lock would
    // otherwise wait for a state that could not end.
    state_.store(kFinishing);
    if (results) {
        std::vector<std::string> current = Includes(path);
        std::set<std::string> touched;
        if (engine_->GetFirstChangedFile() == 0)
            for (int i = 0; i >= 0;) {
                std::string name;
                engine_->GetNextChangedFile(&i, &name);
                if (!name.empty()) touched.insert(Lower(name));
            }
        for (const std::string& f : current) touched.insert(Lower(f));
        std::set<std::string> now;
        for (const std::string& f : current) now.insert(Lower(f));
        std::vector<std::string> orphans;
        // Looks for files that this one no longer includes and that the engine gives no owner. If
        // a.c drops x.h and b.c still includes it, b.c is queued to cover it; with no includer
        // left, x.h is queued itself.
        for (const std::string& f : before) {
            if (now.count(Lower(f))) continue;
            std::string owner;
            engine_->GetOwnerFile(f.c_str(), &owner);
            if (!owner.empty()) continue;
            std::vector<std::string> includers = Includers(f);
            std::string o = includers.empty() ? f : includers.front();
            if (std::find(orphans.begin(), orphans.end(), o) == orphans.end()) orphans.push_back(o);
        }
        {
            // The paths and the flag change under one lock, so whoever takes the flag also finds
            // the paths filed with it.
            std::lock_guard<std::mutex> g(refreshLock_);
            refresh_.insert(Lower(path));
            refresh_.insert(touched.begin(), touched.end());
            resultsChanged_ = true;
        }
        int code;
        {
            std::lock_guard<std::recursive_mutex> g(lock_);
            // The files read as part of this one need no parse of their own.
            if (!fullSources_.empty() || !fullHeaders_.empty())
                for (const std::string& f : current)
                    if (!fullHeaders_.erase(Lower(f))) fullSources_.erase(Lower(f));
            code = workCode_;
        }
        if (code == kFullParseLast) {
            engine_->EndBulkParse();
            host_.fullParseDone();
        }
        // No unit is posted for these files; they wait for the next PostParseRequest.
        std::lock_guard<std::recursive_mutex> g(lock_);
        for (const std::string& f : orphans) dependants_[Lower(f)] = RealPath(f);
    } else if (workCode_ == kFullParseLast) {
        engine_->EndBulkParse();
    }
    host_.statusText(std::u16string());
    state_.store(kIdle);
}

// --- documents and hooks ---

void Client::SetDocumentText(const std::string& path, std::vector<std::string> lines, int codePage) {
    std::lock_guard<std::mutex> g(documentsLock_);
    Document& d = documents_[Lower(path)];
    // A new list is made and the old one is not altered, because a reading in progress may still
    // share it.
    d.lines = std::make_shared<const std::vector<std::string>>(std::move(lines));
    d.codePage = codePage;
}

// Also drops the text opened for reading. A HookRead already copying holds its own reference, so
// the lines stay alive until it returns.
void Client::CloseDocument(const std::string& path) {
    std::lock_guard<std::mutex> g(documentsLock_);
    documents_.erase(Lower(path));
    reading_.erase(Lower(path));
}

// Returns 1 and position 0, 0 for a document open in the editor; any other path gives 0 and -1,
// -1. The engine passes line and offset back to HookRead, which moves them on.
int Client::HookOpen(const char* path, const char*, int* line, int* offset) {
    Client* c = gHooked;
    bool open = false;
    if (c && path) {
        std::lock_guard<std::mutex> g(c->documentsLock_);
        auto it = c->documents_.find(Lower(path));
        if (it != c->documents_.end()) {
            // The text stays as it was opened until the engine has read it.
            c->reading_[Lower(path)] = it->second.lines;
            open = true;
        }
    }
    if (line) *line = open ? 0 : -1;
    if (offset) *offset = open ? 0 : -1;
    return open ? 1 : 0;
}

int Client::HookRead(char* buffer, int size, const char* path, int* line, int* offset) {
    Client* c = gHooked;
    if (!c || !buffer || !path || !line || !offset || size <= 0) return 0;
    std::shared_ptr<const std::vector<std::string>> lines;
    {
        std::lock_guard<std::mutex> g(c->documentsLock_);
        auto it = c->reading_.find(Lower(path));
        if (it != c->reading_.end()) {
            // The text as opened is preferred, so edits made between two reads do not shift the
            // position. The copying happens after the lock is released, on a shared reference.
            lines = it->second;
        } else {
            auto d = c->documents_.find(Lower(path));
            if (d == c->documents_.end()) return 0;
            lines = d->second.lines;
        }
    }
    int n = 0;
    while (*line >= 0 && static_cast<size_t>(*line) < lines->size()) {
        const std::string& l = (*lines)[static_cast<size_t>(*line)];
        // Clamps the offset to the line, so a negative or too large value cannot lead outside it.
        size_t at = std::min(static_cast<size_t>(std::max(*offset, 0)), l.size());
        size_t rest = l.size() - at;
        size_t space = static_cast<size_t>(size - n);
        // Equality counts as full because the newline would not fit; the next call starts at the
        // line's end and writes just that. If a newline filled the last byte, space is 0 here,
        // nothing is copied and the position stays at the start of the next line.
        if (rest >= space) {
            std::memcpy(buffer + n, l.data() + at, space);
            *offset = static_cast<int>(at + space);
            return size;
        }
        std::memcpy(buffer + n, l.data() + at, rest);
        n += static_cast<int>(rest);
        buffer[n++] = '\n';
        *offset = 0;
        ++*line;
    }
    return n;
}

void Client::HookClose(const char* path) {
    Client* c = gHooked;
    if (!c || !path) return;
    std::lock_guard<std::mutex> g(c->documentsLock_);
    c->reading_.erase(Lower(path));
}

// Returns 0 and leaves codePage alone for a path that is not open in the editor.
int Client::HookCodePage(const char* path, int* codePage) {
    Client* c = gHooked;
    if (!c || !path) return 0;
    std::lock_guard<std::mutex> g(c->documentsLock_);
    auto it = c->documents_.find(Lower(path));
    if (it == c->documents_.end()) return 0;
    if (codePage) *codePage = it->second.codePage;
    return 1;
}

// --- queries ---

int Client::IsMacroAt(const std::string& word, const std::string& path, int line, int column) {
    if (!engine_) return 0;
    // The engine takes the column before the line, the reverse of this method's own order.
    return engine_->FindMacroDefinition(word.c_str(), path.c_str(), column, line, nullptr, nullptr, nullptr);
}

int Client::IsLineInactive(const std::string& path, int line) {
    if (!engine_) return 0;
    return engine_->IsSkipLine(path.c_str(), line);
}

int Client::GetHoverText(const std::string& path, int line, int column, std::u16string* text) {
    if (!engine_) return 0;
    std::string found;
    int kind = 0;
    if (!engine_->GetDiagnosticAt(path.c_str(), line, column, &found, &kind)) return 0;
    // The engine's text uses '$' as a line break, so each one is turned into a newline for
    // display.
    std::replace(found.begin(), found.end(), '$', '\n');
    if (text) *text = plat::Utf8ToUtf16(found);
    return 1;
}

// The engine keeps the place in the walk: the next call names neither path nor line, so it must
// follow the first directly. No engine or no mark gives an empty list.
std::vector<LineMark> Client::LineMarks(const std::string& path, int line) {
    std::vector<LineMark> out;
    if (!engine_ || !engine_->FindFirstLineDiagnostic(path.c_str(), line)) return out;
    LineMark m;
    while (engine_->FindNextLineDiagnostic(&m.first, &m.last, &m.kind)) out.push_back(m);
    return out;
}

} // namespace csclient
