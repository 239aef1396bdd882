// The line buffer of the debug documents (program, registers, stack, disassembly listing): narrow
// text lines that the IDE's text views show, loaded from and saved to text files, with the line
// operations the debug documents fill it by.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace disview {

// What a buffer tells the views that show it.
class TextBufferView {
public:
    virtual ~TextBufferView() = default;
    virtual void UpdateView(int flags, int line) = 0;
};

inline constexpr int kUpdateAll = 0x1000;
inline constexpr int kUpdateLine = 3;

class CCrystalTextBuffer {
public:
    struct SLineInfo {
        int32_t flags = 0;
        int32_t second = -1;
        std::unique_ptr<char[]> text;  // not always zero-terminated
        int32_t length = 0;
        int32_t capacity = 0;
        int32_t changeState = 0;  // 1 changed since the last save, 2 changed and saved
        std::array<uint8_t, 16> identity{};
    };

    virtual ~CCrystalTextBuffer();

    virtual bool DescribeAction(int action, std::string& text);
    virtual bool InitEmpty(int lineEndStyle);
    // Reads a text file; every kind of line end ends a line (see the flag below).
    virtual bool LoadText(const std::string& path, int lineEndStyle = 0);
    // Writes the lines through a temporary file beside the target, carriage return and line feed
    // between them.
    virtual bool SaveText(const std::string& path, int lineEndStyle = 0, bool clearModified = true);
    virtual bool MarkModified(bool modified);

    void AppendLine(std::string_view text);
    void FreeAll();

    int GetLineCount() const { return static_cast<int>(lines_.size()); }
    const SLineInfo& Line(int i) const { return lines_[static_cast<size_t>(i)]; }
    std::string_view LineText(int i) const {
        const SLineInfo& l = Line(i);
        return {l.text.get(), static_cast<size_t>(l.length)};
    }
    void SetLineFlags(int i, int32_t flags) { lines_[static_cast<size_t>(i)].flags = flags; }

    bool initialised() const { return initialised_; }
    bool readOnly() const { return readOnly_; }
    bool modified() const { return modified_; }
    int lineEndStyle() const { return lineEndStyle_; }
    bool irregularLineEnds() const { return irregularLineEnds_; }
    void SetKeepBackup(bool keep) { keepBackup_ = keep; }

    std::vector<TextBufferView*>& views() { return views_; }

protected:
    void TellViews(int flags);
    static std::array<uint8_t, 16> NewIdentity();
    static int32_t CapacityFor(int32_t length) { return (length / 16 + 1) * 16; }

    bool initialised_ = false;
    bool readOnly_ = false;
    bool modified_ = false;
    int lineEndStyle_ = 0;
    bool keepBackup_ = false;
    int undoLimit_ = 0;
    std::vector<SLineInfo> lines_;
    int undoPosition_ = 0, savedPosition_ = 0, position3_ = 0, position4_ = 0;
    bool irregularLineEnds_ = false;
    std::vector<TextBufferView*> views_;
};

class CDebugDoc;

class CDebugTextBuffer : public CCrystalTextBuffer {
public:
    explicit CDebugTextBuffer(CDebugDoc* owner = nullptr) : owner_(owner) {}
    void SetOwner(CDebugDoc* owner) { owner_ = owner; }

    bool MarkModified(bool modified) override;
    virtual void SetLineText(int index, const std::string& text);
    virtual std::string GetLineText(int index) const;
    virtual void EnsureLineCount(int count);
    // Writes the text over the line from character `position` on.
    virtual void SetLineTail(int index, const std::string& text, int position);

private:
    CDebugDoc* owner_;
};

// The base of the debug documents: the line operations that a document with a buffer forwards.
class CDebugDoc {
public:
    virtual ~CDebugDoc() = default;
    virtual bool OnNewDocument() {
        DeleteContents();
        return true;
    }
    virtual void DeleteContents() {}
    virtual void EnsureLineCount(int) {}
    virtual void SetLineText(int, const std::string&) {}
    virtual std::string GetLineText(int) const { return {}; }

    void SetModifiedFlag(bool modified) { modified_ = modified; }
    bool IsModified() const { return modified_; }

private:
    bool modified_ = false;
};

} // namespace disview
