/*
 * Offers completion and tips while text is typed in a source view, and finds the declaration
 * behind an expression in it. A link object filters the events of the view and its viewport: a key
 * press either steers the open list or is handled once the view has taken it, when the text before
 * the cursor updates the model and the model's items refill the list. Symbols come from the parse
 * that a registered provider returns, else from the link's own parse of the buffer, renewed after
 * text changes. AttachCompletion has to run on a view before the other functions find a link
 * there.
 */
#include "editorfeature/completion.h"

#include <QApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QListWidget>
#include <QPainter>
#include <QPixmap>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>

#include <algorithm>
#include <memory>

#include "controls/listctrls.h"
#include "editor/textview.h"
#include "platform/paths.h"
#include "platform/strings.h"
#include "platform/text.h"
#include "shellapp/session.h"
#include "shellapp/ideprofile.h"
#include "editorfeature/sourceview.h"
#include "editorfeature/tipwindow.h"
#include "symbols/funinfo.h"

namespace shellapp {

namespace {

// The function object is built on first use and stays empty until a provider is set, so callers
// test it before they call it.
std::function<LookupContexts(const std::string&)>& Provider() {
    static std::function<LookupContexts(const std::string&)> provider;
    return provider;
}

// The expression's symbol in one context; a plain name that only a prototype declares gives that.
symbols::SYMBOL* Resolve(symbols::CFunInfo* c, std::u16string_view expression, symbols::SYMBOL* scope) {
    // The scope may be null; FindSymbolAt passes null for parses of other files, where a line of
    // this file means nothing.
    if (symbols::SYMBOL* s = c->ResolveExpression(expression, scope)) return s;
    std::u16string name;
    for (char16_t ch : expression)
        if (ch != u' ' && ch != u'\t') name += ch;
    // A dot or a minus sign means member access, as in a.b or p->x, and such an expression is no
    // plain name to look up among the prototypes.
    if (name.empty() || name.find_first_of(u".-") != std::u16string::npos) return nullptr;
    return c->FindPrototype(name);
}

// Every code unit from 0x80 up counts as part of a name, so both halves of a surrogate pair do too
// and Accept never stops between them.
bool IsNameChar(char16_t c) {
    return c == u'_' || (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c >= 0x80;
}

// The extension is upper-cased first, so main.Asm and MAIN.ASM are treated alike.
bool IsAsmPath(const std::string& path) {
    std::string ext = plat::ToUpperAscii(plat::ExtensionOf(path));
    return ext == ".ASM" || ext == ".INC";
}

// The declaration a tip shows; a variable whose text the record does not reach shows the
// declaration it was parsed from.
std::u16string DeclarationText(const symbols::SYMBOL* s, bool asmFile) {
    std::u16string text = s->GetText(asmFile);
    // The kind is tested before the cast because only a variable's record has the declaration
    // member.
    if (text.empty() && s->kind == symbols::kSymVar) text = static_cast<const symbols::VARS*>(s)->declaration;
    return text;
}

// The list's entries are copies: nothing of the parse is kept once they are made.
std::vector<editor::CompletionItem> Copies(const std::vector<symbols::SymbolTable::Entry>& entries, bool asmFile) {
    std::vector<editor::CompletionItem> out;
    out.reserve(entries.size());
    for (const symbols::SymbolTable::Entry& e : entries) {
        const symbols::SYMBOL* s = e.symbol;
        // Null and nameless symbols are dropped, so the result can be shorter than the entries and
        // its indices need not match theirs.
        if (!s || s->name.empty()) continue;
        bool parameters = s->kind == symbols::kSymDefine && static_cast<const symbols::DEFINES*>(s)->params.has_value();
        out.push_back({s->name, s->kind, editor::CompletionIcon(s->kind, parameters), DeclarationText(s, asmFile)});
    }
    return out;
}

// The structure a variable's type names, through typedefs.
symbols::SYMBOL* StructureOf(symbols::SYMBOL* s) {
    if (!s || s->kind != symbols::kSymVar) return nullptr;
    symbols::SYMBOL* t = static_cast<symbols::VARS*>(s)->typeSymbol;
    // The limit of 16 steps ends the walk even if typedefs refer to each other in a circle. With A
    // naming B and B naming struct S, two steps reach S; a chain still at a typedef after 16 steps
    // gives null.
    for (int i = 0; i < 16 && t && t->kind == symbols::kSymTypedef; ++i) t = static_cast<symbols::TYPEDEFS*>(t)->referenced;
    return t && t->kind == symbols::kSymStruct ? t : nullptr;
}

// Ties one view to its list, its completion model and its parse. The view is its QObject parent,
// so Qt deletes the link along with the view.
class CompletionLink : public QObject {
public:
    explicit CompletionLink(SourceView* view)
        : QObject(view), view_(view), list_(new controls::CIconListBox(view->viewport())) {
        setObjectName(QStringLiteral("CompletionLink"));
        for (int i = 0; i <= 5; ++i) images_.push_back(SymbolImage(i));
        // The list gets the address of the member vector, so the images have to live as long as
        // the list uses them.
        list_->SetImageList(&images_);
        list_->setObjectName(QStringLiteral("CompletionList"));
        // The list never takes the keyboard focus; keys keep going to the view, where eventFilter
        // turns them into moves in the list.
        list_->setFocusPolicy(Qt::NoFocus);
        list_->setUniformItemSizes(true);
        list_->setIconSize(QSize(16, 16));
        list_->hide();
        connect(list_, &QListWidget::itemDoubleClicked, this, [this] { Accept(); });
        // Reacts to a row picked in the widget itself. Where the code sets the row, the model
        // already holds that selection, so the comparison stops a second round; a row of -1 means
        // that no row is current.
        connect(list_, &QListWidget::currentRowChanged, this, [this](int row) {
            if (row >= 0 && row != model_.Selection()) {
                model_.Select(row);
                ShowItemTip();
            }
        });
        // No value means that there is no parse to ask, which differs from an empty vector, where
        // the parse has no symbols to offer. The path is ignored because Context already works for
        // this view.
        source_.visible = [this](const std::string&, int line) -> std::optional<std::vector<editor::CompletionItem>> {
            symbols::CFunInfo* c = Context();
            if (!c) return std::nullopt;
            std::vector<symbols::SymbolTable::Entry> entries;
            c->CollectSymbols(c->FindScopeAtLine(line), &entries, false);
            return Copies(entries, asm_);
        };
        // Gives no value also when the expression is not a variable whose type leads to a
        // structure.
        source_.members = [this](const std::string&, int line,
                                 std::u16string_view expression) -> std::optional<std::vector<editor::CompletionItem>> {
            symbols::CFunInfo* c = Context();
            if (!c) return std::nullopt;
            symbols::SYMBOL* structure = StructureOf(c->ResolveExpression(expression, c->FindScopeAtLine(line)));
            if (!structure) return std::nullopt;
            std::vector<symbols::SymbolTable::Entry> entries;
            c->CollectSymbols(structure, &entries, true);
            return Copies(entries, asm_);
        };
        asm_ = IsAsmPath(view->Path());
    }

    QListWidget* List() const { return list_; }
    // Only marks the parse as old. The work waits until Context is next asked, so a run of edits
    // costs at most one parse then.
    void TextChanged() { ownStale_ = true; }
    void Dismiss() { HideAll(); }

    // The two outputs are written only when the result is true; a symbol that carries no file
    // counts as not found.
    bool DefinitionAt(int line, int character, std::string* file, int* declaredLine) {
        editor::CCrystalTextBuffer& b = view_->Buffer();
        if (line < 0 || line >= b.GetLineCount()) return false;
        symbols::SYMBOL* s = FindSymbolAt(view_->LookupTextAt(line, character), line);
        if (!s || !s->file) return false;
        *file = *s->file;
        *declaredLine = s->line;
        return true;
    }

    std::u16string DeclarationAt(int line, int character) {
        editor::CCrystalTextBuffer& b = view_->Buffer();
        if (line < 0 || line >= b.GetLineCount()) return {};
        symbols::SYMBOL* s = FindSymbolAt(view_->LookupTextAt(line, character), line);
        return s ? DeclarationText(s, asm_) : std::u16string();
    }

    // The symbol an expression at a line names: in the file's own parse with the scope there; when
    // that finds nothing or only a declaration without a body, in the files it includes and then in
    // the project's files after it, each without a scope. The first one with a body wins, else the
    // first found.
    symbols::SYMBOL* FindSymbolAt(std::u16string_view expression, int line) {
        if (expression.empty()) return nullptr;
        // The provider is asked once, so the file's own parse and the other parses come from the
        // same answer.
        LookupContexts lookups = Provider() ? Provider()(view_->Path()) : LookupContexts{};
        symbols::CFunInfo* c = Context(lookups.own);
        // Without a parse of this file nothing is searched, not even the other files, since the
        // list of includes comes from it.
        if (!c) return nullptr;
        symbols::SYMBOL* first = Resolve(c, expression, c->FindScopeAtLine(line));
        if (first && !symbols::CFunInfo::IsPrototype(first)) return first;
        std::vector<std::string> included = c->BufferPaths();
        // The file's own path is left out here, so it does not count as one of its includes.
        auto includes = [&included, c](symbols::CFunInfo* o) {
            std::string path = o->GetFilePath();
            return !plat::IEquals(path, c->GetFilePath()) &&
                   std::any_of(included.begin(), included.end(), [&](const std::string& p) { return plat::IEquals(p, path); });
        };
        // Included files come first wherever they stand in the list, then the rest from index
        // after onwards. With others a, b, c, d, after = 2 and includes a and d, the order is a,
        // d, c; b is not asked.
        std::vector<symbols::CFunInfo*> order;
        for (symbols::CFunInfo* o : lookups.others)
            if (includes(o)) order.push_back(o);
        for (size_t i = lookups.after; i < lookups.others.size(); ++i)
            if (!includes(lookups.others[i])) order.push_back(lookups.others[i]);
        for (symbols::CFunInfo* o : order) {
            if (o == c) continue;
            symbols::SYMBOL* s = Resolve(o, expression, nullptr);
            if (!s) continue;
            if (!symbols::CFunInfo::IsPrototype(s)) return s;
            // Only the earliest bodiless declaration is kept, and the search goes on in case a
            // later file has the body.
            if (!first) first = s;
        }
        return first;
    }

    // Returning true swallows the event; returning false lets the view handle it as well.
    bool eventFilter(QObject*, QEvent* e) override {
        // A press of the left button in the text (not in the list) ends the list.
        if (e->type() == QEvent::MouseButtonPress && static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton) {
            list_->hide();
            model_.Hide();
            return false;
        }
        if (e->type() != QEvent::KeyPress) return false;
        auto* k = static_cast<QKeyEvent*>(e);
        if (list_->isVisible()) {
            switch (k->key()) {
            case Qt::Key_Up:
            case Qt::Key_Down:
                // The model moves first, so the row change that follows finds both selections
                // equal and the tip is shown once, by the call below.
                model_.Move(k->key() == Qt::Key_Up ? -1 : 1);
                list_->setCurrentRow(model_.Selection());
                ShowItemTip();
                return true;
            case Qt::Key_Return:
            case Qt::Key_Enter:
                Accept();
                return true;
            // These keys close the list but still reach the view, so Tab also does there what it
            // does without a list.
            case Qt::Key_Tab:
            case Qt::Key_Escape:
                HideAll();
                return false;
            default: break;
            }
        }
        // What the key typed is looked at once the view has taken it.
        QString typed = k->text();
        // The text and the key are copied because the event no longer exists when the timer fires.
        // With this as the timer's context, the call is dropped if the link is deleted first.
        int key = k->key();
        QTimer::singleShot(0, this, [this, typed, key] { AfterKey(typed, key); });
        return false;
    }

private:
    symbols::CFunInfo* Context() { return Context(Provider() ? Provider()(view_->Path()).own : nullptr); }
    // The class view's parse of the file, or while it has none the view's own parse of its text.
    symbols::CFunInfo* Context(symbols::CFunInfo* classView) {
        // The provider's parse is used as it is, even when the buffer has changed since; the stale
        // flag concerns only own_.
        if (classView) return classView;
        if (ownStale_ || !own_) {
            editor::CCrystalTextBuffer& b = view_->Buffer();
            std::u16string text;
            for (int i = 0; i < b.GetLineCount(); ++i) {
                if (i) text += u'\n';
                text += b.GetLineChars(i);
            }
            // The earlier parse is destroyed here along with its symbols, so no symbol pointer
            // taken from it may be kept across a text change.
            own_ = std::make_unique<symbols::CFunInfo>();
            // After a failed load the stale flag stays set, so the next call tries again.
            if (!own_->LoadText(std::move(text), view_->Path(), 1)) {
                own_.reset();
                return nullptr;
            }
            own_->Parse();
            ownStale_ = false;
        }
        return own_.get();
    }

    // The result can be null, so each user tests it before use.
    CToolTip* Tip() const { return ValueTipOf(view_); }

    void HideAll() {
        list_->hide();
        model_.Hide();
        if (CToolTip* t = Tip()) t->Hide();
    }

    void AfterKey(const QString& typed, int key) {
        if (view_->Settings().disableClassView) return;
        // Backspace is tested by its key, since its text is a control character that the printable
        // test below would turn away.
        if (key == Qt::Key_Backspace) {
            UpdateCompletion();
            return;
        }
        // Keys that type nothing, such as the arrows, have empty text and leave the list alone.
        if (typed.size() != 1) return;
        QChar c = typed[0];
        // The brackets, the comma and the semicolon are printable too, so they have to be sorted
        // out before the general case.
        if (c == QLatin1Char('(') || c == QLatin1Char(',')) {
            ParameterTip();
        } else if (c == QLatin1Char(')') || c == QLatin1Char(';')) {
            HideAll();
        } else if (c.isPrint()) {
            UpdateCompletion();
        }
    }

    void UpdateCompletion() {
        const std::string& path = view_->Path();
        asm_ = IsAsmPath(path);  // the name may have changed with Save As
        editor::CCrystalTextView& v = view_->View();
        editor::CPoint cur = v.GetCursorPos();
        editor::CCrystalTextBuffer& b = view_->Buffer();
        if (plat::ExtensionOf(path).empty() || cur.y < 0 || cur.y >= b.GetLineCount()) {
            HideAll();
            return;
        }
        const std::u16string& line = b.GetLineChars(cur.y);
        if (asm_) {
            // Only a word after the first one of the line, and never in a comment.
            std::u16string_view before = std::u16string_view(line).substr(0, std::min<size_t>(cur.x, line.size()));
            size_t semicolon = before.find(u';');
            if (semicolon != std::u16string_view::npos) before = before.substr(0, semicolon);
            // For "  mov" the word starts at 2 and no blank follows, so the list stays closed; for
            // "  mov ax" the blank at 5 opens the way to it.
            size_t word = before.find_first_not_of(u" \t");
            if (word == std::u16string_view::npos || before.find_first_of(u" \t", word) == std::u16string_view::npos ||
                semicolon != std::u16string_view::npos) {
                HideAll();
                return;
            }
        }
        ShowList(editor::CompletionTextBefore(line, cur.x));
    }

    void ShowList(const std::u16string& text) {
        if (view_->Settings().disablePromptList) return;
        editor::CCrystalTextView& v = view_->View();
        editor::CPoint cur = v.GetCursorPos();
        // The model calls source_ for its candidates; the cursor's line goes along so that the
        // scope there can be found.
        bool shown = model_.Update(text, view_->Path(), cur.y, source_);
        // The old list goes before the result is looked at, so a text that matches nothing leaves
        // no outdated rows on the screen.
        list_->hide();
        if (CToolTip* t = Tip()) t->Hide();
        if (!shown) return;
        list_->clear();
        list_->SetItemFont(view_->ViewFont());
        // Each row keeps the model's item it shows; the rows are made again with every change.
        for (const editor::CompletionItem& item : model_.Items())
            list_->AddItemData(QString::fromStdU16String(item.name), item.icon, const_cast<editor::CompletionItem*>(&item));
        // The box sorts its rows by their texts, code unit by code unit: the model's own order, so
        // each row stays on its item.
        list_->SortItems();
        const int columnWidth = std::max(1, v.GetColumnWidth());
        const int rowHeight = v.GetRowHeight();
        const int items = static_cast<int>(model_.Items().size());
        // The longest name in full beside its icon, as this style draws a row.
        int width = std::max(columnWidth * static_cast<int>(model_.LongestName()) + 21,
                             list_->sizeHintForColumn(0) + 2 * list_->frameWidth() + 4);
        if (items > editor::CompletionList::kVisibleRows) width += list_->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
        // Qt gives -1 when there is no row to measure; the lower bound keeps the height positive.
        const int itemHeight = std::max(1, list_->sizeHintForRow(0));
        // Three items with a row hint of 16 make 3 * (16 + 4) = 60 pixels; beyond kVisibleRows the
        // height stays the same and the list scrolls.
        const int height = std::min(items, editor::CompletionList::kVisibleRows) * (itemHeight + 4);
        int x = 0, y = 0;
        v.TextToClient(cur, &x, &y);
        x += columnWidth;
        // The given point is half a row below the cursor's row; the list goes up by as much.
        y = y + rowHeight / 2 - rowHeight / 2;
        // A list that would pass the lower edge is moved up. With y = 280, a height of 60 and a
        // viewport of 300, the overflow is 40 and y becomes 240; it never goes above the top edge.
        const int overflow = y + height - view_->viewport()->height();
        if (overflow > 0) y = std::max(0, y - overflow);
        list_->setGeometry(x, y, width, height);
        list_->setCurrentRow(model_.Selection());
        list_->show();
        // Brings the list in front of any sibling widgets in the viewport.
        list_->raise();
    }

    void Accept() {
        const editor::CompletionItem* item = model_.Selected();
        if (!list_->isVisible() || !item) {
            HideAll();
            return;
        }
        // The name is copied before HideAll, because item points into the model that HideAll
        // changes.
        std::u16string name = item->name;
        HideAll();
        editor::CCrystalEditView& v = view_->View();
        editor::CPoint cur = v.GetCursorPos();
        const std::u16string& line = view_->Buffer().GetLineChars(cur.y);
        // The cursor may stand past the end of the line, so the walk back over the name starts at
        // the last character at most.
        int start = std::min(cur.x, static_cast<int>(line.size()));
        while (start > 0 && IsNameChar(line[static_cast<size_t>(start - 1)])) --start;
        // Only the part of the name before the cursor is replaced. In "x = cou" with the cursor at
        // 7, start is 4; accepting "count" replaces 4 to 7 and leaves the cursor at 4 + 5 = 9.
        v.ChangeSelection(editor::CPoint{start, cur.y}, cur);
        v.ReplaceSelection(name);
        v.SetCursorPosition(editor::CPoint{start + static_cast<int>(name.size()), cur.y});
        view_->viewport()->update();
    }

    void ShowItemTip() {
        CToolTip* tip = Tip();
        const editor::CompletionItem* item = model_.Selected();
        if (!tip) return;
        if (!list_->isVisible() || !item) {
            tip->Hide();
            return;
        }
        if (item->tip.empty()) return;
        tip->SetText(QString::fromStdU16String(item->tip));
        // The list's geometry is relative to the viewport, so the viewport's position in the view
        // is added to place the tip at the list's upper right corner.
        tip->MoveTo(list_->geometry().topRight() + view_->viewport()->pos());
        tip->ShowIfText();
    }

    void ParameterTip() {
        // Comes before the setting is tested, so an opening bracket or a comma ends the list even
        // where parameter tips are turned off.
        HideAll();
        if (view_->Settings().disablePromptTip) return;
        editor::CCrystalTextView& v = view_->View();
        editor::CPoint cur = v.GetCursorPos();
        editor::CCrystalTextBuffer& b = view_->Buffer();
        // Lines are fetched through the lambda on demand, and the call found may begin on another
        // line than the cursor's; from here on its own line and column count.
        auto call = editor::FindCallStart([&b](int l) { return b.GetLineChars(l); }, cur.y, cur.x);
        if (!call) return;
        // Goes through the full lookup, so a function defined in another file of the project gets
        // its parameters shown as well.
        symbols::SYMBOL* s = FindSymbolAt(editor::CompletionTextBefore(b.GetLineChars(call->line), call->column), call->line);
        CToolTip* tip = Tip();
        if (!tip) return;
        if (!s || s->kind != symbols::kSymFunction) {
            tip->Hide();
            return;
        }
        auto* f = static_cast<symbols::FUNS*>(s);
        std::u16string text = f->name + (f->paramText.empty() ? f->BuildParamText() : f->paramText);
        // The two positions mark the stretch of the text that belongs to the argument being typed,
        // and the tip emphasises it.
        auto [first, last] = editor::ParameterEmphasis(text, call->argument);
        int x = 0, y = 0;
        v.TextToClient(editor::CPoint{call->column, call->line}, &x, &y);
        tip->SetText(QString::fromStdU16String(text), first, last);
        // The tip is placed two rows higher than the call's point, and mapTo turns the viewport's
        // coordinates into the view's.
        tip->MoveTo(view_->viewport()->mapTo(view_, QPoint(x, y - 2 * v.GetRowHeight())));
        tip->ShowIfText();
    }

    SourceView* view_;
    controls::CIconListBox* list_;
    // The images of the symbols' kinds, by the index the model gives each item.
    std::vector<QIcon> images_;
    // Owns the items that the list's rows point to, so the rows are valid only until its next
    // update.
    editor::CompletionList model_;
    editor::CompletionSource source_;
    std::unique_ptr<symbols::CFunInfo> own_;
    // True from the start, so the first request without a provider's parse reads the buffer.
    bool ownStale_ = true;
    bool asm_ = false;
};

// The class has no Q_OBJECT, so the child is sought by its object name and dynamic_cast confirms
// the type. The view must not be null.
CompletionLink* LinkOf(SourceView* view) {
    return dynamic_cast<CompletionLink*>(
        view->findChild<QObject*>(QStringLiteral("CompletionLink"), Qt::FindDirectChildrenOnly));
}

} // namespace

namespace {

QIcon MakeIcon(QColor fill, int shape) {
    QPixmap pm(16, 16);
    // A new pixmap has undefined contents, so it is filled before anything is drawn.
    pm.fill(Qt::white);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(fill.darker(160));
    p.setBrush(fill);
    switch (shape) {
    case 0: p.drawRect(3, 2, 10, 12); break;
    case 1: {
        const QPointF diamond[] = {{8, 2}, {14, 8}, {8, 14}, {2, 8}};
        p.drawPolygon(diamond, 4);
        break;
    }
    case 2: p.drawRect(4, 4, 8, 8); break;
    case 3: p.drawEllipse(3, 3, 10, 10); break;
    default: {
        const QPointF tri[] = {{8, 3}, {14, 13}, {2, 13}};
        p.drawPolygon(tri, 3);
        break;
    }
    }
    return QIcon(pm);
}

} // namespace

const QIcon& SymbolImage(int index) {
    // Built on the first call and kept for the rest of the run, so the returned references stay
    // valid. Pixmaps need a running GUI application, which rules out a call before it exists.
    static const std::vector<QIcon> icons = {
        MakeIcon(QColor(230, 180, 60), 0),  MakeIcon(QColor(150, 90, 200), 1), MakeIcon(QColor(60, 130, 220), 2),
        MakeIcon(QColor(240, 200, 40), 3),  MakeIcon(QColor(80, 170, 90), 4),  MakeIcon(QColor(160, 160, 160), 2),
    };
    // An index out of range takes the nearest image: -1 gives the first and 9 the last.
    return icons[static_cast<size_t>(std::clamp(index, 0, 5))];
}

// One provider serves all views. An empty function takes it away again, and each view then falls
// back on its own parse.
void SetClassViewContextProvider(std::function<LookupContexts(const std::string& path)> provider) {
    Provider() = std::move(provider);
}

void AttachCompletion(SourceView* view) {
    auto* link = new CompletionLink(view);
    // The handler already set is kept and called first, so other listeners to text changes go on
    // working. Each call adds a further link, so a view is to be attached once.
    auto previous = view->Source().onTextChanged;
    view->Source().onTextChanged = [previous, link] {
        if (previous) previous();
        link->TextChanged();
    };
    view->installEventFilter(link);
    view->viewport()->installEventFilter(link);
}

// A null view is accepted here and does nothing.
void HideCompletion(SourceView* view) {
    if (CompletionLink* link = view ? LinkOf(view) : nullptr) link->Dismiss();
}

QListWidget* CompletionListOf(SourceView* view) {
    CompletionLink* link = LinkOf(view);
    return link ? link->List() : nullptr;
}

bool DefinitionAt(SourceView* view, int line, int character, std::string* file, int* declaredLine) {
    CompletionLink* link = LinkOf(view);
    return link && link->DefinitionAt(line, character, file, declaredLine);
}

std::u16string DeclarationAt(SourceView* view, int line, int character) {
    CompletionLink* link = LinkOf(view);
    return link ? link->DeclarationAt(line, character) : std::u16string();
}

} // namespace shellapp
