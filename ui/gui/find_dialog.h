// The non-modal find dialog: the text to find, the direction (up or down) and, when shown,
// match case and whole word. Every press of "Найти далее" (or Enter) is a find request;
// the dialog stays open for the next one.
#pragma once

#include <QDialog>

class QCheckBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace ui {

class FindDialog : public QDialog {
    Q_OBJECT
  public:
    explicit FindDialog(QWidget* owner = nullptr);

    QString findText() const;
    void setFindText(const QString& text);
    bool down() const;
    void setDown(bool on);
    bool matchCase() const;
    bool wholeWord() const;

    void setDirectionShown(bool on);
    void setMatchCaseShown(bool on);
    void setWholeWordShown(bool on);

    // Shows the dialog beside the owner (not modal) and gives the text the focus.
    void execute();

    QPushButton* findButton() const { return find_; }

  signals:
    void findRequested();

  private:
    QLineEdit* text_;
    QGroupBox* direction_;
    QRadioButton* up_;
    QRadioButton* down_;
    QCheckBox* case_;
    QCheckBox* word_;
    QPushButton* find_;
};

}  // namespace ui
