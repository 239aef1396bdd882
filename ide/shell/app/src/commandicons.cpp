// The pictures of the toolbar buttons: the desktop theme's icon where it has one, else the style's
// standard pixmap, else one drawn here, else a tile with the command's initials, so that no button
// is left as text.
#include "shellapp/commandicons.h"

#include <QApplication>
#include <QIconEngine>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QPolygonF>
#include <QStyle>
#include <QWidget>

#include <functional>
#include <iterator>

#include "shellapp/commands.h"
#include "icpfeature/icp.h"

namespace shellapp {

namespace {

// Pictures drawn here for the commands the styles have none of.
enum class Drawn { None, Cut, Copy, Paste, SaveAll, Bookmark, BookmarkNext, BookmarkPrev, BookmarkNextInDoc, BookmarkPrevInDoc, BookmarkClear };

// CommandIcon tries a row from left to right: theme, then fallback, then drawn. The default for
// drawn lets rows with a standard pixmap leave it out.
struct CommandPicture {
    uint32_t id;
    // Must not be null, since CommandIcon reads its first character; an empty string skips the
    // theme lookup.
    const char* theme;         // freedesktop icon name
    QStyle::StandardPixmap fallback;
    Drawn drawn = Drawn::None;
};

// Marks a row without a standard pixmap. SP_CustomBase is where Qt's range for custom pixmaps
// begins, so it equals none of the built-in values used below.
constexpr QStyle::StandardPixmap kNone = QStyle::SP_CustomBase;

// The Debug bar's commands by number (they have no names of their own in the command table).
constexpr uint32_t kGo = 32799, kRunToCursor = 32801, kStepInto = 32800, kStepOver = 32806, kStepOut = 32807,
                   kStop = 32804, kStopDebugging = 32803, kReset = 32814;

// Searched from the top by id, and the first match ends the search, so a second row for the same
// id would have no effect.
const CommandPicture kPictures[] = {
    {cmd::kFileNew, "document-new", QStyle::SP_FileIcon},
    {cmd::kFileOpen, "document-open", QStyle::SP_DialogOpenButton},
    {cmd::kFileSave, "document-save", QStyle::SP_DialogSaveButton},
    {cmd::kSaveAll, "document-save-all", kNone, Drawn::SaveAll},
    {cmd::kEditCut, "edit-cut", kNone, Drawn::Cut},
    {cmd::kEditCopy, "edit-copy", kNone, Drawn::Copy},
    {cmd::kEditPaste, "edit-paste", kNone, Drawn::Paste},
    {cmd::kNavigateBack, "go-previous", QStyle::SP_ArrowBack},
    {cmd::kNavigateForward, "go-next", QStyle::SP_ArrowForward},
    {cmd::kCompile, "document-properties", kNone},
    {cmd::kBuild, "system-run", QStyle::SP_CommandLink},
    {cmd::kRebuildAll, "view-refresh", QStyle::SP_BrowserReload},
    {cmd::kClean, "edit-clear", QStyle::SP_DialogResetButton},
    {kIcpDevelopment, "media-flash", QStyle::SP_DriveHDIcon},
    {kGo, "media-playback-start", QStyle::SP_MediaPlay},
    {kRunToCursor, "go-jump", QStyle::SP_MediaSkipForward},
    {kStepInto, "go-down", QStyle::SP_ArrowDown},
    {kStepOver, "media-seek-forward", QStyle::SP_MediaSeekForward},
    {kStepOut, "go-up", QStyle::SP_ArrowUp},
    {kStop, "media-playback-pause", QStyle::SP_MediaPause},
    {kStopDebugging, "media-playback-stop", QStyle::SP_MediaStop},
    {kReset, "media-skip-backward", QStyle::SP_MediaSkipBackward},
    {cmd::kViewFullScreen, "view-fullscreen", QStyle::SP_TitleBarMaxButton},
    // The Bookmark Bar: the margin's bookmark picture, with the way each command goes.
    {cmd::kToggleBookmark, "", kNone, Drawn::Bookmark},
    {cmd::kNextBookmark, "", kNone, Drawn::BookmarkNext},
    {cmd::kPrevBookmark, "", kNone, Drawn::BookmarkPrev},
    {cmd::kNextBookmarkInDocument, "", kNone, Drawn::BookmarkNextInDoc},
    {cmd::kPrevBookmarkInDocument, "", kNone, Drawn::BookmarkPrevInDoc},
    {cmd::kClearBookmarks, "", kNone, Drawn::BookmarkClear},
};

// Up to two initials of the command's words ("Save A&ll": "SA"), mnemonics left out.
QString Initials(const QString& text) {
    QString plain = text;
    // Has to go before the scan: left in, the ampersand would count as a gap between words, and
    // "E&xit" would give "EX" instead of "E".
    plain.remove('&');
    QString out;
    bool atWord = true;
    for (QChar c : plain) {
        // Digits count as initials too. The size test keeps the first two words, so "Run to
        // Cursor" gives "RT".
        if (c.isLetterOrNumber() && atWord && out.size() < 2) out += c.toUpper();
        // Whatever is not a letter or digit ends a word, so a hyphen separates words just as a
        // space does.
        atWord = !c.isLetterOrNumber();
    }
    // Empty text, or text of punctuation alone, still gets a sign, so the tile is not blank.
    return out.isEmpty() ? QStringLiteral("?") : out;
}

// A sheet of paper with a folded corner in the square `r`.
void DrawSheet(QPainter& p, const QRectF& r, const QPalette& palette) {
    // The fold scales with the sheet: one 12 pixels wide has a corner of 4 pixels and an outline
    // of 1.
    const double fold = r.width() / 3;
    QPolygonF sheet{r.topLeft(), {r.right() - fold, r.top()}, {r.right(), r.top() + fold}, r.bottomRight(), r.bottomLeft()};
    // This pen and the brush stay set on the painter afterwards, so a caller that goes on drawing
    // other shapes must set its own.
    p.setPen(QPen(palette.color(QPalette::Shadow), r.width() / 12));
    p.setBrush(palette.color(QPalette::Base));
    p.drawPolygon(sheet);
    // The flap: down from the top edge, then right to the side, which closes the cut corner into a
    // triangle.
    p.drawPolyline(QPolygonF{{r.right() - fold, r.top()}, {r.right() - fold, r.top() + fold}, {r.right(), r.top() + fold}});
}

using Painter = std::function<void(QPainter&, int size)>;

// The sizes toolbars and menus ask for.
constexpr int kPaintedSizes[] = {16, 24, 32};

QPixmap Painted(const Painter& paint, int size) {
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    paint(p, size);
    // Ended by hand so that the painter no longer holds the pixmap when it is returned.
    p.end();
    return pm;
}

// An icon in the sizes toolbars and menus ask for, each painted anew on a transparent square. A
// size is painted when it is first asked for as itself (a toolbar wants one size); any other use
// paints them all, as an icon of the three pictures would be.
class PaintedIconEngine : public QIconEngine {
public:
    explicit PaintedIconEngine(Painter paint) : paint_(std::move(paint)) {}
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
        // The target rectangle can have any size, so the icon with all three pictures is used and
        // QIcon picks among them.
        All().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return Sized(size).pixmap(size, mode, state);
    }
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override {
        // At scale 1 a request for 16, 24 or 32 needs just that picture; any other scale may call
        // for a larger one, so the choice is left to the full set.
        return scale == 1.0 ? Sized(size).pixmap(size, mode, state) : All().pixmap(size, scale, mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        // Asking about sizes, here and in availableSizes, paints all three pictures as a side
        // effect.
        return All().actualSize(size, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override { return All().availableSizes(mode, state); }
    bool isNull() override { return false; }
    QString key() const override { return QStringLiteral("PaintedIconEngine"); }
    // The copy takes along the paint function and the pictures made so far; QIcon shares its data,
    // so no pixels are copied here.
    QIconEngine* clone() const override { return new PaintedIconEngine(*this); }

private:
    // The icon of the one picture of that size, when the size is one of the painted ones.
    const QIcon& Sized(const QSize& size) {
        for (size_t i = 0; i < std::size(kPaintedSizes); ++i) {
            // Only exact squares match: 24 by 24 does, while 20 by 20 or 24 by 16 falls through to
            // All().
            if (size != QSize(kPaintedSizes[i], kPaintedSizes[i])) continue;
            // A null icon means not painted yet, so each slot is filled once and reused
            // afterwards.
            if (one_[i].isNull()) one_[i].addPixmap(Painted(paint_, kPaintedSizes[i]));
            return one_[i];
        }
        return All();
    }
    // Kept apart from the single pictures: a size already painted for Sized() is painted again
    // here. The reference stays valid as long as the engine does.
    const QIcon& All() {
        if (all_.isNull())
            for (int size : kPaintedSizes) all_.addPixmap(Painted(paint_, size));
        return all_;
    }
    // Kept for the engine's whole life, since a size may be asked for at any time; what it
    // captures must therefore be held by value.
    Painter paint_;
    // Parallel to kPaintedSizes: slot i holds the picture of size i.
    QIcon one_[std::size(kPaintedSizes)];
    QIcon all_;
};

// The QIcon takes ownership of the engine.
QIcon PaintedIcon(Painter paint) { return QIcon(new PaintedIconEngine(std::move(paint))); }

// The icon to build on and the palette are captured by value, because painting happens after this
// call has returned. Only SaveAll uses `save`.
QIcon DrawnIcon(Drawn what, const QIcon& save, const QPalette& palette) {
    return PaintedIcon([what, save, palette](QPainter& p, int size) {
        // The pictures are laid out on a grid of 16 units. At 24 pixels a unit is 1.5, so a sheet
        // 8 units wide comes out 12 pixels wide.
        const double u = size / 16.0;
        const QColor ink = palette.color(QPalette::Shadow);
        switch (what) {
        case Drawn::Copy:
            DrawSheet(p, QRectF(1.5 * u, 1.5 * u, 8 * u, 10 * u), palette);
            // Drawn second so that it covers part of the sheet behind it.
            DrawSheet(p, QRectF(6.5 * u, 4.5 * u, 8 * u, 10 * u), palette);
            break;
        case Drawn::Cut:
            // Scissors: two blades crossing above two rings.
            p.setPen(QPen(ink, 1.4 * u, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(QPointF(4 * u, 1.5 * u), QPointF(10.5 * u, 11 * u));
            p.drawLine(QPointF(12 * u, 1.5 * u), QPointF(5.5 * u, 11 * u));
            // No filling, so the blades' ends show through the rings.
            p.setBrush(Qt::NoBrush);
            p.setPen(QPen(QColor(200, 40, 40), 1.4 * u));
            p.drawEllipse(QPointF(4.5 * u, 12.5 * u), 2.5 * u, 2.5 * u);
            p.drawEllipse(QPointF(11.5 * u, 12.5 * u), 2.5 * u, 2.5 * u);
            break;
        case Drawn::Paste:
            // A clipboard with a sheet on it.
            p.setPen(QPen(ink, u));
            p.setBrush(QColor(190, 140, 80));
            p.drawRoundedRect(QRectF(1.5 * u, 2.5 * u, 10 * u, 12.5 * u), u, u);
            p.setBrush(palette.color(QPalette::Mid));
            // The clip spans 1 to 4 units down and the board starts at 2.5, so it sticks out over
            // the top edge.
            p.drawRect(QRectF(4 * u, 1 * u, 5 * u, 3 * u));
            DrawSheet(p, QRectF(6.5 * u, 6 * u, 8 * u, 9 * u), palette);
            break;
        case Drawn::SaveAll:
            // Two of the save picture, one behind the other.
            p.drawPixmap(QRectF(0, 0, 11 * u, 11 * u), save.pixmap(size), QRectF(0, 0, size, size));
            // Offset by 5 units and 11 wide, the front picture ends exactly at unit 16, the edge
            // of the square.
            p.drawPixmap(QRectF(5 * u, 5 * u, 11 * u, 11 * u), save.pixmap(size), QRectF(0, 0, size, size));
            break;
        case Drawn::Bookmark:
        case Drawn::BookmarkNext:
        case Drawn::BookmarkPrev:
        case Drawn::BookmarkNextInDoc:
        case Drawn::BookmarkPrevInDoc:
        case Drawn::BookmarkClear: {
            const bool inDocument = what == Drawn::BookmarkNextInDoc || what == Drawn::BookmarkPrevInDoc;
            // The sheet marks the commands that stay within one document. It comes first, as the
            // bookmark lies on top of it.
            if (inDocument) DrawSheet(p, QRectF(0.5 * u, 0.5 * u, 10 * u, 13 * u), palette);
            const QColor mark(0, 190, 190);
            p.setPen(QPen(mark.darker(140), u));
            p.setBrush(mark);
            const bool alone = what == Drawn::Bookmark;
            // Alone, the mark is centred, from 3 to 13 units. With a companion it shrinks to 8
            // units and moves left, leaving the right side for the arrow or cross.
            p.drawEllipse(alone ? QRectF(3 * u, 3 * u, 10 * u, 10 * u) : QRectF(1.5 * u, 3.5 * u, 8 * u, 8 * u));
            p.setPen(Qt::NoPen);
            p.setBrush(ink);
            const bool down = what == Drawn::BookmarkNext || what == Drawn::BookmarkNextInDoc;
            if (what == Drawn::BookmarkClear) {
                p.setPen(QPen(QColor(200, 40, 40), 1.6 * u, Qt::SolidLine, Qt::RoundCap));
                p.drawLine(QPointF(9.5 * u, 8.5 * u), QPointF(14.5 * u, 13.5 * u));
                p.drawLine(QPointF(14.5 * u, 8.5 * u), QPointF(9.5 * u, 13.5 * u));
            } else if (!alone) {
                // Both arrows share the same box, 10 to 15.5 units across and 7 to 12 down; next
                // has its tip at the bottom, previous at the top.
                p.drawPolygon(down ? QPolygonF{{10 * u, 7 * u}, {15.5 * u, 7 * u}, {12.75 * u, 12 * u}}
                                   : QPolygonF{{10 * u, 12 * u}, {15.5 * u, 12 * u}, {12.75 * u, 7 * u}});
            }
            break;
        }
        case Drawn::None: break;
        }
    });
}

QIcon TileIcon(const QString& text, const QPalette& palette) {
    return PaintedIcon([text, palette](QPainter& p, int size) {
        p.setPen(QPen(palette.color(QPalette::Dark), 1));
        p.setBrush(palette.color(QPalette::Button));
        // The half-pixel inset centres the one-pixel outline on whole pixels, which keeps it sharp
        // and inside the square.
        p.drawRoundedRect(QRectF(0.5, 0.5, size - 1, size - 1), size / 6.0, size / 6.0);
        QFont f = p.font();
        // Half the tile's height, so 12 pixels in a tile of 24, leaves room for two bold letters
        // side by side.
        f.setPixelSize(size / 2);
        f.setBold(true);
        p.setFont(f);
        p.setPen(palette.color(QPalette::ButtonText));
        p.drawText(QRect(0, 0, size, size), Qt::AlignCenter, Initials(text));
    });
}

// An icon that makes its pictures on first use; never null.
class DeferredIconEngine : public QIconEngine {
public:
    explicit DeferredIconEngine(std::function<QIcon()> make) : make_(std::move(make)) {}
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
        Icon().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return Icon().pixmap(size, mode, state);
    }
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override {
        return Icon().pixmap(size, scale, mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return Icon().actualSize(size, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
        return Icon().availableSizes(mode, state);
    }
    QString iconName() override { return Icon().name(); }
    // Answered without calling Icon(), so a mere null test does not trigger the making.
    bool isNull() override { return false; }
    QString key() const override { return QStringLiteral("DeferredIconEngine"); }
    // A copy taken before first use carries its own maker and builds its icon separately; one
    // taken later shares the finished icon.
    QIconEngine* clone() const override { return new DeferredIconEngine(*this); }

private:
    const QIcon& Icon() {
        // The maker doubles as the flag for "not made yet".
        if (make_) {
            icon_ = make_();
            // Dropping the maker keeps it from running again and frees what it captured. The
            // choice of picture is thus settled at first use, and a later change of style does not
            // alter it.
            make_ = nullptr;
        }
        return icon_;
    }
    std::function<QIcon()> make_;
    QIcon icon_;
};

} // namespace

QIcon DeferredCommandIcon(uint32_t id, const QString& text, const QWidget* window) {
    // The icon may outlive the window. The guarded pointer turns null when the window is
    // destroyed, and the application's style then stands in.
    QPointer<const QWidget> w(window);
    return QIcon(new DeferredIconEngine([id, text, w] { return CommandIcon(id, text, w ? w->style() : QApplication::style()); }));
}

// `style` may be null: the standard pixmap is then skipped and a default palette is used for
// drawing.
QIcon CommandIcon(uint32_t id, const QString& text, const QStyle* style) {
    for (const CommandPicture& c : kPictures) {
        if (c.id != id) continue;
        // Each theme name is tried plain first, then with "-symbolic", the monochrome variant some
        // themes have instead.
        if (*c.theme)
            for (QString name : {QString(c.theme), QString(c.theme) + "-symbolic"})
                if (QIcon::hasThemeIcon(name)) return QIcon::fromTheme(name);
        if (c.fallback != kNone && style) {
            QIcon standard = style->standardIcon(c.fallback);
            if (!standard.isNull()) return standard;
        }
        if (c.drawn != Drawn::None) {
            QIcon save = style ? style->standardIcon(QStyle::SP_DialogSaveButton) : QIcon();
            // SaveAll is composed from the style's save picture; without one it would come out
            // empty, so it goes on to the tile.
            if (c.drawn != Drawn::SaveAll || !save.isNull())
                return DrawnIcon(c.drawn, save, style ? style->standardPalette() : QPalette());
        }
        break;
    }
    // Reached by ids without a row, and by rows whose sources all gave nothing, such as kCompile
    // under a theme that lacks its icon.
    return TileIcon(text, style ? style->standardPalette() : QPalette());
}

} // namespace shellapp
