/*
 * Provides a list whose items can be edited in place, reordered and deleted, and a bar of four
 * buttons that drives it. The model holds the real items, and the widget's rows are a copy that
 * Sync rebuilds after a change. An edit runs from BeginEdit to EndEdit, with the event filter
 * deciding from keys and focus whether it is committed or dropped. The bar tracks the button under
 * the pointer and, on a completed click, emits a signal and then calls the attached list.
 */
#include "controls/listboxex.h"

#include <QApplication>
#include <QDropEvent>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QToolTip>

#include "paint.h"

namespace controls {

CListBoxEx::CListBoxEx(QWidget* parent, bool browseButton) : QListWidget(parent), browse_(browseButton) {
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setDragDropMode(QAbstractItemView::InternalMove);
    // Qt's own item editor is switched off, since the edit line below takes its place.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Being a child of the viewport, the edit line shares the coordinates of visualItemRect.
    edit_ = new QLineEdit(viewport());
    edit_->setTextMargins(2, 0, 0, 0);
    edit_->hide();
    edit_->installEventFilter(this);
    button_ = new QPushButton(QStringLiteral("..."), viewport());
    button_->hide();
    button_->installEventFilter(this);
    connect(button_, &QPushButton::clicked, this, [this] {
        // A handler may open a dialog that takes the focus. While this flag is set, the focus loss
        // does not commit the edit.
        browsing_ = true;
        OnBrowseButton(model_.edited);
        browsing_ = false;
    });
}

int CListBoxEx::AddString(const QString& text, intptr_t data) {
    model_.items.push_back({text.toStdString(), data});
    Sync();
    return model_.Count() - 1;
}

QString CListBoxEx::Text(int index) const {
    if (index < 0 || index >= model_.Count()) return {};
    return QString::fromStdString(model_.items[static_cast<size_t>(index)].text);
}

// Rebuilds every row from the model and restores the selected one. Item pointers taken earlier are
// invalid afterwards. Signals are blocked so that listeners do not see the list empty and refill.
void CListBoxEx::Sync() {
    blockSignals(true);
    clear();
    for (auto& it : model_.items) {
        // Giving the list as parent appends the item and hands over its ownership.
        auto* item = new QListWidgetItem(QString::fromStdString(it.text), this);
        item->setData(Qt::UserRole, QVariant::fromValue<qlonglong>(it.data));
    }
    if (model_.selected >= 0 && model_.selected < count()) setCurrentRow(model_.selected);
    blockSignals(false);
}

bool CListBoxEx::CanEditItem(int) { return true; }
// The flag is true when the edit is being cancelled. On a commit, returning false throws the new
// text away; on a cancel the answer is ignored.
bool CListBoxEx::OnEndEditItem(int, bool) { return true; }
void CListBoxEx::OnBrowseButton(int) {}

void CListBoxEx::BeginEdit(int index) {
    // With -1 and no current item in the model, the widget's current row is handed to the model as
    // the one to edit.
    if (index == -1 && currentRow() >= 0 && model_.current < 0) model_.current = currentRow();
    if (!model_.BeginEdit(index)) return;
    Sync();
    QRect r = visualItemRect(item(model_.edited));
    // For a row 200 wide starting at 0 with a browse button, the edit covers 5 to 169 and the
    // button 170 to 194. Without the button the edit itself reaches 194.
    QRect er(r.left() + 5, r.top() - 2, r.width() - 5 - (browse_ ? 30 : 5), r.height() + 4);
    edit_->setGeometry(er);
    edit_->setText(Text(model_.edited));
    edit_->show();
    edit_->selectAll();
    edit_->setFocus();
    if (browse_) {
        button_->setGeometry(er.right() + 1, r.top() - 2, r.right() - 5 - er.right(), r.height() + 4);
        button_->show();
    }
}

// Closes the edit and passes its text to the model, which is told whether to discard it. Does
// nothing when no edit is running.
void CListBoxEx::EndEdit(bool discard) {
    if (!model_.Editing() || ending_) return;
    // Hiding the edit line moves the focus and can bring events back here, so the flag stops a
    // second ending from starting inside the first.
    ending_ = true;
    QString text = edit_->text();
    edit_->hide();
    button_->hide();
    model_.EndEdit(text.toStdString(), discard);
    Sync();
    setFocus();
    ending_ = false;
}

void CListBoxEx::Commit() {
    if (!model_.Editing()) return;
    // A refusal from OnEndEditItem becomes the discard flag, so the edit closes either way.
    EndEdit(!OnEndEditItem(model_.edited, false));
}

// Sees the keys of the edit line and its button before they do; returning true consumes them.
// Escape cancels from either one, while Enter commits only from the edit line and otherwise goes
// on to the button.
bool CListBoxEx::eventFilter(QObject* watched, QEvent* event) {
    if (watched == edit_ || watched == button_) {
        if (event->type() == QEvent::KeyPress) {
            auto* k = static_cast<QKeyEvent*>(event);
            if (k->key() == Qt::Key_Escape) {
                if (model_.Editing()) {
                    OnEndEditItem(model_.edited, true);
                    EndEdit(true);
                }
                return true;
            }
            if (watched == edit_ && (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter)) {
                Commit();
                return true;
            }
        } else if (event->type() == QEvent::FocusOut && model_.Editing() && !ending_ && !browsing_) {
            // Focus moving between the edit and its button keeps the edit going; the new focus
            // widget is known only once the change is done.
            QMetaObject::invokeMethod(this, [this] {
                QWidget* to = QApplication::focusWidget();
                // The state is tested again because the edit may have ended, or a browse begun,
                // before this queued call runs.
                if (model_.Editing() && !browsing_ && to != edit_ && to != button_) Commit();
            }, Qt::QueuedConnection);
        }
    }
    return QListWidget::eventFilter(watched, event);
}

void CListBoxEx::MoveItemUp(int index) {
    // The rows are rebuilt only when the model reports a change, so a refused move leaves the view
    // untouched.
    if (model_.MoveItemUp(index)) Sync();
}

void CListBoxEx::MoveItemDown(int index) {
    if (model_.MoveItemDown(index)) Sync();
}

void CListBoxEx::DeleteItemAt(int index) {
    if (model_.DeleteItem(index)) Sync();
}

void CListBoxEx::keyPressEvent(QKeyEvent* e) {
    if (e->modifiers() & Qt::AltModifier) {
        // While moving is disallowed or an edit is running, every key with Alt is swallowed here.
        if (!model_.movingAllowed || model_.Editing()) return;
        int s = currentRow();
        switch (e->key()) {
        case Qt::Key_Up:
        case Qt::Key_Left: MoveItemUp(s); return;
        case Qt::Key_Down:
        case Qt::Key_Right: MoveItemDown(s); return;
        default: break;
        }
    }
    if (e->key() == Qt::Key_F2) {
        int c = model_.current;
        if (model_.editingAllowed && c >= 0 && CanEditItem(c)) BeginEdit(c);
        return;
    }
    if (e->key() == Qt::Key_Delete) {
        DeleteItemAt(model_.current);
        return;
    }
    QListWidget::keyPressEvent(e);
    // The base class has moved the current row by now, so the model takes it over for the next F2
    // or Delete.
    model_.current = model_.selected = currentRow();
}

void CListBoxEx::mousePressEvent(QMouseEvent* e) {
    QModelIndex idx = indexAt(e->position().toPoint());
    // current is the row under the pointer, or -1 on empty space, so a later F2 or Delete does
    // nothing to a row not clicked. selected follows the widget's own current row and is read
    // after the base class has handled the press.
    model_.current = idx.isValid() ? idx.row() : -1;
    QListWidget::mousePressEvent(e);
    model_.selected = currentRow();
}

void CListBoxEx::mouseDoubleClickEvent(QMouseEvent* e) {
    QModelIndex idx = indexAt(e->position().toPoint());
    if (model_.editingAllowed && idx.isValid() && CanEditItem(idx.row())) BeginEdit(idx.row());
}

void CListBoxEx::startDrag(Qt::DropActions actions) {
    if (model_.Editing() || !model_.movingAllowed) return;
    QListWidget::startDrag(actions);
}

// Moves the current row within the model and rebuilds the rows, without the base class's drop
// handling. A drop below the last item moves the row to the end.
void CListBoxEx::dropEvent(QDropEvent* e) {
    int from = currentRow();
    QModelIndex at = indexAt(e->position().toPoint());
    int to = at.isValid() ? at.row() : model_.Count();
    // With the action set to ignore, the view does not remove the dragged rows itself once the
    // drag is over.
    e->setDropAction(Qt::IgnoreAction);
    e->accept();
    // Dropping on the next row means inserting before it, which is where the item already stands.
    if (from < 0 || from >= model_.Count() || to == from || to == from + 1) return;
    ListItemEx moved = model_.items[static_cast<size_t>(from)];
    model_.items.erase(model_.items.begin() + from);
    // Erasing shifts later items down by one. Moving A onto D in A B C D gives to = 3, then 2
    // after the erase, and the result is B C A D.
    if (to > from) --to;
    model_.items.insert(model_.items.begin() + to, moved);
    model_.selected = model_.current = to;
    Sync();
}

// The button bar.

CListBoxExBuddy::CListBoxExBuddy(QWidget* parent) : QWidget(parent) { setMouseTracking(true); }

void CListBoxExBuddy::SetCaption(const QString& caption) {
    caption_ = caption;
    update();
}

QRect CListBoxExBuddy::ButtonRect(int index) const {
    int x, y;
    BuddyButtons::Rect(index, width(), height(), x, y);
    return {x, y, 22, 20};
}

QString CListBoxExBuddy::GetTooltipText(int index) const {
    return QString::fromLatin1(BuddyButtons::TooltipText(index));
}

bool CListBoxExBuddy::event(QEvent* e) {
    if (e->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(e);
        int b = BuddyButtons::At(help->pos().x(), help->pos().y(), width(), height());
        // The button's rectangle is passed along so that Qt hides the tip once the pointer leaves
        // that button.
        if (b != BuddyButtons::kNone) QToolTip::showText(help->globalPos(), GetTooltipText(b), this, ButtonRect(b));
        else QToolTip::hideText();
        return true;
    }
    return QWidget::event(e);
}

void CListBoxExBuddy::mouseMoveEvent(QMouseEvent* e) {
    // hot_ stays on the pressed button while the mouse is down, because the release compares
    // against it.
    if (pressed_) return;
    int b = BuddyButtons::At(e->position().toPoint().x(), e->position().toPoint().y(), width(), height());
    if (b != hot_) {
        hot_ = b;
        update();
    }
}

void CListBoxExBuddy::leaveEvent(QEvent*) {
    if (!pressed_ && hot_ != BuddyButtons::kNone) {
        hot_ = BuddyButtons::kNone;
        update();
    }
}

void CListBoxExBuddy::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return;
    // Worked out again from the press position, so it is right even if no move came before.
    hot_ = BuddyButtons::At(e->position().toPoint().x(), e->position().toPoint().y(), width(), height());
    pressed_ = true;
    update();
}

