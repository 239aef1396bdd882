// The IDE's client of the C source intelligence engine (csense.so): the module with the hooks
// through which the engine reads the documents open in the editor, the engine's thread and its
// work queues, the order in which the project's files are parsed and what follows each one, and
// the queries through which the source views colour macros and inactive lines, underline the
// engine's marks and show its hover texts.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "csense/intellisense.h"
#include "platform/module.h"

namespace csclient {

// The client's states.
enum State : int { kNotStarted = 0, kIdle = 1, kParsing = 2, kFinishing = 3 };
// What the file being parsed was taken for.
enum WorkCode : int { kNoWork = 0, kFullParse = 1, kFullParseLast = 2, kRequest = 3, kDependant = 4 };

// The editor settings that decide whether the engine is wanted.
struct Features {
    bool macroColouring = false;
    bool inactiveColouring = false;
    bool disableUnderline = true;
    bool Wanted() const { return macroColouring || inactiveColouring || !disableUnderline; }
};

// What the client takes of the active project.
struct ProjectInfo {
    std::string folder;
    int vendor = 2;                      // the tool chain's vendor
    std::string includeArgs;             // -I "folder" per include folder
    std::vector<std::string> defines;    // the project's define list
    std::string compilerFlags;           // the C compiler's option text
    struct Source {
        std::string path;
        bool excluded = false;
    };
    std::vector<Source> sources;
};

// What the client needs of the IDE. The two notices come from the engine's thread.
struct Host {
    // The status bar's text; empty clears it.
    std::function<void(const std::u16string& text)> statusText = [](const std::u16string&) {};
    // The last file of a full parse is done: the active source document is filed for a redraw.
    std::function<void()> fullParseDone = [] {};
    // A message box with the information icon.
    std::function<void(const std::string& text)> messageBox = [](const std::string&) {};
    // The code page of the user interface language.
    std::function<int()> uiCodePage = [] { return 0; };
};

// One underline mark of a line: columns from 1, kind 0 error, 1 warning.
struct LineMark {
    int first = 0, last = 0, kind = 0;
};

class Client {
public:
    Client();
    ~Client();
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    // The process's client.
    static Client& Instance();

    void SetHost(Host host);
    void SetFeatures(const Features& f);
    Features GetFeatures() const;

    // Loads the module and installs the hooks; 1 when the entry and all four hooks were found.
    // A failure is told through the host's message box.
    int Load(const std::string& module = kCsenseModule, const plat::LoadOptions& options = {});
    // Binds an engine object directly, with the hooks installed through the given setters (tests
    // and hosts that link the engine).
    void Bind(CIntelliSenseBase* engine);
    CIntelliSenseBase* Engine() const { return engine_; }
    // Starts and stops the engine's thread; the thread does one unit of work per posted request.
    // While a unit of work ends, `whileWaiting` runs again and again: the window's thread hands it
    // what it needs (a box the parse asked for) and so the two never wait for each other.
    void StartThread();
    void StopThread(const std::function<void()>& whileWaiting = {});
    bool ThreadRunning() const { return thread_.joinable(); }

    // --- project settings ---
    void ApplyProjectSettings(const ProjectInfo& project);
    std::string OptionText() const;
    static std::string BuildOptions(const ProjectInfo& project);

    // --- work requests (any thread) ---
    void RequestFullParse(const ProjectInfo& project);
    void QueueFile(const std::string& path);
    void ClearQueues();
    bool IsIdle();
    int Reset();
    int WaitWhileParsing();
    void ClearFileMap();
    void SetChanged(bool value);
    void ClearResults();
    // Posts one unit of work to the engine's thread.
    void PostParseRequest();
    // Whether a posted unit of work waits or runs.
    bool WorkInFlight();
    // Reads and, with take, clears the results-changed flag.
    bool ResultsChanged(bool take);
    // Takes a path out of the refresh set: whether it was there (its views are redrawn).
    bool TakeRefresh(const std::string& path);
    // The path of the active source document, filed for a redraw.
    void FileRefresh(const std::string& path);

    int GetState() const { return state_.load(); }
    static bool IsCOrHeader(const std::string& path);

    // --- the documents open in the editor, as the engine reads them (UI thread) ---
    void SetDocumentText(const std::string& path, std::vector<std::string> lines, int codePage);
    void CloseDocument(const std::string& path);

    // --- queries for the editor ---
    int IsMacroAt(const std::string& word, const std::string& path, int line, int column);
    int IsLineInactive(const std::string& path, int line);
    int GetHoverText(const std::string& path, int line, int column, std::u16string* text);
    std::vector<LineMark> LineMarks(const std::string& path, int line);

    // One unit of work, as the engine's thread does it for each posted request.
    void OnParseRequest();

    // The hooks the engine calls (public for the module's entries).
    static int HookOpen(const char* path, const char* mode, int* line, int* offset);
    static int HookRead(char* buffer, int size, const char* path, int* line, int* offset);
    static void HookClose(const char* path);
    static int HookCodePage(const char* path, int* codePage);

    // How long WaitWhileParsing sleeps at most, in 1 ms steps.
    static constexpr int kWaitSteps = 1999;

private:
    // Lower-case path to the path as given.
    using Map = std::map<std::string, std::string>;
    std::string RealPath(const std::string& name);
    int NextWork(std::string* path);
    void ParseFile(const std::string& path, int code);
    void FinishFile(const std::string& path, const std::vector<std::string>& before, bool results);
    std::vector<std::string> Includes(const std::string& path);
    std::vector<std::string> Includers(const std::string& path);
    void ThreadMain();
    int ReadDocument(char* buffer, int size, const std::string& path, int* line, int* offset);

    plat::Module module_;
    CIntelliSenseBase* engine_ = nullptr;
    Host host_;
    std::string options_;

    mutable std::recursive_mutex lock_;  // the client lock
    Map fullSources_, fullHeaders_, requests_, dependants_;
    Map realPaths_;  // every path filed, for the lower-case names the engine answers with
    bool restartWanted_ = false;
    std::atomic<int> state_{kNotStarted};
    int workCode_ = kNoWork;
    Features features_;

    std::mutex refreshLock_;
    std::set<std::string> refresh_;
    std::atomic<bool> resultsChanged_{false};

    std::mutex documentsLock_;
    struct Document {
        std::shared_ptr<const std::vector<std::string>> lines;
        int codePage = 0;
    };
    std::map<std::string, Document> documents_;  // by lower-case path
    std::map<std::string, std::shared_ptr<const std::vector<std::string>>> reading_;  // opened by the engine

    std::mutex queueLock_;
    std::condition_variable queueWake_;
    int posted_ = 0;
    bool running_ = false;
    bool stopping_ = false;
    std::thread thread_;
};

} // namespace csclient
