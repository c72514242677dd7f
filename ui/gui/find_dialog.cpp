/*
 * Builds the non-modal find dialog as a grid: the pattern edit, two option boxes, a direction
 * group and two buttons. The getters read the widgets directly, so the dialog keeps no copy of the
 * settings. A find click only emits findRequested, leaving a connected handler to read findText,
 * down, matchCase and wholeWord.
 */
#include "find_dialog.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "error_box.h"

namespace ui {

FindDialog::FindDialog(QWidget* owner) : QDialog(owner) {
    setWindowTitle(QStringLiteral("Найти"));
    // Non-modal so the owner stays usable; execute shows it rather than running exec.
    setModal(false);
    auto* label = new QLabel(QStringLiteral("&Образец:"), this);
    text_ = new QLineEdit(this);
    label->setBuddy(text_);
    case_ = new QCheckBox(QStringLiteral("С учетом &регистра"), this);
    word_ = new QCheckBox(QStringLiteral("Только слово &целиком"), this);
    direction_ = new QGroupBox(QStringLiteral("Направление"), this);
    up_ = new QRadioButton(QStringLiteral("&Вверх"), direction_);
    down_ = new QRadioButton(QStringLiteral("Вн&из"), direction_);
    // Down is the starting direction. Both radios share one group box, so checking one, as setDown
    // does, unchecks the other.
    down_->setChecked(true);
    auto* dirLayout = new QHBoxLayout(direction_);
    dirLayout->addWidget(up_);
    dirLayout->addWidget(down_);
    find_ = new QPushButton(QStringLiteral("&Найти далее"), this);
    // As the default button, it is pressed by Enter in the pattern edit.
    find_->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Отмена"), this);

    auto* grid = new QGridLayout(this);
    grid->addWidget(label, 0, 0);
    grid->addWidget(text_, 0, 1, 1, 2);
    grid->addWidget(find_, 0, 3);
    auto* opts = new QVBoxLayout;
    opts->addWidget(word_);
    opts->addWidget(case_);
    opts->addStretch();
    grid->addLayout(opts, 1, 0, 1, 2);
    grid->addWidget(direction_, 1, 2);
    grid->addWidget(cancel, 1, 3, Qt::AlignTop);

    // A handler connected directly runs inside emit, so its exception is caught here and shown in
    // the error box; the dialog stays open for the next request.
    connect(find_, &QPushButton::clicked, this,
            [this] { guarded([this] { emit findRequested(); }); });
    // close hides the dialog without destroying it here, so the pattern and options remain for the
    // next execute.
    connect(cancel, &QPushButton::clicked, this, &QDialog::close);
}

QString FindDialog::findText() const {
    return text_->text();
}
void FindDialog::setFindText(const QString& text) {
    text_->setText(text);
}
bool FindDialog::down() const {
    return down_->isChecked();
}
void FindDialog::setDown(bool on) {
    (on ? down_ : up_)->setChecked(true);
}
bool FindDialog::matchCase() const {
    return case_->isChecked();
}
bool FindDialog::wholeWord() const {
    return word_->isChecked();
}
void FindDialog::setDirectionShown(bool on) {
    direction_->setVisible(on);
}
void FindDialog::setMatchCaseShown(bool on) {
    case_->setVisible(on);
}
void FindDialog::setWholeWordShown(bool on) {
    word_->setVisible(on);
}

void FindDialog::execute() {
    show();
    raise();
    activateWindow();
    // Selecting the previous pattern lets new typing replace it at once.
    text_->setFocus();
    text_->selectAll();
}

}  // namespace ui
