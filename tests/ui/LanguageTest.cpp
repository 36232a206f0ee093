// Qt's own texts speak the program's language: standard buttons, file dialogs and calendars
// are Chinese even where the user's locale is C.

#include "app/Language.h"
#include "ui/Texts.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

using namespace sonavell;

// Installs the program's translation on the application object and then reads texts back from Qt
// widgets and locale calls. The widgets are built inside the tests, after the installation, and
// are never shown, because their texts are already set on construction. The tests share no state
// but the application's language, so they can run in any order once it is in place.
class LanguageTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs this slot before all others, and a failure here skips the rest, so no test
    // reads the texts of an untranslated application.
    void initTestCase() { QVERIFY(installProgramLanguage(*qApp)); }

    void standardButtonsAreChinese()
    {
        QMessageBox box;
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Ok | QMessageBox::Cancel);
        QCOMPARE(box.button(QMessageBox::Yes)->text(), QStringLiteral("是(&Y)"));
        QCOMPARE(box.button(QMessageBox::No)->text(), QStringLiteral("否(&N)"));
        QCOMPARE(box.button(QMessageBox::Ok)->text(), QStringLiteral("确定"));
        QCOMPARE(box.button(QMessageBox::Cancel)->text(), QStringLiteral("取消"));
    }

    void fileDialogsAreChinese()
    {
        QFileDialog dialog(nullptr, QString(), QDir::tempPath());
        // A native dialog would be drawn by the platform and have no QLabel or QPushButton
        // children to search.
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setFileMode(QFileDialog::ExistingFile);
        QStringList texts;
        for (const QLabel* label : dialog.findChildren<QLabel*>())
            texts << label->text();
        for (const QPushButton* button : dialog.findChildren<QPushButton*>())
            texts << button->text();
        // The joined list is printed on failure, which shows the wording Qt really used.
        QVERIFY2(texts.contains(QStringLiteral("查找范围：")), qPrintable(texts.join(u'|')));
        QVERIFY2(texts.contains(QStringLiteral("打开(&O)")), qPrintable(texts.join(u'|')));
        QVERIFY2(!texts.contains(QStringLiteral("Look in:")), qPrintable(texts.join(u'|')));
    }

    // What Qt's own Chinese leaves in English: the type of a folder in the dialog's list, and
    // the dialog's filter, which is the program's.
    void folderTypeAndMp3FilterAreChinese()
    {
        QCOMPARE(QFileIconProvider().type(QFileInfo(QDir::tempPath())), QStringLiteral("文件夹"));
        QCOMPARE(texts::mp3FileFilter(), QStringLiteral("MP3 文件 (*.mp3)"));
    }

    void calendarsNameMonthsAndWeekdaysInChinese()
    {
        // A default-constructed QLocale is the program's default one. Months and days count from
        // 1, and day 1 is Monday.
        QCOMPARE(QLocale().monthName(3), QStringLiteral("三月"));
        QCOMPARE(QLocale().dayName(1, QLocale::ShortFormat), QStringLiteral("周一"));
        QDateEdit edit(QDate(2026, 3, 2));
        // Without the popup calendarWidget() returns null and the checks below would have nothing
        // to look at.
        edit.setCalendarPopup(true);
        QCOMPARE(edit.locale().language(), QLocale::Chinese);
        QVERIFY(edit.calendarWidget());
        QCOMPARE(edit.calendarWidget()->locale().language(), QLocale::Chinese);
    }
};

QTEST_MAIN(LanguageTest)
#include "LanguageTest.moc"
