// The text of one editor document: lines of UTF-16 characters with their marks and bookkeeping,
// the undo history grouped into user actions, the attached views, and loading and saving in the
// document's encoding.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <list>
#include <string>
#include <string_view>
#include <vector>

namespace editor {

// A text position: character index and line index, both from 0.
struct CPoint {
    int x = 0;  // character
    int y = 0;  // line
    bool operator==(const CPoint&) const = default;
};

enum CrlfMode : int { CRLF_STYLE_DOS = 0, CRLF_STYLE_UNIX = 1, CRLF_STYLE_MAC = 2 };

// Line marks.
inline constexpr uint32_t LineMarkCurrent = 0x00010000;
inline constexpr uint32_t LineMarkBreakpoint = 0x00020000;
inline constexpr uint32_t LineMarkError = 0x00040000;
inline constexpr uint32_t LineMarkBookmark = 0x00080000;
inline constexpr uint32_t LineMarkSpare = 0x00100000;
inline constexpr uint32_t LineMarkStack = 0x00200000;
inline constexpr uint32_t LineMarkTrace = 0x00400000;
inline constexpr uint32_t LineMarkBookmarkOff = 0x00800000;

// Update hints from a buffer to its views.
inline constexpr uint32_t UpdateHorzRange = 0x0001;
inline constexpr uint32_t UpdateVertRange = 0x0002;
inline constexpr uint32_t UpdateSingleLine = 0x0100;
inline constexpr uint32_t UpdateFlagsOnly = 0x0200;
inline constexpr uint32_t UpdateReset = 0x1000;

// Edit action codes of the undo records.
enum EditAction : int {
    CE_ACTION_UNKNOWN = 0,
    CE_ACTION_PASTE = 1,
    CE_ACTION_DELSEL = 2,
    CE_ACTION_CUT = 3,
    CE_ACTION_TYPING = 4,
    CE_ACTION_BACKSPACE = 5,
    CE_ACTION_INDENT = 6,
    CE_ACTION_DRAGDROP = 7,
    CE_ACTION_REPLACE = 8,
    CE_ACTION_DELETE = 9,
    CE_ACTION_AUTOINDENT = 10,
};

struct SLineInfo {
    int traceIndex = -1;
    std::u16string text;  // the characters, without a line end
    int capacity = 0;     // (n / 16 + 1) x 16 for the length n the line was last sized for
    uint32_t marks = 0;
    int foldSize = 0;
    bool collapsed = false;
    int nestingDepth = 0;
    int top = 0;
    bool visible = false;
    int changeState = 0;  // 0 unchanged, 1 changed and not saved, 2 changed and saved
    std::array<uint8_t, 16> identity{};
    std::array<uint8_t, 16> breakpointOrigin{};
    int length() const { return static_cast<int>(text.size()); }
};

class SUndoRecord {
public:
    static constexpr uint32_t kInsert = 0x0001;
    static constexpr uint32_t kGroupStart = 0x0100;

    uint32_t flags = 0;
    CPoint start, end;
    int action = CE_ACTION_UNKNOWN;

    void SetText(std::u16string_view text);
    std::u16string Text() const;
    // A single character is kept inside the record, longer text in a block of its own.
    bool TextIsInline() const { return inlineLength_ == 1; }

private:
    char16_t inline_ = 0;
    int inlineLength_ = 0;
    std::u16string block_;
};

// Moves a stored position so that it keeps pointing at the same text after an edit.
class CUpdateContext {
public:
    virtual ~CUpdateContext() = default;
    virtual void RecalcPoint(CPoint& point) const = 0;
};

class CInsertContext : public CUpdateContext {
public:
    CInsertContext(CPoint start, CPoint end) : start_(start), end_(end) {}
    void RecalcPoint(CPoint& point) const override;
    CPoint Start() const { return start_; }
    CPoint End() const { return end_; }

private:
    CPoint start_, end_;
};

class CDeleteContext : public CUpdateContext {
public:
    CDeleteContext(CPoint start, CPoint end) : start_(start), end_(end) {}
    void RecalcPoint(CPoint& point) const override;
    CPoint Start() const { return start_; }
    CPoint End() const { return end_; }

private:
    CPoint start_, end_;
};

class CCrystalTextBuffer;

// What a buffer needs of a view: change notices and the auto-indent hook of the undo history.
class CTextBufferView {
public:
    virtual ~CTextBufferView() = default;
    virtual void UpdateView(CTextBufferView* source, const CUpdateContext* context, uint32_t hints, int line) = 0;
    virtual void OnEditOperation(int /*action*/, const std::u16string& /*text*/) {}
};

// The editor's file-encoding setting ("ANSI" kind 1, "UTF-8" kind 3; default 3).
int FileEncodingSetting();
void SetFileEncodingSetting(int kind);

class CCrystalTextBuffer {
public:
    static constexpr int kUndoLimit = 1024;
    static constexpr int kLongLineChars = 1024;

    CCrystalTextBuffer();
    virtual ~CCrystalTextBuffer();
    CCrystalTextBuffer(const CCrystalTextBuffer&) = delete;
    CCrystalTextBuffer& operator=(const CCrystalTextBuffer&) = delete;

