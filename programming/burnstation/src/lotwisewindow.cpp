#include "burnstation/lotwisewindow.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include "burnstation/app.h"

namespace burnstation {

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

LotwiseWindow::LotwiseWindow(CLotwiseDlg& model, QWidget* parent) : QDialog(parent), model_(model) {
    setObjectName("CLotwiseDlg");
    auto tr = [this](const char* text) { return Q(model_.app.TranslateText(text)); };
    setWindowTitle(tr("Smart Programming Setting"));
    auto* layout = new QVBoxLayout(this);
    auto* icRow = new QHBoxLayout;
    icRow->addWidget(new QLabel(tr("IC"), this));
    ic_ = new QLineEdit(Q(model_.icName), this);
    ic_->setObjectName("ctl1006");
    ic_->setReadOnly(true);
    icRow->addWidget(ic_);
    layout->addLayout(icRow);

    auto* lists = new QGridLayout;
    lists->addWidget(new QLabel(tr("Available Operations"), this), 0, 0);
    lists->addWidget(new QLabel(tr("Selected Operations"), this), 0, 2);
    available_ = new QListWidget(this);
    available_->setObjectName("ctl1027");
    chosen_ = new QListWidget(this);
    chosen_->setObjectName("ctl1031");
    lists->addWidget(available_, 1, 0);
    lists->addWidget(chosen_, 1, 2);
    auto* buttons = new QVBoxLayout;
    auto* add = new QPushButton("---->", this);
    add->setObjectName("ctl1028");
    auto* remove = new QPushButton("<-----", this);
    remove->setObjectName("ctl1029");
    buttons->addStretch();
    buttons->addWidget(add);
    buttons->addWidget(remove);
    buttons->addStretch();
    lists->addLayout(buttons, 1, 1);
    layout->addLayout(lists);

    auto* counterRow = new QHBoxLayout;
    counterBox_ = new QCheckBox(tr("ProgrammingCounterSetting"), this);
    counterBox_->setObjectName("ctl1517");
    counter_ = new QLineEdit(this);
    counter_->setObjectName("ctl1518");
    // Digits only, at most six.
    counter_->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]{0,6}"), counter_));
    counterRow->addWidget(counterBox_);
    counterRow->addWidget(counter_);
    layout->addLayout(counterRow);

    auto* box = new QDialogButtonBox(this);
    auto* ok = box->addButton(tr("OK"), QDialogButtonBox::AcceptRole);
    ok->setObjectName("ctl1");
    auto* cancel = box->addButton(tr("Cancel"), QDialogButtonBox::RejectRole);
    cancel->setObjectName("ctl2");
    layout->addWidget(box);

    connect(add, &QPushButton::clicked, this, &LotwiseWindow::Add);
    connect(remove, &QPushButton::clicked, this, &LotwiseWindow::Remove);
    connect(available_, &QListWidget::itemDoubleClicked, this, [this] { Add(); });
    connect(chosen_, &QListWidget::itemDoubleClicked, this, [this] { Remove(); });
    connect(available_, &QListWidget::currentTextChanged, this, [this](const QString& t) { Select(t); });
    connect(chosen_, &QListWidget::currentTextChanged, this, [this](const QString& t) { Select(t); });
    connect(box, &QDialogButtonBox::accepted, this, &LotwiseWindow::accept);
    connect(box, &QDialogButtonBox::rejected, this, &LotwiseWindow::reject);
}

bool LotwiseWindow::Start() {
    if (model_.OnInitDialog() == 3) return false;
    model_.hasWindow = true;
    Sync();
    return true;
}

int LotwiseWindow::Run() {
    if (!Start()) return model_.result;
    model_.result = exec() == QDialog::Accepted ? 1 : 2;
    model_.hasWindow = false;
    return model_.result;
}

void LotwiseWindow::Sync() {
    // A list is filled again only when its operations changed: a click in it must find the items
    // it pressed.
    auto fill = [](QListWidget* list, const std::vector<std::string>& names) {
        bool same = list->count() == int(names.size());
        for (int i = 0; same && i < list->count(); ++i) same = list->item(i)->text() == Q(names[size_t(i)]);
        if (same) return;
        const QString current = list->currentItem() ? list->currentItem()->text() : QString();
        const QSignalBlocker quiet(list);
        list->clear();
        for (const std::string& n : names) list->addItem(Q(n));
        const auto found = list->findItems(current, Qt::MatchExactly);
        if (!found.isEmpty()) list->setCurrentItem(found.front());
    };
    fill(available_, model_.available());
    fill(chosen_, model_.chosen());
    const bool counter = model_.selected == model_.OperationName(kCounter);
    counterBox_->setChecked(counter);
    counterBox_->setEnabled(counter);
    counter_->setEnabled(counter);
    counter_->setText(QString::number(model_.programmingCounter));
}

void LotwiseWindow::KeepCounter() {
    if (counterBox_->isChecked() && model_.selected == model_.OperationName(kCounter))
        model_.programmingCounter = counter_->text().toUInt();
}

void LotwiseWindow::Select(const QString& name) {
    if (name.isEmpty()) return;
    KeepCounter();
    model_.selected = name.toStdString();
    Sync();
}

void LotwiseWindow::Add() {
    if (!available_->currentItem()) return;
    KeepCounter();
    if (model_.AddOperation(available_->currentItem()->text().toStdString())) Sync();
}

void LotwiseWindow::Remove() {
    if (!chosen_->currentItem()) return;
    KeepCounter();
    const std::string name = chosen_->currentItem()->text().toStdString();
    if (model_.RemoveOperation(name)) {
        if (model_.selected == name) model_.selected.clear();
        Sync();
    }
}

void LotwiseWindow::accept() {
    model_.OnOk(counterBox_->isChecked(), counter_->text().toStdString());
    QDialog::accept();
}

void LotwiseWindow::reject() {
    model_.result = 2;
    QDialog::reject();
}

}  // namespace burnstation
