/*
 * Shows tips in a window that paints itself. An event filter on the application follows the mouse,
 * ToolAt finds the tool under it, and the show timer calls ShowTip once the pointer has rested.
 * ShowTip merges the look, parses the text, then sizes, places and shapes the window; paintEvent
 * draws from what it stored in shown_, shownLook_, items_ and spot_. shownTool_ is the index of
 * the tool whose tip is up, -1 for none, or -2 for a tip from ShowHelpTip.
 */
#include "tooltipds.h"

#include <QApplication>
#include <QBitmap>
#include <QCursor>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QStyle>

namespace startwiz {

namespace {

// Packs a colour with red in the low byte, the layout of the tip colour table; FromRef is the
// reverse. Alpha is dropped.
uint32_t Ref(const QColor& c) {
    return static_cast<uint32_t>(c.red()) | static_cast<uint32_t>(c.green()) << 8 | static_cast<uint32_t>(c.blue()) << 16;
}
QColor FromRef(uint32_t c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

// Bold doubles the weight up to 900, so 400 becomes 800. Layout and paintEvent both get their
// fonts here, which keeps the measured widths equal to the drawn ones.
QFont FontOf(QFont base, const TipStyle& s) {
    if (s.bold) base.setWeight(static_cast<QFont::Weight>(std::min(900, base.weight() * 2)));
    base.setItalic(s.italic);
    base.setUnderline(s.underline);
    base.setStrikeOut(s.strike);
    return base;
}

// Indexes into geometry_. The order must match the two tables in SetBalloonGeometry.
enum Geometry { CornerW, CornerH, MarginX, MarginY, ShadowX, ShadowY, PointerW, PointerH, PointerOffset, FrameW, FrameH };

// The system icons a tip's icon=id may name, as the desktop style draws them.
QPixmap SystemIcon(long id) {
    QStyle::StandardPixmap which;
    switch (id) {
    case 32512: which = QStyle::SP_DesktopIcon; break;
    case 32513: which = QStyle::SP_MessageBoxCritical; break;
    case 32514: which = QStyle::SP_MessageBoxQuestion; break;
    case 32515: which = QStyle::SP_MessageBoxWarning; break;
    case 32516: which = QStyle::SP_MessageBoxInformation; break;
    // An unknown id gives a null picture, which Layout leaves out.
    default: return {};
    }
    return QApplication::style()->standardIcon(which).pixmap(32, 32);
}

bool HideEvent(QEvent::Type t) {
    switch (t) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseButtonDblClick:
    case QEvent::KeyPress: return true;
    default: return false;
    }
}

} // namespace

// One laid-out line. Positions count from the line's start, and paintEvent adds the alignment. The
// item pointers refer into items_, so a layout must not outlive the next change of that list.
struct CToolTipDS::Line {
    struct Placed {
        const TipItem* item;
        int x, width;
        QPixmap image;
    };
    std::vector<Placed> items;
    int width = 0, height = 0, align = 0;
};

CToolTipDS::CToolTipDS(QWidget* owner)
    : QWidget(owner, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), owner_(owner) {
    setObjectName("CTooltipDS");
    // The tip must not take the focus from the window the user works in.
    setAttribute(Qt::WA_ShowWithoutActivating);
    // paintEvent fills the whole shape itself.
    setAttribute(Qt::WA_NoSystemBackground);
    QPalette pal = QApplication::palette();
    uint32_t tipBackground = Ref(pal.color(QPalette::ToolTipBase));
    colors_ = DefaultTipColors(Ref(pal.color(QPalette::ToolTipText)), tipBackground, Ref(pal.color(QPalette::Dark)));
    // Copied once here, so a later SetTipColor on entries 18 to 20 does not change the default
    // background.
    defaults_.colors[0] = colors_[18];
    defaults_.colors[1] = colors_[19];
    defaults_.colors[2] = colors_[20];
    SetBalloonGeometry(true);
    showTimer_.setSingleShot(true);
    hideTimer_.setSingleShot(true);
    connect(&showTimer_, &QTimer::timeout, this, [this] { OnShowTimer(); });
    connect(&hideTimer_, &QTimer::timeout, this, [this] { OnHideTimer(); });
    hide();
}

CToolTipDS::~CToolTipDS() {
    // The filter exists only after the first AddTool.
    if (filtering_) qApp->removeEventFilter(this);
}

// Replaces all the geometry, so values from SetGeometryValue have to be set after this call.
bool CToolTipDS::Create(bool balloon) {
    setFont(QApplication::font("QStatusBar"));
    SetBalloonGeometry(balloon);
    return true;
}

void CToolTipDS::SetBalloonGeometry(bool balloon) {
    static const int kBalloon[11] = {16, 16, 12, 12, 4, 4, 12, 16, 16, 1, 1};
    // The plain form has no corners, shadow or pointer, just small margins and a frame one pixel
    // wide.
    static const int kPlain[11] = {0, 0, 3, 1, 0, 0, 0, 0, 0, 1, 1};
    std::copy(std::begin(balloon ? kBalloon : kPlain), std::end(balloon ? kBalloon : kPlain), geometry_);
}

void CToolTipDS::SetGeometryValue(int index, int value) {
    if (index >= 0 && index < 11) geometry_[index] = value;
}

int CToolTipDS::GeometryValue(int index) const { return index >= 0 && index < 11 ? geometry_[index] : 0; }

void CToolTipDS::SetTipDelay(int kind, int ms) {
    // Kind 2 is the time a tip stays up, where 0 means no time limit; kind 3 is the rest needed
    // before it shows. Other kinds are ignored.
    if (kind == 2) autoHide_ = ms;
    if (kind == 3) initialDelay_ = ms;
}

int CToolTipDS::TipDelay(int kind) const { return kind == 2 ? autoHide_ : kind == 3 ? initialDelay_ : 0; }

void CToolTipDS::SetTipColor(int index, uint32_t color) {
    if (index >= 0 && index < static_cast<int>(colors_.size())) colors_[static_cast<size_t>(index)] = color;
}

uint32_t CToolTipDS::TipColor(int index) const {
    return index >= 0 && index < static_cast<int>(colors_.size()) ? colors_[static_cast<size_t>(index)] : 0;
}

// Gives the look to change and marks the group as the tool's own, so that EffectiveLook stops
// taking it from the defaults. A negative index means the defaults. One past the end would land
// there too, which is why the setters turn it away first.
TipLook& CToolTipDS::LookOf(int tool, unsigned maskBit) {
    if (tool < 0 || tool >= ToolCount()) return defaults_;
    TipLook& look = tools_[static_cast<size_t>(tool)].look;
    look.mask |= maskBit;
    return look;
}

void CToolTipDS::SetStyles(unsigned styles, unsigned clearMask, int tool) {
    if (tool >= ToolCount()) return;
    TipLook& look = LookOf(tool, kTipMaskStyle);
    // For a tool that had no style of its own, the bits start from its own record, not from the
    // defaults, and the whole style group then counts as its own.
    look.style = (look.style & ~clearMask) | styles;
}

void CToolTipDS::SetBackground(int kind, int value, uint32_t c1, uint32_t c2, uint32_t c3, int tool) {
    if (tool >= ToolCount()) return;
    // Kind and colours are set together, so both groups are marked.
    TipLook& look = LookOf(tool, kTipMaskBackground | kTipMaskColors);
    look.backgroundKind = kind;
    look.backgroundValue = value;
    look.colors[0] = c1;
    look.colors[1] = c2;
    look.colors[2] = c3;
}

void CToolTipDS::SetDirection(int direction, int tool) {
    if (direction < 0 || direction > 3 || tool >= ToolCount()) return;
    LookOf(tool, kTipMaskDirection).direction = direction;
}

void CToolTipDS::SetBehaviour(unsigned behaviour, int tool) {
    if (tool >= ToolCount()) return;
    LookOf(tool, kTipMaskBehaviour).behaviour = behaviour;
}

void CToolTipDS::AddNamedImage(const std::string& name, const QPixmap& image) {
    std::string key;
    // ImageOf folds names in the same way, so markup may write them in either case. A second
    // picture under the same name replaces the first.
    for (char c : name) key += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    named_[key] = image;
}

// The filter goes in with the first tool and stays until the destructor. The returned index holds
// until a tool before it is removed.
int CToolTipDS::AddTool(const TipInfo& tool) {
    tools_.push_back(tool);
    if (!filtering_) {
        qApp->installEventFilter(this);
        filtering_ = true;
    }
    return ToolCount() - 1;
}

void CToolTipDS::RemoveTool(int index) {
    if (index < 0 || index >= ToolCount()) return;
    // Hidden before the erase, because later indexes move down and shownTool_ would point at
    // another tool. A tip with -2 belongs to no tool and stays.
    if (shownTool_ >= 0) HideTip();
    tools_.erase(tools_.begin() + index);
    // A show timer still running then finds no matching tool in OnShowTimer and does nothing.
    pendingTool_ = -1;
}

void CToolTipDS::RemoveAllTools() {
    if (shownTool_ >= 0) HideTip();
    tools_.clear();
    pendingTool_ = -1;
}

// Stops both timers as well, so a tip that was still waiting does not appear afterwards.
// pendingTool_ is left for the caller to reset.
void CToolTipDS::HideTip() {
    showTimer_.stop();
    hideTimer_.stop();
    hide();
    shownTool_ = -1;
}

void CToolTipDS::focusOutEvent(QFocusEvent* e) {
    QWidget::focusOutEvent(e);
    HideTip();
}

QPixmap CToolTipDS::ImageOf(const TipItem& item) const {
    QPixmap image;
    switch (item.image) {
    case TipImageKind::Named: {
        std::string key;
        for (char c : item.name) key += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        auto it = named_.find(key);
        if (it != named_.end()) image = it->second;
        break;
    }
    case TipImageKind::List:
        if (item.id >= 0 && item.id < static_cast<long>(imageList_.size())) image = imageList_[static_cast<size_t>(item.id)];
        break;
    case TipImageKind::Icon: {
        auto it = resources_.find(item.id);
        // A picture registered under the id takes precedence over the system icon.
        image = it != resources_.end() ? it->second : SystemIcon(item.id);
        break;
    }
    case TipImageKind::Bitmap: {
        auto it = resources_.find(item.id);
        if (it == resources_.end()) break;
        image = it->second;
        // Pixels of the mask colour become transparent. This has to happen before the scaling
        // below, since smooth scaling mixes colours at the edges and they would no longer match.
        // The stored picture is not changed.
        image.setMask(image.createMaskFromColor(FromRef(item.mask), Qt::MaskInColor));
        break;
    }
    }
    if (image.isNull()) return image;
    // A side that is not given keeps its size: a 32 by 32 picture with cx 16 becomes 16 by 32.
    if (item.cx > 0 || item.cy > 0)
        image = image.scaled(item.cx > 0 ? item.cx : image.width(), item.cy > 0 ? item.cy : image.height(),
                             Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return image;
}

// Places the items line by line, with line.width as the running position. There is at least one
// line, and an empty one has the height of the base font. Lines break at Break items alone; long
// text is not wrapped.
std::vector<CToolTipDS::Line> CToolTipDS::Layout(int areaWidth) const {
    QFont base = font();
    QFontMetrics fm(base);
    // Tab stops lie four average characters apart; the minimum of 1 avoids a division by zero
    // below.
    int tab = std::max(1, 4 * fm.averageCharWidth());
    std::vector<Line> lines(1);
    lines.back().height = fm.height();
    for (const TipItem& item : items_) {
        Line& line = lines.back();
        switch (item.kind) {
        case TipItemKind::Text: {
            int w = QFontMetrics(FontOf(base, item.style)).horizontalAdvance(QString::fromStdString(item.text));
            line.items.push_back({&item, line.width, w, {}});
            line.width += w;
            break;
        }
        // Moves to the next stop even from a stop: with stops 24 apart, 10 goes to 24 and 24 goes
        // to 48.
        case TipItemKind::Tab: line.width = (line.width / tab + 1) * tab; break;
        case TipItemKind::Break:
            lines.emplace_back();
            lines.back().height = fm.height();
            break;
        case TipItemKind::Rule: {
            // A share of the text area is known only when drawing.
            int w = item.percent ? areaWidth * item.length / 100 : item.length;
            line.items.push_back({&item, line.width, w, {}});
            line.width += w;
            break;
        }
        // Holds for the whole line, also for what stands before it; the last one on a line wins,
        // and the next line starts at the left again.
        case TipItemKind::Align: line.align = item.align; break;
        case TipItemKind::Image: {
            QPixmap image = ImageOf(item);
            if (image.isNull()) break;
            line.items.push_back({&item, line.width, image.width(), image});
            line.width += image.width();
            line.height = std::max(line.height, image.height());
            break;
        }
        }
    }
    return lines;
}

// Measures with area width 0, so the text and the fixed sizes decide how wide the tip gets.
QSize CToolTipDS::TextSize() const {
    int w = 0, h = 0;
    for (const Line& line : Layout(0)) {
        w = std::max(w, line.width);
        h += line.height;
    }
    return {w, h};
}

void CToolTipDS::ShowHelpTip(QPoint clientPoint, const std::string& text, const QPixmap& icon) {
    HideTip();
    TipInfo record;
    record.window = owner_;
    record.icon = icon;
    record.text = text;
    QPoint spot = owner_ ? owner_->mapToGlobal(clientPoint) : clientPoint;
    ShowTip(record, spot);
    // ShowTip may have had nothing to show. The value -2 is passed over by the tests for >= 0, so
    // the tip does not count as a tool's, while the test for != -1 in eventFilter still takes it
    // down on a press or key.
    if (isVisible()) shownTool_ = -2;
}

// HideTip sets shownTool_ to -1 here, so callers must set it after the call, and only if the tip
// became visible.
void CToolTipDS::ShowTip(const TipInfo& given, QPoint spot) {
    HideTip();
    TipInfo record = given;
    // Merged before the callback runs, which thus sees the final look and can change it for this
    // one showing. Window and rectangle are put back afterwards, whatever it wrote there.
    record.look = EffectiveLook(given.look, defaults_);
    if (notify_) {
        notify_(record, spot);
        record.window = given.window;
        record.rect = given.rect;
    }
    if (record.icon.isNull() && record.text.empty()) return;
    shown_ = record;
    shownLook_ = record.look;
    setProperty("tipText", QString::fromStdString(record.text));
    // The markup takes its colours now, so a later change to the table reaches the text at the
    // next showing.
    items_ = ParseTipMarkup(record.text, colors_);
    spot_ = spot;

    const int* g = geometry_;
    QSize text = record.text.empty() ? QSize() : TextSize();
    int w = text.width(), h = text.height();
    if (!record.icon.isNull()) {
        w += record.icon.width() + (record.text.empty() ? 0 : g[MarginX]);
        h = std::max(h, record.icon.height());
    }
    w += 2 * g[MarginX];
    // The pointer's height is reserved even when the style draws no pointer, as BodyPath and
    // paintEvent also assume. In balloon form a text of 100 by 20 without icon or shadow gives 124
    // by 60.
    h += g[PointerH] + 2 * g[MarginY];
    bool shadow = shownLook_.style & kTipStyleShadow;
    if (shadow) {
        w += g[ShadowX];
        h += g[ShadowY];
    }
    // A spot outside all screens gives no screen; the owner's screen is tried next, then the
    // primary one.
    QScreen* screen = QGuiApplication::screenAt(spot);
    if (!screen) screen = owner_ && owner_->screen() ? owner_->screen() : QApplication::primaryScreen();
    QRect area = screen ? screen->geometry() : QRect(0, 0, 1024, 768);
    TipPlacement p = PlaceTip(spot.x() - area.x(), spot.y() - area.y(), w, h, shownLook_.direction, g[PointerOffset],
                              area.width(), area.height());
    // The tip may have been flipped. BodyPath and paintEvent read the side from here, so it must
    // be stored before the shape is built.
    shownLook_.direction = p.direction;
    // For a tip left of the spot, the strip added for the shadow lies on the spot's side, so the
    // window moves by the shadow's offset.
    if (shadow && (p.direction == 0 || p.direction == 2)) {
        p.x += g[ShadowX];
        p.y += g[ShadowY];
    }
    // Must come before BodyPath, which converts the spot to window coordinates. The 2 extra pixels
    // give the frame room, and paintEvent takes them off again to get the same rectangle.
    setGeometry(area.x() + p.x, area.y() + p.y, w + 2, h + 2);
    // The window's shape: the body and its pointer, and the shadow's offset copy of the body.
    QRect r(0, 0, w, h);
    if (shadow) r.adjust(0, 0, -g[ShadowX], -g[ShadowY]);
    QPainterPath shape = BodyPath(r);
    if (shadow) shape = shape.united(BodyPath(r).translated(g[ShadowX], g[ShadowY]));
    QRegion region;
    for (const QPolygonF& polygon : shape.toFillPolygons()) region = region.united(QRegion(polygon.toPolygon()));
    // One pixel more for the frame's right and bottom edges.
    setMask(region.united(region.translated(1, 1)));
    show();
    raise();
    update();
    // With no time limit the tip stays until something calls HideTip.
    if (autoHide_ != 0 && !(shownLook_.behaviour & kTipNoAutoHide)) hideTimer_.start(autoHide_);
}

// Outline of the body plus pointer inside r. The strip for the pointer is cut from the top when
// the tip lies below the spot, otherwise from the bottom. The result depends on the stored
// direction, the spot and the window's present position.
QPainterPath CToolTipDS::BodyPath(const QRect& r) const {
    const int* g = geometry_;
    int direction = shownLook_.direction;
    bool pointer = shownLook_.style & kTipStylePointer;
    QRect body = r;
    bool below = direction >= 2;
    if (below)
        body.setTop(r.top() + g[PointerH]);
    else
        body.setBottom(r.bottom() - g[PointerH]);
    QPainterPath path;
    if (shownLook_.style & kTipStyleRounded)
        path.addRoundedRect(body, g[CornerW] / 2.0, g[CornerH] / 2.0);
    else
        path.addRect(body);
    if (!pointer) return path;
    bool right = direction == 1 || direction == 3;
    // The base starts PointerOffset from the side nearer the spot, the same distance PlaceTip
    // shifted the window. In balloon form, to the right of the spot, it spans 16 to 28 pixels from
    // the body's left edge.
    int baseX = right ? body.left() + g[PointerOffset] : body.right() - g[PointerOffset] - g[PointerW];
    int edgeY = below ? body.top() : body.bottom();
    QPoint tip = mapFromGlobal(spot_);
    QPolygonF triangle;
    triangle << QPointF(baseX, edgeY) << QPointF(baseX + g[PointerW], edgeY) << QPointF(tip);
    QPainterPath p;
    p.addPolygon(triangle);
    p.closeSubpath();
    // Joined into one outline, so the frame draws no line between body and pointer.
    return path.united(p);
}

// Paints from back to front: shadow, background, frame, icon, then the lines of text.
void CToolTipDS::paintEvent(QPaintEvent*) {
    const int* g = geometry_;
    QPainter painter(this);
    QRect r = rect().adjusted(0, 0, -2, -2);
    bool shadow = shownLook_.style & kTipStyleShadow;
    if (shadow) {
        r.adjust(0, 0, -g[ShadowX], -g[ShadowY]);
        painter.fillPath(BodyPath(r).translated(g[ShadowX], g[ShadowY]), FromRef(colors_[kTipShadowColor]));
    }
    QPainterPath body = BodyPath(r);
    painter.save();
    // Keeps the bands inside rounded corners and lets them run on into the pointer. The clip is
    // lifted before the frame, whose pen also covers pixels outside the path.
    painter.setClipPath(body);
    for (const TipFill& f : TipBackground(shownLook_.backgroundKind, r.width() + 1, r.height() + 1,
                                          shownLook_.colors[0], shownLook_.colors[1], shownLook_.colors[2]))
        painter.fillRect(r.left() + f.x, r.top() + f.y, f.width, f.height, FromRef(f.color));
    painter.restore();
    painter.setPen(QPen(FromRef(colors_[kTipFrameColor]), std::max(1, std::max(g[FrameW], g[FrameH]))));
    painter.drawPath(body);

    // The text area: inside the margins, less the pointer height on the pointer's side.
    QRect area = r.adjusted(g[MarginX], g[MarginY], -g[MarginX], -g[MarginY]);
    if (shownLook_.direction >= 2)
        area.setTop(area.top() + g[PointerH]);
    else
        area.setBottom(area.bottom() - g[PointerH]);
    unsigned style = shownLook_.style;
    if (!shown_.icon.isNull()) {
        int iy = area.top();
        if (style & kTipStyleIconCentre)
            iy = area.top() + (area.height() - shown_.icon.height()) / 2;
        else if (style & kTipStyleIconBottom)
            iy = area.bottom() + 1 - shown_.icon.height();
        painter.drawPixmap(area.left(), iy, shown_.icon);
        // Layout and alignment then work with the width the icon leaves free.
        area.setLeft(area.left() + shown_.icon.width() + g[MarginX]);
    }
    // Laid out anew with the real width, from which percentage rules get their length.
    std::vector<Line> lines = Layout(area.width());
    int blockHeight = 0;
    for (const Line& l : lines) blockHeight += l.height;
    int y = area.top();
    // This moves the lines as one block; the horizontal alignment belongs to each line.
    if (style & kTipStyleTextCentre)
        y = area.top() + (area.height() - blockHeight) / 2;
    else if (style & kTipStyleTextBottom)
        y = area.bottom() + 1 - blockHeight;
    QFont base = font();
    QFontMetrics fm(base);
    for (const Line& line : lines) {
        int x0 = area.left();
        if (line.align == 1)
            x0 += (area.width() - line.width) / 2;
        else if (line.align == 2)
            x0 += area.width() - line.width;
        // Text stands at the foot of its line, next to pictures that may be taller. In a line of
        // 32 with a descent of 4 the baseline is 28 below its top.
        int baseline = y + line.height - fm.descent();
        for (const Line::Placed& placed : line.items) {
            const TipItem& item = *placed.item;
            int x = x0 + placed.x;
            switch (item.kind) {
            case TipItemKind::Text: {
                if (item.style.opaque)
                    painter.fillRect(x, baseline - fm.ascent(), placed.width, fm.height(), FromRef(item.style.background));
                painter.setFont(FontOf(base, item.style));
                painter.setPen(FromRef(item.style.color));
                painter.drawText(x, baseline, QString::fromStdString(item.text));
                break;
            }
            case TipItemKind::Rule: {
                int mid = y + line.height / 2;
                painter.setPen(QPen(FromRef(item.style.color), 1));
                painter.drawLine(x, mid, x + placed.width - 1, mid);
                break;
            }
            // Pictures rest on the foot of the line too.
            case TipItemKind::Image: painter.drawPixmap(x, y + line.height - placed.image.height(), placed.image); break;
            default: break;
            }
        }
        y += line.height;
    }
}

void CToolTipDS::OnHideTimer() {
    if (isVisible() && geometry().contains(QCursor::pos()) && (shownLook_.behaviour & kTipNoHideOverTip)) {
        // The pointer is still on the tip, so it gets another full period instead of closing.
        hideTimer_.start(autoHide_);
        return;
    }
    HideTip();
}

// The first match in the order of adding wins. The widget under the pointer has to be the tool's
// window itself; an enabled child inside it does not count.
int CToolTipDS::ToolAt(QPoint global) const {
    QWidget* w = QApplication::widgetAt(global);
    for (int i = 0; i < ToolCount(); ++i) {
        const TipInfo& tool = tools_[static_cast<size_t>(i)];
        if (!tool.window) continue;
        unsigned style = EffectiveLook(tool.look, defaults_).style;
        QWidget* under = w;
        // Without the style bit a disabled child is passed over for the window that holds it.
        if (!(style & kTipStyleDisabledChildren))
            while (under && !under->isEnabled() && !under->isWindow()) under = under->parentWidget();
        if (under != tool.window) continue;
        QPoint local = tool.window->mapFromGlobal(global);
        // An empty rectangle stands for the whole window.
        if (tool.rect.isEmpty() || tool.rect.contains(local)) return i;
    }
    return -1;
}

void CToolTipDS::OnShowTimer() {
    QPoint cursor = QCursor::pos();
    int tool = ToolAt(cursor);
    // Shows the tip only if the pointer is still at the point where the wait began, over the same
    // tool.
    if (tool < 0 || tool != pendingTool_ || cursor != pendingCursor_) return;
    ShowTip(tools_[static_cast<size_t>(tool)], cursor);
    if (isVisible()) shownTool_ = tool;
}

// Watches without consuming: the tip logic returns false, so events go on to their widgets.
bool CToolTipDS::eventFilter(QObject* watched, QEvent* event) {
    if (tools_.empty()) return QWidget::eventFilter(watched, event);
    if (HideEvent(event->type())) {
        // Takes down a help tip as well, and cancels a tip still waiting for its timer.
        if (shownTool_ != -1 || showTimer_.isActive()) HideTip();
        pendingTool_ = -1;
    } else if (event->type() == QEvent::MouseMove && watched->isWidgetType()) {
        QPoint cursor = static_cast<QMouseEvent*>(event)->globalPosition().toPoint();
        int tool = ToolAt(cursor);
        // Over the tip itself ToolAt finds no tool, so this is tested separately for tips that are
        // to stay while the pointer is on them.
        bool overTip = isVisible() && geometry().contains(cursor);
        if (shownTool_ >= 0) {
            const TipLook look = shownLook_;
            if ((look.behaviour & kTipKeepOnTip) && (overTip || tool == shownTool_)) return false;
            if (tool == shownTool_) {
                // By default a move within the same tool leaves its tip in place. With the repeat
                // behaviour the tip goes away and comes back where the pointer next rests.
                if (!(look.behaviour & kTipRepeatShow)) return false;
                HideTip();
                pendingTool_ = tool;
                pendingCursor_ = cursor;
                showTimer_.start(initialDelay_);
                return false;
            }
        }
        // The same move can arrive more than once, as Qt offers an ignored one to the parent
        // widget too. It must not start the wait again.
        if (tool == pendingTool_ && showTimer_.isActive() && cursor == pendingCursor_) return false;
        if (tool < 0) {
            if (shownTool_ >= 0 || showTimer_.isActive()) HideTip();
            pendingTool_ = -1;
            return false;
        }
        unsigned style = EffectiveLook(tools_[static_cast<size_t>(tool)].look, defaults_).style;
        if (QGuiApplication::applicationState() != Qt::ApplicationActive && !(style & kTipStyleWhenInactive))
            return false;
        // With a tool's tip already up, moving to another tool shows the new tip at once;
        // otherwise the delay applies. ShowTip resets shownTool_, so the state is read beforehand.
        bool visible = shownTool_ >= 0;
        pendingTool_ = tool;
        pendingCursor_ = cursor;
        if (visible) {
            ShowTip(tools_[static_cast<size_t>(tool)], cursor);
            if (isVisible()) shownTool_ = tool;
        } else {
            showTimer_.start(initialDelay_);
        }
    }
    return false;
}

} // namespace startwiz
