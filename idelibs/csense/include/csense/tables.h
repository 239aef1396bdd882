// The engine's result tables, keyed by file name: diagnostics with their column ranges, the
// include graph with the owner of each file's results, inactive lines and brace blocks, and their
// text dumps. They have no lock of their own: the engine holds its lock around every access.
#pragma once

#include <cstdint>
#include <cstdio>
#include <deque>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "csense/intellisense.h"

struct DiagnosticRecord {
    uint32_t start = 0;
    uint32_t end = 0;
    int kind = 0;  // 0 error, 1 warning
    std::string text;
};

class DiagnosticTable {
public:
    // 1 stored, 0 rejected (no file name, or a clash that a warning-to-error upgrade does not settle).
    int InsertDiagnostic(const char* file, int line, uint32_t start, uint32_t end, const char* text, int kind);
    int RemoveDiagnostic(const char* file, int line, uint32_t start);
    void RemoveFileDiagnostics(const std::string& file);
    void ClearDiagnostics();
    int FindDiagnosticAt(const std::string& file, int line, uint32_t column, std::string* text, int* kind) const;
    int FindFirstLineDiagnostic(const std::string& file, int line);
    int FindNextLineDiagnostic(int* start, int* end, int* kind);
    bool HasFile(const std::string& file) const { return files_.count(file) != 0; }

private:
    using LineMap = std::map<uint16_t, std::list<DiagnosticRecord>>;
    std::map<std::string, LineMap> files_;
    // The line walk; any change of the table ends it.
    const std::list<DiagnosticRecord>* walkList_ = nullptr;
    std::list<DiagnosticRecord>::const_iterator walkPos_;
    void EndWalk() { walkList_ = nullptr; }
};

struct FileDependMapNode;
struct IncludeNode {
    int line = 0;
    FileDependMapNode* node = nullptr;
};
struct FileDependMapNode {
    std::string name;
    FileDependMapNode* owner = nullptr;
    std::vector<IncludeNode> includeList;
    std::vector<IncludeNode> beIncludedList;
};

class IncludeGraph {
public:
    void AddInclude(const char* includer, const char* included, int line);
    void RemoveFile(const std::string& name);
    void ClearIncludes() { nodes_.clear(); walkDone_ = true; }
    FileDependMapNode* Find(const std::string& name) const;
    int Includes(const std::string& from, const std::string& to) const;
    void CollectIncludedFiles(const std::string& from, std::vector<std::string>& list) const;
    void CollectRootFiles(const std::string& from, std::vector<std::string>& list) const;
    int GetIncludeLine(const std::string& from, const std::string& to, int* line) const;
    int GetFirstIncludedFile(std::string* name);
    int GetNextIncludedFile(std::string* name);
    int IsIncludedFile(const std::string& file) const;
    void DumpIncludeGraph(std::FILE* out) const;

private:
    bool Reaches(const FileDependMapNode* from, const FileDependMapNode* to,
                 std::vector<const FileDependMapNode*>& path) const;
    void CollectDown(const FileDependMapNode* n, std::vector<const FileDependMapNode*>& path,
                     std::vector<std::string>& list) const;
    bool CollectUp(const FileDependMapNode* n, std::vector<const FileDependMapNode*>& path,
                   std::vector<std::string>& list) const;
    std::map<std::string, std::unique_ptr<FileDependMapNode>> nodes_;
    std::string walkAfter_;  // the walk resumes after this name
    bool walkDone_ = true;
};

class SkipLineTable {
public:
    void AddSkipLine(const std::string& file, unsigned line);
    const std::vector<unsigned>* GetSkipLines(const std::string& file) const;
    int IsSkipLine(const std::string& file, unsigned line) const;
    void RemoveFile(const std::string& file) { files_.erase(file); }
    void ClearSkipLines() { files_.clear(); }
    void DumpSkipLines(std::FILE* out) const;

private:
    struct FileLines {
        std::vector<unsigned> lines;  // in the order recorded
        unsigned top = 0;             // the highest of them: a line above it is new
    };
    std::map<std::string, FileLines> files_;
};

struct ScopeNode {
    int start = 0;
    int end = -1;
    int level = 0;
};

class BlockTable {
public:
    void BeginBlock(const std::string& file, int start, int level);
    void EndBlock(const std::string& file, int end, int level);
    int FindEnclosingBlock(const std::string& file, int line, int level, int* start) const;
    BlockPosition GetFirstBlock(const std::string& file);
    void GetNextBlock(BlockPosition* position, int* start, int* level, int* length) const;
    void RemoveFile(const std::string& file);
    void ClearBlocks();

private:
    BlockPosition NextClosed(const std::vector<ScopeNode>& list, size_t from) const;
    struct FileBlocks {
        std::vector<ScopeNode> nodes;
        // The open blocks of each level, first begun first: the one an end closes.
        std::map<int, std::deque<size_t>> open;
    };
    std::map<std::string, FileBlocks> files_;
    const std::vector<ScopeNode>* remembered_ = nullptr;
};
