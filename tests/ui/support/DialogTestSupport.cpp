/*
 * Gathers texts in a fixed order: window title, labels, buttons, group boxes. findChildren
 * searches all levels and does not look at visibility, so hidden widgets count too.
 */
#include "DialogTestSupport.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>

namespace sonavell::test {

QStringList visibleTexts(QWidget* root)
{
    QStringList texts { root->windowTitle() };
    for (QLabel* label : root->findChildren<QLabel*>())
        texts.append(label->text());
    for (QAbstractButton* button : root->findChildren<QAbstractButton*>())
        texts.append(button->text());
    for (QGroupBox* group : root->findChildren<QGroupBox*>())
        texts.append(group->title());
    return texts;
}

} // namespace sonavell::test
