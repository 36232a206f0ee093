/*
 * Puts every message through show, which records its text and then takes the first source of an
 * answer that applies: the queue, the answer-all switch or a real modal box. The queue, the switch
 * and the record are function-local statics, shared by all callers.
 */
#include "ui/MessageBox.h"

#include "ui/Texts.h"

#include <QGridLayout>
#include <QSpacerItem>

#include <deque>

namespace sonavell {
namespace {

std::deque<QMessageBox::StandardButton>& nextAnswers()
{
    static std::deque<QMessageBox::StandardButton> answers;
    return answers;
}

bool& answerAll()
{
    static bool value = false;
    return value;
}

QStringList& shown()
{
    static QStringList texts;
    return texts;
}

// A box as narrow as a short message would have its title cut by the window manager: the box
// is made as wide as the title and the title bar's buttons need.
void keepTitleWhole(QMessageBox& box)
{
    constexpr int kTitleBarButtons = 160;
    const int titleWidth = box.fontMetrics().horizontalAdvance(box.windowTitle()) + kTitleBarButtons;
    // A zero-height spacer on a new row across all columns widens the grid: a title of 200 pixels
    // makes it at least 360. With any other layout the box is left as it is.
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
        grid->addItem(new QSpacerItem(titleWidth, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(), 0, 1,
                      grid->columnCount());
}

} // namespace

QMessageBox::StandardButton MessageBox::show(QWidget* owner, QMessageBox::Icon icon, const QString& text,
                                             QMessageBox::StandardButtons buttons)
{
    shown().append(text);
    if (!nextAnswers().empty()) {
        const QMessageBox::StandardButton answer = nextAnswers().front();
        nextAnswers().pop_front();
        return answer;
    }
    // Boxes that offer Yes get it, so question returns true; the others have only OK.
    if (answerAll())
        return buttons.testFlag(QMessageBox::Yes) ? QMessageBox::Yes : QMessageBox::Ok;

    QMessageBox box(icon, texts::appTitle(), text, buttons, owner);
    box.setObjectName(QStringLiteral("messageBox"));
    keepTitleWhole(box);
    return QMessageBox::StandardButton(box.exec());
}

void MessageBox::error(QWidget* owner, const QString& text)
{
    show(owner, QMessageBox::Critical, text, QMessageBox::Ok);
}

void MessageBox::information(QWidget* owner, const QString& text)
{
    show(owner, QMessageBox::Information, text, QMessageBox::Ok);
}

bool MessageBox::question(QWidget* owner, const QString& text)
{
    return show(owner, QMessageBox::Question, text, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

// Answers are used in the order queued, one per box: after a queued Yes and No, the third box
// falls through to the switch or the screen.
void MessageBox::setNextAnswer(QMessageBox::StandardButton answer)
{
    nextAnswers().push_back(answer);
}

void MessageBox::setAnswerAllForTests(bool value)
{
    answerAll() = value;
}

const QStringList& MessageBox::shownTexts()
{
    return shown();
}

// Left-over answers go too, or they would answer boxes shown later; the answer-all switch keeps
// its value.
void MessageBox::clearShownTexts()
{
    shown().clear();
    nextAnswers().clear();
}

} // namespace sonavell