    // --- accessors ---
    int GetLineCount() const { return static_cast<int>(lines_.size()); }
    int GetLineLength(int line) const;
    // The characters of the line; an index past the end gives the last line.
    const std::u16string& GetLineChars(int line) const;
    const SLineInfo& GetLineInfo(int line) const { return lines_.at(static_cast<size_t>(line)); }
    SLineInfo& LineInfo(int line) { return lines_.at(static_cast<size_t>(line)); }
    uint32_t GetLineFlags(int line) const { return lines_.at(static_cast<size_t>(line)).marks; }
    bool IsModified() const { return modified_; }
    bool GetReadOnly() const { return readOnly_; }
    void SetReadOnly(bool readOnly) { readOnly_ = readOnly; }
    bool IsInitialised() const { return initialised_; }
    int GetCRLFMode() const { return crlfMode_; }
    // The line end put between lines when the text is saved.
    void SetCRLFMode(int mode) { crlfMode_ = mode; }
    int GetEncodingKind() const { return encodingKind_; }
    int GetCodePage() const { return codePage_; }
    bool OddLineEndSeen() const { return oddLineEnd_; }
    // Of the odd line ends, one with a carriage return that no line feed follows (a line feed
    // alone is a line end this system takes as it is).
    bool CarriageReturnOnlySeen() const { return carriageReturnOnly_; }
    void ClearOddLineEnd() { oddLineEnd_ = carriageReturnOnly_ = false; }
    bool GetCreateBackup() const { return createBackup_; }
    void SetCreateBackup(bool on) { createBackup_ = on; }

    // --- line storage ---
    void InsertLine(std::u16string_view text, int position = -1);
    void AppendLine(int line, std::u16string_view text);
    void ReplaceLineText(int line, std::u16string_view text);

    // --- editing primitives (no undo records) ---
    bool InternalInsertText(CTextBufferView* source, int line, int pos, std::u16string_view text, CPoint* end);
    bool InternalDeleteText(CTextBufferView* source, int startLine, int startChar, int endLine, int endChar);
    std::u16string GetText(int startLine, int startChar, int endLine, int endChar) const;

    // --- line marks ---
    void ChangeLineFlag(int line, uint32_t mark, bool set, bool exclusive);
    int FindLineWithMark(uint32_t marks) const;

    // --- lifecycle and views ---
    bool InitNew(int crlfMode = CRLF_STYLE_DOS);
    void FreeAll();
    virtual void SetModified(bool modified);
    void AttachView(CTextBufferView* view);
    void DetachView(CTextBufferView* view);
    void UpdateViews(CTextBufferView* source, const CUpdateContext* context, uint32_t hints, int line = -1);

    // --- undo history ---
    bool InsertTextWithUndo(CTextBufferView* source, int line, int pos, std::u16string_view text, CPoint* end,
                            int action);
    bool DeleteTextWithUndo(CTextBufferView* source, int startLine, int startChar, int endLine, int endChar,
                            int action);
    void BeginUndoGroup(bool mergeWithPrevious = false);
    void FlushUndoGroup(CTextBufferView* source);
    bool NeedNewUndoGroup(CPoint position) const;
    bool CanUndo() const { return undoPosition_ > 0; }
    bool CanRedo() const { return undoPosition_ < static_cast<int>(undo_.size()); }
    bool Undo(CPoint* cursor);
    bool Redo(CPoint* cursor);
    std::string GetUndoDescription() const;
    std::string GetRedoDescription() const;
    virtual bool GetActionDescription(int action, std::string* text) const;
    const std::vector<SUndoRecord>& UndoRecords() const { return undo_; }
    int UndoPosition() const { return undoPosition_; }
    int SavedPosition() const { return savedPosition_; }

    // --- files ---
    virtual bool LoadFromFile(const std::string& path, int crlfStyle = CRLF_STYLE_DOS);
    virtual bool SaveToFile(const std::string& path, int crlfStyle = CRLF_STYLE_DOS, bool clearModified = true);
    virtual bool SaveCopy(const std::string& path, int unused = 0);
    void ChangeCodePage(int codePage);
    // The kind a save writes; the source document may put another in place for one save.
    void SetSaveKindOverride(int kind) { saveKindOverride_ = kind; }
    // Whether the last failed save already told the user why (its own message, or the user's No);
    // when not, the document reports the failure.
    bool SaveFailureShown() const { return saveFailureShown_; }

private:
    void AddUndoRecord(bool insert, CPoint start, CPoint end, std::u16string_view text, int action);
    void SizeLine(SLineInfo& line, size_t length);
    bool MoveBreakpointOnBreak(const std::u16string& startLine) const;
    // Splits text by the line-break rule; the pieces between line ends.
    std::vector<std::u16string_view> SplitByLineBreaks(std::u16string_view text, bool stopAtZero);

    bool initialised_ = false;
    bool readOnly_ = false;
    bool modified_ = false;
    int crlfMode_ = CRLF_STYLE_DOS;
    bool createBackup_ = false;
    int undoLimit_ = kUndoLimit;
    std::vector<SLineInfo> lines_;
    std::vector<SUndoRecord> undo_;
    int undoPosition_ = 0;
    int savedPosition_ = 0;
    bool groupOpen_ = false;
    bool groupStartPending_ = false;
    bool oddLineEnd_ = false;
    bool carriageReturnOnly_ = false;
    std::list<CTextBufferView*> views_;
    int encodingKind_ = 3;
    int codePage_ = 0;
    int saveKindOverride_ = -1;
    bool saveFailureShown_ = false;
};

// Whether a path is a source of the current project: the long lines of such a file are noted
// when it loads. The IDE sets it; without it no file is one.
void SetProjectSourceQuery(std::function<bool(const std::string& path)> query);

} // namespace editor
