// The converter inside a host with widgets (as the IDE loads it): the report dialog lists what
// could not be carried, is not shown for a complete conversion, and the converter's messages reach
// the host's dialogs.
#include <QApplication>
#include <QListWidget>
#include <QMessageBox>
#include <QTimer>

#include <gtest/gtest.h>

#include "records/cfgcodec.h"
#include "fuseport/reportdlg.h"
#include "platform/fs.h"
#include "platform/module.h"
#include "platform/msgbox.h"
#include "testing/env.h"
#include "testing/qtapp.h"
#include "testing/tempdir.h"

namespace {

// Builds the encoded bytes of one chip's .cfg. The options text follows the fixed OPTION_CODE
// entry and the program text comes last, because it opens a section of its own: an option placed
// after "[PROGRAM]" would no longer belong to the body.
std::string Chip(const std::string& name, const std::string& options, const std::string& program = "") {
    return chipdata::EncodeCfgBytes("[version] 1.0, 4\n[body]\n'" + name +
                                    "', 0, 10h\n'option', 10h, 1\nOPTION_CODE = 0\n" + options + program);
}

const std::string kWdt = "'WDT', 0, 1, non_io_item, 2, 'w'\n0, 'Disable'\n1, 'Enable'\n";

struct Seen {
    QString title;
    QStringList lines;
    bool selectable = true;
};

// Every modal window the converter opens, closed as OK would close it.
class ModalTaker {
public:
    // A modal exec() does not return to the test until its window closes, but its nested event
    // loop still runs timers. Polling every 5 ms from there lets the window be read and closed
    // while the converter's call is still on the stack.
    ModalTaker() {
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            QWidget* w = QApplication::activeModalWidget();
            auto* d = qobject_cast<QDialog*>(w);
            if (!d) return;
            // The flag starts false here, so a message box is recorded as not selectable; only a
            // report list can set it.
            Seen seen{w->windowTitle(), {}, false};
            // The report dialog is told from a message box by its child list's object name,
            // "report".
            if (auto* list = w->findChild<QListWidget*>("report")) {
                for (int i = 0; i < list->count(); ++i) seen.lines << list->item(i)->text();
                seen.selectable = list->selectionMode() != QAbstractItemView::NoSelection;
            } else if (auto* box = qobject_cast<QMessageBox*>(w)) {
                seen.lines << box->text();
            }
            taken.push_back(seen);
            d->accept();
        });
        timer_.start();
    }
    std::vector<Seen> taken;

private:
    QTimer timer_;
};

TEST(FuseportInAHostWithWidgets, ReportDialogAndMessages) {
    bltest::ScopedEnv interactive("QXMSGBOX", nullptr);
    bltest::TempDir dir;
    dir.Write("chips/QXA.cfg", Chip("QXA", kWdt, "[PROGRAM]\nCONVERT, QXB, QXC\n"));
    dir.Write("chips/QXB.cfg", Chip("QXB", kWdt));
    // QXC has an LVR option that QXA lacks, so converting to QXC is incomplete, while QXB has the
    // same single option as QXA and converts fully.
    dir.Write("chips/QXC.cfg", Chip("QXC", kWdt + "'LVR', 0, 4, non_io_item, 2, 'l'\n0, 'Off'\n4, 'On'\n"));
    bltest::ScopedEnv cfg("QXCFG", (dir / "chips").c_str());
    plat::LoadOptions opt;
    opt.ownDir = BL_BIN_DIR;
    plat::Module lib, editor;
    ASSERT_TRUE(lib.Load("fuseport.dll", opt)) << lib.error().text();
    ASSERT_TRUE(editor.Load("fusecfg.dll", opt)) << editor.error().text();
    auto convert = lib.Symbol<int (*)(const char*, const char*, const char*)>("Fuseport");
    auto save = editor.Symbol<void (*)(const char*, const char*, int)>("SaveOption");
    ASSERT_TRUE(convert && save);
    std::string path = dir / "a.opt";
    save("QXA", path.c_str(), 0);

    // The host's message dialog, as the IDE installs one.
    plat::SetGuiSink([](const plat::MessageRequest& r) {
        QMessageBox box(QMessageBox::Warning, QString::fromUtf8(r.caption.data(), static_cast<int>(r.caption.size())),
                        QString::fromUtf8(r.text.data(), static_cast<int>(r.text.size())), QMessageBox::Ok,
                        QApplication::activeWindow());
        box.exec();
        return plat::IDOK;
    });
    // Must exist before the first conversion, or the report dialog would wait for a click that
    // never comes.
    ModalTaker modals;
    EXPECT_EQ(convert(path.c_str(), "QXA", "QXC"), 0);
    ASSERT_EQ(modals.taken.size(), 1u);
    EXPECT_EQ(modals.taken[0].title, "Warning!");
    EXPECT_EQ(modals.taken[0].lines, (QStringList{"The following options cannot be translated from QXA to QXC",
                                                  "Review the mask option dialog and setup the options", "LVR"}));
    EXPECT_FALSE(modals.taken[0].selectable);

    // A complete conversion shows nothing; nor does a missing option file.
    std::remove(path.c_str());
    // A fresh QXA file keeps this step independent of what the conversion to QXC left at the path.
    save("QXA", path.c_str(), 0);
    EXPECT_EQ(convert(path.c_str(), "QXA", "QXB"), 1);
    EXPECT_EQ(convert((dir / "none.opt").c_str(), "QXA", "QXB"), -2);
    // Still the one window from the QXC conversion: neither call above opened another.
    EXPECT_EQ(modals.taken.size(), 1u);

    // The converter's own messages are the host's dialogs.
    dir.Write("chips/QXA.cfg", Chip("QXA", kWdt, "[PROGRAM]\nCONVERT, QXG\n"));
    // One call gives two messages: the option file no longer matches QXA, and no QXG.cfg was
    // written to the chip folder.
    EXPECT_EQ(convert(path.c_str(), "QXA", "QXG"), -2);  // the file is QXB's by now
    // One report dialog plus two messages makes three; the assertion also guards the indexing
    // below.
    ASSERT_EQ(modals.taken.size(), 3u);
    EXPECT_EQ(modals.taken[1].lines, QStringList{"Chip mismatch with OPT file!"});
    EXPECT_EQ(modals.taken[2].lines, QStringList{"Open .CFG error!"});
    plat::SetGuiSink({});
}

TEST(FuseportReportDialog, LinesOneByOneNoneSelectable) {
    fuseport::CReportDlg dlg("Warning!", {"a", "b"});
    // Shown without exec(), so the call returns at once and no ModalTaker is needed.
    dlg.show();
    EXPECT_EQ(dlg.windowTitle(), "Warning!");
    EXPECT_EQ(bltest::Texts(dlg.reportList()), (QStringList{"a", "b"}));
    EXPECT_EQ(dlg.reportList()->selectionMode(), QAbstractItemView::NoSelection);
}

} // namespace
