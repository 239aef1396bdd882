/*
 * Shows a dialog for the files of a project, with a file browser above and the ordered list below.
 * The list model holds the truth: buttons and drags change the model, and Show then fills the
 * widget from it again. Files picked in the browser go to the callback given to the constructor,
 * which has to put them into the model for them to appear. The model is held by reference and must
 * outlive the dialog. A separate function turns a bar-separated filter text into the form Qt's
 * file dialog takes.
 */
#include "projectfeature/sourcelistdialog.h"

#include <QAbstractItemModel>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace shellapp {

namespace {

void ReplaceAll(std::string& s, std::string_view from, std::string_view to) {
    for (size_t at = 0; (at = s.find(from, at)) != std::string::npos; at += to.size()) s.replace(at, from.size(), to);
}

} // namespace

// "Text|pattern|Text|pattern||" as the file dialog takes it: "Text (pattern)" lines.
QString QtFilter(const std::string& mfc) {
    // "Sources (*.asm;*.c)|*.asm;*.c|All|*.*||" becomes "Sources (*.asm *.c);;All (*.*)".
    QStringList out;
    std::vector<std::string> parts;
    size_t at = 0;
    while (at < mfc.size()) {
        size_t bar = mfc.find('|', at);
        if (bar == std::string::npos) bar = mfc.size();
        parts.push_back(mfc.substr(at, bar - at));
        at = bar + 1;
    }
    // Takes the parts in pairs; a text left without a pattern is dropped, and an empty text ends
    // the list.
    for (size_t i = 0; i + 1 < parts.size(); i += 2) {
        if (parts[i].empty()) break;
        std::string patterns = parts[i + 1];
        ReplaceAll(patterns, ";", " ");
        // A pattern already in the title is cut off, as it would otherwise stand there twice.
        size_t open = parts[i].find(" (");
        std::string title = open == std::string::npos ? parts[i] : parts[i].substr(0, open);
        out << QString::fromStdString(title + " (" + patterns + ")");
    }
    return out.join(";;");
}

namespace {

// The browser inside the dialog: its Add button hands the files over and leaves it open.
class EmbeddedFileDialog : public QFileDialog {
public:
    EmbeddedFileDialog(QWidget* parent, std::function<void()> add) : QFileDialog(parent), add_(std::move(add)) {}
    void accept() override { add_(); }

private:
    std::function<void()> add_;
};

} // namespace

CEditProjectDialog::CEditProjectDialog(project::CFileListModel& list,
                                       std::function<void(const std::vector<std::string>&)> addFiles,
                                       const QString& title, const QString& folder, const QString& filter,
                                       QWidget* parent)
    : QDialog(parent), model_(list), addFiles_(std::move(addFiles)) {
    setWindowTitle(title);
    // The function reads browser_, which is set only after this constructor call; that works
    // because it first runs when Add is pressed.
    auto* browser = new EmbeddedFileDialog(this, [this] {
        std::vector<std::string> files;
        for (const QString& f : browser_->selectedFiles()) files.push_back(f.toStdString());
        AddFiles(files);
    });
    browser_ = browser;
    browser_->setObjectName("Browser");
    // Only Qt's own dialog can be laid out as a child widget; a native one would open as a
    // separate window. The Qt::Widget flag below takes away its window role for the same reason.
    browser_->setOption(QFileDialog::DontUseNativeDialog);
    browser_->setWindowFlags(Qt::Widget);
    browser_->setFileMode(QFileDialog::ExistingFiles);
    browser_->setLabelText(QFileDialog::Accept, "Add");
    browser_->setDirectory(folder);
    browser_->setNameFilters(filter.split(";;", Qt::SkipEmptyParts));
    // Cancel in the browser closes the whole dialog, not just the browser.
    connect(browser_, &QFileDialog::rejected, this, &QDialog::reject);

    auto* group = new QGroupBox(this);
    auto* row = new QHBoxLayout(group);
    auto* left = new QVBoxLayout;
    left->addWidget(new QLabel("Files in project:", group));
    list_ = new QListWidget(group);
    list_->setObjectName("FilesInProject");
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    list_->setDragDropMode(QAbstractItemView::InternalMove);
    left->addWidget(list_);
    row->addLayout(left, 1);
    auto* buttons = new QVBoxLayout;
    auto button = [&](const char* text, const char* name, auto slot) {
        auto* b = new QPushButton(text, group);
        b->setObjectName(name);
        connect(b, &QPushButton::clicked, this, slot);
        buttons->addWidget(b);
    };
    button("&OK", "OkButton", [this] { accept(); });
    button("&Delete", "DeleteButton", [this] { OnDelete(); });
    button("Move &Up", "MoveUpButton", [this] { OnMoveUp(); });
    button("Move &Down", "MoveDownButton", [this] { OnMoveDown(); });
    buttons->addStretch();
    row->addLayout(buttons);

    auto* all = new QVBoxLayout(this);
    all->addWidget(browser_, 3);
    all->addWidget(group, 1);
    // Only a choice made by the user goes to the model; row changes caused by Show are held back
    // by showing_.
    connect(list_, &QListWidget::currentRowChanged, this, [this](int row) {
        if (!showing_) model_.Select(row);
    });
    // Qt gives the target as the row the item is put before, counted while it is still in its old
    // place. Dragging A behind C in A B C D reports from 0 to 3, so the model gets 2; D dragged
    // before B reports 1 and stays 1.
    connect(list_->model(), &QAbstractItemModel::rowsMoved, this,
            [this](const QModelIndex&, int from, int, const QModelIndex&, int to) {
                // A row dropped below its old place arrives before the row it was put above.
                model_.DragTo(from, to > from ? to - 1 : to);
                Show();
            });
    Show();
    resize(720, 600);
}

// Clearing and filling move the current row, which would overwrite the model's selection before
// setCurrentRow reads it. The flag prevents that.
void CEditProjectDialog::Show() {
    showing_ = true;
    list_->clear();
    for (const auto& e : model_.Entries()) list_->addItem(QString::fromStdString(e.text));
    list_->setCurrentRow(model_.Selected());
    showing_ = false;
}

void CEditProjectDialog::AddFiles(const std::vector<std::string>& paths) {
    addFiles_(paths);
    Show();
}

// Like the two move methods, fills the list again only when the model reports success.
void CEditProjectDialog::OnDelete() {
    if (model_.Delete()) Show();
}

void CEditProjectDialog::OnMoveUp() {
    if (model_.MoveUp()) Show();
}

void CEditProjectDialog::OnMoveDown() {
    if (model_.MoveDown()) Show();
}

} // namespace shellapp
