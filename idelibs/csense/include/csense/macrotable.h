// The macro table: every #define the preprocessor met (and every -D of its command line), with
// the places where each macro is used. Entries are ordered by name (byte-wise, case-sensitive);
// entries of one name keep the order they were added in. The table owns its instances, and an
// instance owns its uses.
#pragma once

#include <cstdio>
#include <map>
#include <string>
#include <vector>

// One place where a macro is used. The instance whose uses list holds the node owns it.
class CUseNode {
public:
    std::string file;
    int line = 0;
    int column = 0;
};

// The file, line and column fields give the place of the definition, not of a use; uses are kept
// in the instance.
class CMacroNode {
public:
    virtual void GetDefinitionText(std::string& out) const = 0;
    virtual int GetSignature(std::string& out) const = 0;
    virtual bool IsSameDefinition(const CMacroNode& other) const = 0;
    virtual void AddMacroUse(const char* file, int line, int column) = 0;
    // Takes line before column, while CMacroInfo::FindMacroAtPosition takes column before line;
    // both are int, so a swapped pair still compiles.
    virtual int MatchesPosition(const char* file, int line, int column, std::string* defFile, int* defLine,
                                int* defColumn) const = 0;

    std::string file;
    int line = 0;
    int column = 0;
    std::string name;
    std::vector<std::string> parameters;
    std::string body;

protected:
    // Protected and not virtual: deleting through a CMacroNode pointer does not compile, so an
    // instance must be deleted as CMacroNodeInstance.
    ~CMacroNode() = default;
};

class CMacroNodeInstance final : public CMacroNode {
public:
    CMacroNodeInstance(const char* name, const char* file, int line, int column,
                       const std::vector<std::string>& params, const char* body);
    ~CMacroNodeInstance();
    // A copy would hold the same raw pointers in uses, and two owners would free each node.
    CMacroNodeInstance(const CMacroNodeInstance&) = delete;
    CMacroNodeInstance& operator=(const CMacroNodeInstance&) = delete;

    void GetDefinitionText(std::string& out) const override;
    int GetSignature(std::string& out) const override;
    bool IsSameDefinition(const CMacroNode& other) const override;
    void AddMacroUse(const char* file, int line, int column) override;
    int MatchesPosition(const char* file, int line, int column, std::string* defFile, int* defLine,
                        int* defColumn) const override;

    std::vector<CUseNode*> uses;
};

class CMacroInfo {
public:
    CMacroInfo() = default;
    virtual ~CMacroInfo();
    CMacroInfo(const CMacroInfo&) = delete;
    CMacroInfo& operator=(const CMacroInfo&) = delete;

    CMacroNodeInstance* AddMacro(const char* name, const char* file, int line, int column,
                                 const std::vector<std::string>& params, const char* body);
    // Ends the life of the instances, so pointers handed out earlier by AddMacro or the find calls
    // must not be used afterwards.
    void ClearMacros();
    void RemoveMacrosOfFile(const char* file);
    void RemoveUsesIn(const char* definingFile, const char* useFile);

    // The first and next calls share one cursor per table, so a second walk started before the
    // first has finished takes over its place.
    CMacroNodeInstance* GetFirstMacro();
    CMacroNodeInstance* FindFirstMacro(const char* name);
    CMacroNodeInstance* GetNextMacro();
    CMacroNodeInstance* FindFirstMacroInFile(const char* file);
    CMacroNodeInstance* FindNextMacroInFile(const char* file);
    int FindMacroAtPosition(const char* name, const char* file, int column, int line, std::string* defFile,
                            int* defLine, int* defColumn);

    void DumpMacroTable(std::FILE* out) const;
    // Counts definitions, not names: a macro defined in two places that has two entries counts as
    // 2.
    size_t size() const { return entries_.size(); }

private:
    using Entries = std::multimap<std::string, CMacroNodeInstance*>;
    // Must stay declared before cursor_ and rangeEnd_, whose initialisers call entries_.end().
    // Erasing an entry invalidates iterators to it, so code that erases must not leave either of
    // them on that entry.
    Entries entries_;
    Entries::iterator cursor_ = entries_.end();
    Entries::iterator rangeEnd_ = entries_.end();
};
