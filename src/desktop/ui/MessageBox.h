#pragma once
// Message boxes with the application title as caption. Tests queue the next answers, so
// that no test ever blocks on a modal box; every shown text is recorded for them.

#include <QMessageBox>
#include <QString>
#include <QStringList>

class QWidget;

namespace sonavell {

class MessageBox {
public:
    static void error(QWidget* owner, const QString& text);
    static void information(QWidget* owner, const QString& text);
    // True when the user answered Yes.
    static bool question(QWidget* owner, const QString& text);

    // Test hooks: the next box is answered with this button instead of being shown.
    static void setNextAnswer(QMessageBox::StandardButton answer);
    // While set, every box is answered at once (Yes for questions, OK otherwise).
    static void setAnswerAllForTests(bool answerAll);
    static const QStringList& shownTexts();
    static void clearShownTexts();

private:
    static QMessageBox::StandardButton show(QWidget* owner, QMessageBox::Icon icon, const QString& text,
                                            QMessageBox::StandardButtons buttons);
};

} // namespace sonavell
