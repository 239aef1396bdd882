// CToolTipDS: the balloon tip of the wizard sheet. It shows a text of the tip mark-up, with an
// optional icon, in a framed, rounded balloon whose pointer touches a spot of its owner, keeps
// itself on the screen and hides itself after its delay. It also shows the tips of hover tools
// (rectangles of the owner's windows) after the initial delay; the wizard registers none.
#pragma once

#include <QPixmap>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "startwiz/tipmarkup.h"

namespace startwiz {

// One tip: the window and its rectangle (empty: the whole window), the icon, the text, and the
// look whose mask says which values override the window's defaults.
struct TipInfo {
    QPointer<QWidget> window;
    QRect rect;
    QPixmap icon;
    std::string text;
    TipLook look;
};

class CToolTipDS : public QWidget {
public:
    explicit CToolTipDS(QWidget* owner);
    ~CToolTipDS() override;

    // Takes the status-bar font and sets the balloon or the plain form of the geometry.
    bool Create(bool balloon);

    // Shows the text (and icon) at once at a point of the owner's client area.
    void ShowHelpTip(QPoint clientPoint, const std::string& text, const QPixmap& icon = {});
    void HideTip();
    bool TipShown() const { return isVisible(); }
    const std::string& TipText() const { return shown_.text; }
    int direction() const { return shownLook_.direction; }
    // -1 none, -2 the help tip, else the index of the hover tool shown.
    int ShownTool() const { return shownTool_; }

    // Hover tools.
    int AddTool(const TipInfo& tool);
    void RemoveTool(int index);
    void RemoveAllTools();
    int ToolCount() const { return static_cast<int>(tools_.size()); }
    const TipInfo& Tool(int index) const { return tools_.at(static_cast<size_t>(index)); }

    // Setters of the defaults (tool -1) or of one tool's record, which then overrides that value.
    void SetStyles(unsigned styles, unsigned clearMask, int tool = -1);
    void SetBackground(int kind, int value, uint32_t c1, uint32_t c2, uint32_t c3, int tool = -1);
    void SetDirection(int direction, int tool = -1);
    void SetBehaviour(unsigned behaviour, int tool = -1);
    const TipLook& Defaults() const { return defaults_; }

    // Kind 3 the initial delay, 2 the auto-hide delay, in milliseconds.
    void SetTipDelay(int kind, int ms);
    int TipDelay(int kind) const;
    void SetTipColor(int index, uint32_t color);
    uint32_t TipColor(int index) const;
    // Geometry: 0 corner width, 1 corner height, 2 horizontal margin, 3 vertical margin, 4 and 5
    // shadow offsets, 6 pointer width, 7 pointer height, 8 pointer offset, 9 and 10 frame size.
    void SetBalloonGeometry(bool balloon);
    void SetGeometryValue(int index, int value);
    int GeometryValue(int index) const;

    // The images the mark-up names: img=name, ilst=index, icon=id, bmp=id.
    void AddNamedImage(const std::string& name, const QPixmap& image);
    void SetImageList(std::vector<QPixmap> images) { imageList_ = std::move(images); }
    void AddResourceImage(long id, const QPixmap& image) { resources_[id] = image; }

    // Told before a tip shows, with the record and the spot in screen coordinates; it may change
    // the record except its window and rectangle.
    using Notify = std::function<void(TipInfo&, QPoint)>;
    void SetNotify(Notify notify) { notify_ = std::move(notify); }

protected:
    void paintEvent(QPaintEvent*) override;
    void focusOutEvent(QFocusEvent*) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Line;
    std::vector<Line> Layout(int areaWidth) const;
    QPixmap ImageOf(const TipItem& item) const;
    QSize TextSize() const;
    QPainterPath BodyPath(const QRect& r) const;
    void ShowTip(const TipInfo& record, QPoint spot);
    void OnShowTimer();
    void OnHideTimer();
    int ToolAt(QPoint global) const;
    TipLook& LookOf(int tool, unsigned maskBit);

    QWidget* owner_;
    QTimer showTimer_;  // 256
    QTimer hideTimer_;  // 257
    TipColorTable colors_;
    TipLook defaults_;
    TipInfo shown_;
    TipLook shownLook_;
    std::vector<TipItem> items_;
    std::vector<TipInfo> tools_;
    int shownTool_ = -1, pendingTool_ = -1;
    QPoint pendingCursor_;
    QPoint spot_;
    int initialDelay_ = 500, autoHide_ = 5000;
    int geometry_[11] = {};
    std::map<std::string, QPixmap> named_;
    std::vector<QPixmap> imageList_;
    std::map<long, QPixmap> resources_;
    Notify notify_;
    bool filtering_ = false;
};

} // namespace startwiz
