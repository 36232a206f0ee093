// The window's red button and its shortcut: the emergency broadcast of sonavell.conf's
// content (or a file the user picks), what the window says while it is on, and its end.

#include "AppFixture.h"

#include "app/EmergencyButton.h"
#include "app/MainWindow.h"
#include "app/TitleStrip.h"
#include "text/Text.h"
#include "ui/MessageBox.h"
#include "ui/Texts.h"

#include "TempHome.h"

#include <QtTest>

using namespace sonavell;
using sonavell::uitest::AppFixture;

class EmergencyButtonTest : public QObject {
    Q_OBJECT
private slots:
    void shortcutStartsTheConfiguredBroadcastAndTheButtonEndsIt();
    void aPickedFileThatIsNotThereIsAClearErrorAndNothingStarts();
};

void EmergencyButtonTest::shortcutStartsTheConfiguredBroadcastAndTheButtonEndsIt()
{
    AppFixture f;
    const std::filesystem::path alarm = f.home.root() / "alarm.mp3";
    test::writeFile(alarm, "");
    test::writeFile(f.settingsFolder() / "sonavell.conf", "[emergency]\ncontent=" + alarm.string() + "\n");
    QVERIFY(f.start());
    f.context().playQueue.enqueue(f.request(u"早操"));
    f.tickPlayback();
    MainWindow* window = f.app().mainWindow();
    window->show();
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
    EmergencyButton* button = window->emergencyButton();
    QCOMPARE(button->text(), texts::emergencyStart());
    QVERIFY(button->isVisible());

    // Wherever the focus is in the window.
    QVERIFY(QApplication::focusWidget());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F12);
    QTRY_VERIFY(f.context().playQueue.emergencyOn()); // the button's shortcut clicks it a moment later
    f.audio.deliverReports();
    QCOMPARE(button->text(), texts::emergencyEnd());
    QCOMPARE(window->playingTitleStrip()->mark(), texts::emergencyOnMark());
    QVERIFY(window->windowTitle().endsWith(texts::emergencyOnMark()));
    QCOMPARE(f.audio.liveGraph("alarm.mp3")->volume(), kFullVolume);
    QCOMPARE(f.audio.liveGraph(toUtf8(f.context().playQueue.at(0).contentPath))->duck(), kSilentVolume);

    QTest::mouseClick(button, Qt::LeftButton);
    QVERIFY(!f.context().playQueue.emergencyOn());
    QCOMPARE(button->text(), texts::emergencyStart());
    QVERIFY(window->playingTitleStrip()->mark().isEmpty());
    QVERIFY(!window->windowTitle().contains(texts::emergencyOnMark()));
    const QStringList lines = f.logLines();
    QCOMPARE(lines.size(), 2);
    QVERIFY(lines[0].contains(QStringLiteral("紧急广播开始        名称：紧急广播 ◆ 紧急广播开始 ◆ %1 ◆ 窗口")
                                  .arg(QString::fromStdString(alarm.string()))));
    QVERIFY(lines[1].contains(QStringLiteral("紧急广播结束        名称：紧急广播 ◆ 紧急广播结束 ◆ %1 ◆ 窗口")
                                  .arg(QString::fromStdString(alarm.string()))));
}

void EmergencyButtonTest::aPickedFileThatIsNotThereIsAClearErrorAndNothingStarts()
{
    AppFixture f;
    QVERIFY(f.start());
    EmergencyButton* button = f.app().mainWindow()->emergencyButton();
    button->setFileChooser([] { return QString(); });
    button->toggle();
    QVERIFY(!f.context().playQueue.emergencyOn());
    QVERIFY2(MessageBox::shownTexts().isEmpty(), "a cancelled choice is no error");

    const QString missing = QString::fromStdString((f.home.root() / "none.mp3").string());
    button->setFileChooser([&] { return missing; });
    MessageBox::setAnswerAllForTests(true);
    button->toggle();
    MessageBox::setAnswerAllForTests(false);
    QVERIFY(!f.context().playQueue.emergencyOn());
    QCOMPARE(MessageBox::shownTexts(), QStringList {texts::emergencyFailed().arg(QStringLiteral("找不到播放内容：") + missing)});
    QVERIFY(f.logLines().isEmpty());
}

QTEST_MAIN(EmergencyButtonTest)
#include "EmergencyButtonTest.moc"
