// The library's entries: the dialog that asks what to search, and the one worker that searches
// and sends every result line to the owner window.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <mutex>
#include <thread>

#include "grepper/grepper.h"
#include "platform/window.h"
#include "toolchan/toolchan.h"

namespace grepper {

namespace {

constexpr int kSendTimeoutMs = 10000;

struct Worker {
    std::thread thread;
    std::atomic<bool> cancel{false};
    std::atomic<bool> searching{false};
    std::atomic<bool> done{true};
    std::string preset;
    ~Worker() {
        cancel = true;
        if (thread.joinable()) thread.join();
    }
};

Worker& W() {
    static Worker w;
    return w;
}

void Send(uint32_t owner, const std::string& line) {
    std::string bytes = line;
    bytes += '\0';
    plat::SendCopyData(owner, owner, toolchan::MakeDwData(toolchan::kKindText, 0), bytes, nullptr, kSendTimeoutMs);
}

// A search that was cancelled may still be handing over its last line: the owner's messages are
// served while it ends, so that it is never left waiting on us.
void EndPreviousSearch() {
    Worker& w = W();
    if (!w.thread.joinable()) return;
    w.cancel = true;
    while (!w.done) plat::PumpMessages(5);
    w.thread.join();
}

class FindInFilesDialog : public QDialog {
public:
    FindInFilesDialog(const FindHistory& history, const GrepOptions& start, QWidget* parent) : QDialog(parent) {
        setObjectName("FindInFilesDialog");
        setWindowTitle("Find in Files");
        what_ = new QComboBox(this);
        what_->setObjectName("FindWhat");
        what_->setEditable(true);
        for (const std::string& s : history.Items()) what_->addItem(QString::fromStdString(s));
        what_->setEditText(QString::fromStdString(start.what));
        types_ = new QComboBox(this);
        types_->setObjectName("FileTypes");
        types_->setEditable(true);
        types_->addItem(QString::fromStdString(start.fileTypes));
        types_->addItem("*.*");
        folder_ = new QLineEdit(QString::fromStdString(start.folder), this);
        folder_->setObjectName("Folder");
        auto* browse = new QPushButton("...", this);
        connect(browse, &QPushButton::clicked, this, [this] {
            QString d = QFileDialog::getExistingDirectory(this, "In folder", folder_->text());
            if (!d.isEmpty()) folder_->setText(d);
        });
        auto* folderRow = new QHBoxLayout;
        folderRow->addWidget(folder_, 1);
        folderRow->addWidget(browse);
        subfolders_ = new QCheckBox("Look in subfolders", this);
        subfolders_->setObjectName("Subfolders");
        subfolders_->setChecked(start.subfolders);
        case_ = new QCheckBox("Match case", this);
        case_->setObjectName("MatchCase");
        word_ = new QCheckBox("Match whole word only", this);
        word_->setObjectName("WholeWord");
        auto* form = new QFormLayout;
        form->addRow("Find what:", what_);
        form->addRow("In files/file types:", types_);
        form->addRow("In folder:", folderRow);
        auto* buttons = new QDialogButtonBox(this);
        QPushButton* find = buttons->addButton("Find", QDialogButtonBox::AcceptRole);
        find->setObjectName("FindButton");
        find->setDefault(true);
        buttons->addButton(QDialogButtonBox::Cancel);
        connect(buttons, &QDialogButtonBox::accepted, this, [this] {
            if (!what_->currentText().isEmpty() && !folder_->text().isEmpty()) accept();
        });
        connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
        auto* layout = new QVBoxLayout(this);
        layout->addLayout(form);
        layout->addWidget(subfolders_);
        layout->addWidget(case_);
        layout->addWidget(word_);
        layout->addWidget(buttons);
    }

    GrepOptions Options() const {
        GrepOptions o;
        o.what = what_->currentText().toStdString();
        o.fileTypes = types_->currentText().toStdString();
        o.folder = folder_->text().toStdString();
        o.subfolders = subfolders_->isChecked();
        o.matchCase = case_->isChecked();
        o.wholeWord = word_->isChecked();
        return o;
    }

private:
    QComboBox* what_;
    QComboBox* types_;
    QLineEdit* folder_;
    QCheckBox* subfolders_;
    QCheckBox* case_;
    QCheckBox* word_;
};

} // namespace

} // namespace grepper

int GREPPER_IsSearching() { return grepper::W().searching ? 1 : 0; }

void GREPPER_CancelSearching() {
    grepper::W().cancel = true;
    grepper::W().searching = false;
}

void GREPPER_SetSearchString(const char* text) { grepper::W().preset = text ? text : ""; }

int GREPPER_SearchWith(uint32_t owner, const grepper::GrepOptions& options) {
    using namespace grepper;
    if (options.what.empty() || options.folder.empty()) return 0;
    EndPreviousSearch();
    Worker& w = W();
    w.cancel = false;
    w.done = false;
    w.searching = true;
    w.thread = std::thread([owner, options] {
        Worker& w = W();
        Send(owner, "Searching for '" + options.what + "'...");
        int found = SearchFiles(
            options,
            [&](const std::string& line) {
                if (w.cancel) return false;
                Send(owner, line);
                return true;
            },
            w.cancel);
        if (!w.cancel) Send(owner, std::to_string(found) + " occurrence(s) have been found.");
        w.searching = false;
        w.done = true;
    });
    return 1;
}

int GREPPER_Search(uint32_t owner, const char* settingsFile, const char* folder, const char* projectName) {
    using namespace grepper;
    (void)projectName;
    std::string settings = settingsFile ? settingsFile : "";
    FindHistory history;
    if (!settings.empty()) history.Load(settings);
    GrepOptions start;
    start.what = W().preset;
    start.folder = folder ? folder : "";
    FindInFilesDialog dialog(history, start, QApplication::activeWindow());
    if (dialog.exec() != QDialog::Accepted) return 0;
    GrepOptions o = dialog.Options();
    if (!settings.empty()) history.Add(o.what, settings);
    return GREPPER_SearchWith(owner, o);
}