void CListBoxExBuddy::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton || !pressed_) return;
    int b = BuddyButtons::At(e->position().toPoint().x(), e->position().toPoint().y(), width(), height());
    // Cleared before Click runs, so a slot that opens a dialog does not leave the bar in its
    // pressed state.
    pressed_ = false;
    int was = hot_;
    update();
    // Letting go over a different button, or over none, cancels the click.
    if (b == was && b != BuddyButtons::kNone) Click(b);
}

void CListBoxExBuddy::Click(int index) {
    emit buttonClicked(index);
    if (!list) return;
    // The row is read after the signal, so a slot that changes the selection affects the action
    // below. It is -1 when nothing is current, and deleting and moving are then skipped.
    int s = list->currentRow();
    switch (index) {
    case kNew: list->AddNewItem(); break;
    case kDelete: if (s >= 0) list->DeleteItemAt(s); break;
    case kMoveUp: if (s >= 0) list->MoveItemUp(s); break;
    case kMoveDown: if (s >= 0) list->MoveItemDown(s); break;
    default: break;
    }
}

void CListBoxExBuddy::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Button));
    p.setPen(palette().color(QPalette::WindowText));
    p.drawText(rect().adjusted(2, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, caption_);
    p.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < 4; ++i) {
        // The margins reduce the 22 by 20 button to a 12 by 12 area for the icon.
        QRectF r = QRectF(ButtonRect(i)).adjusted(5, 4, -5, -4);
        QPointF c = r.center();
        switch (i) {
        case kNew:
            p.setPen(QPen(Qt::black, 1, Qt::DotLine));
            p.drawRect(r.adjusted(0, 2, -3, 0));
            p.setPen(QPen(QColor(255, 200, 0), 1.5));
            p.drawLine(QPointF(r.right() - 2, r.top()), QPointF(r.right() - 2, r.top() + 5));
            p.drawLine(QPointF(r.right() - 5, r.top() + 2.5), QPointF(r.right() + 1, r.top() + 2.5));
            break;
        case kDelete:
            p.setPen(QPen(Qt::red, 2.5));
            p.drawLine(r.topLeft(), r.bottomRight());
            p.drawLine(r.topRight(), r.bottomLeft());
            break;
        // Both arrows share this code: a triangle fills the half towards the tip and a bar 4 wide
        // fills the other half.
        default: {
            bool up = i == kMoveUp;
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(0, 0, 128));
            FillTriangle(p, {c.x(), up ? r.top() : r.bottom()}, {r.left(), c.y()}, {r.right(), c.y()});
            p.setBrush(Qt::NoBrush);
            p.fillRect(QRectF(c.x() - 2, up ? c.y() : r.top(), 4, r.height() / 2), QColor(0, 0, 128));
        }
        }
    }
    if (hot_ != BuddyButtons::kNone) {
        QRect r = ButtonRect(hot_).adjusted(0, 0, -1, -1);
        p.setRenderHint(QPainter::Antialiasing, false);
        // Light edges at top and left make the button look raised; swapping the two colours while
        // pressed makes it look sunken.
        p.setPen(palette().color(pressed_ ? QPalette::Dark : QPalette::Light));
        p.drawLine(r.topLeft(), r.topRight());
        p.drawLine(r.topLeft(), r.bottomLeft());
        p.setPen(palette().color(pressed_ ? QPalette::Light : QPalette::Dark));
        p.drawLine(r.bottomLeft(), r.bottomRight());
        p.drawLine(r.topRight(), r.bottomRight());
    }
}

}  // namespace controls
