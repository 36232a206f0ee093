// Where the user's language is English the program speaks English: its table of texts, its
// dialog templates, the core's messages and Qt's own buttons. Its files keep their Chinese.
// The language comes from the environment as gettext reads it.

#include "AppFixture.h"
#include "DialogTestSupport.h"
#include "DialogTour.h"
#include "app/Language.h"
#include "app/MainWindow.h"
#include "app/TabPane.h"
#include "editing/PlanEditor.h"
#include "playback/AudioGraph.h"
#include "playback/PlayLog.h"
#include "playback/PlayOutcome.h"
#include "ui/LogPane.h"
#include "ui/CoreTexts.h"
#include "ui/PlanListPage.h"
#include "ui/PlanRowTexts.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QFile>
#include <QHeaderView>
#include <QMenuBar>
#include <QMessageBox>
#include <QProcess>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabBar>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

using namespace sonavell;
using sonavell::uitest::AppFixture;

namespace {

bool hasChinese(const QString& text)
{
    static const QRegularExpression chinese(QStringLiteral("[\\x{3000}-\\x{9fff}\\x{ff00}-\\x{ffef}]"));
    return text.contains(chinese);
}

// The texts that `root` shows: its title, labels, buttons, group boxes, tab and column
// titles, menus with their items, and tooltips.
QStringList shownTexts(QWidget* root)
{
    QStringList texts = test::visibleTexts(root);
    for (QTabBar* bar : root->findChildren<QTabBar*>()) {
        for (int i = 0; i < bar->count(); ++i)
            texts << bar->tabText(i);
    }
    for (QHeaderView* header : root->findChildren<QHeaderView*>()) {
        if (header->orientation() != Qt::Horizontal || !header->model())
            continue;
        for (int c = 0; c < header->model()->columnCount(); ++c)
            texts << header->model()->headerData(c, Qt::Horizontal).toString();
    }
    for (QMenu* menu : root->findChildren<QMenu*>()) {
        texts << menu->title();
        for (const QAction* action : menu->actions())
            texts << action->text() << action->toolTip();
    }
    for (QWidget* widget : root->findChildren<QWidget*>())
        texts << widget->toolTip();
    return texts;
}

QStringList chineseTexts(QWidget* root)
{
    QStringList found;
    for (const QString& text : shownTexts(root)) {
        if (hasChinese(text))
            found << text;
    }
    return found;
}

QProcessEnvironment environmentOf(const QStringList& assignments)
{
    QProcessEnvironment environment;
    for (const QString& assignment : assignments)
        environment.insert(assignment.section(u'=', 0, 0), assignment.section(u'=', 1));
    return environment;
}

// The messages of a translation source: source text and translation, by context.
struct Message {
    QString context;
    QString source;
    QString translation;
    bool finished = false;
};

// The text of the element at `xml`, with the characters that .ts files write as
// <byte value="xd"/>.
QString elementText(QXmlStreamReader& xml)
{
    QString text;
    for (int depth = 1; depth > 0 && !xml.atEnd();) {
        xml.readNext();
        if (xml.isCharacters())
            text += xml.text();
        else if (xml.isStartElement() && xml.name() == QStringLiteral("byte"))
            text += QChar(xml.attributes().value(QStringLiteral("value")).mid(1).toUShort(nullptr, 16));
        depth += xml.isStartElement() ? 1 : xml.isEndElement() ? -1 : 0;
    }
    return text;
}

QList<Message> messagesOf(const QString& tsFile)
{
    QFile file(tsFile);
    QList<Message> messages;
    if (!file.open(QIODevice::ReadOnly))
        return messages;
    QXmlStreamReader xml(&file);
    QString context;
    while (xml.readNextStartElement() || !xml.atEnd()) {
        if (!xml.isStartElement())
            continue;
        if (xml.name() == u"name") {
            context = elementText(xml);
        } else if (xml.name() == u"message") {
            messages.append(Message { context, {}, {}, false });
        } else if (xml.name() == u"source" && !messages.isEmpty()) {
            messages.last().source = elementText(xml);
        } else if (xml.name() == u"translation" && !messages.isEmpty()) {
            messages.last().finished = !xml.attributes().hasAttribute(QStringLiteral("type"));
            messages.last().translation = elementText(xml);
        }
    }
    return messages;
}

QStringList placeholders(const QString& text)
{
    static const QRegularExpression placeholder(QStringLiteral("%[1-9]"));
    QStringList found;
    for (auto match = placeholder.globalMatch(text); match.hasNext();)
        found << match.next().captured();
    found.sort();
    return found;
}

const QString kTranslationSource = QStringLiteral(SONAVELL_SOURCE_DIR "/resources/translations/sonavell_en.ts");

} // namespace

class EnglishTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        qputenv("LANG", "en_US.UTF-8");
        QVERIFY(installProgramLanguage(*qApp));
    }

    void languageFromTheEnvironment_data()
    {
        QTest::addColumn<QStringList>("environment");
        QTest::addColumn<bool>("english");
        QTest::newRow("nothing set") << QStringList {} << false;
        QTest::newRow("C") << QStringList { "LANG=C.UTF-8" } << false;
        QTest::newRow("POSIX over English") << QStringList { "LC_ALL=POSIX", "LANG=en_US.UTF-8" } << false;
        QTest::newRow("English") << QStringList { "LANG=en_GB.UTF-8" } << true;
        QTest::newRow("bare en") << QStringList { "LANG=en" } << true;
        QTest::newRow("Chinese") << QStringList { "LANG=zh_CN.UTF-8" } << false;
        QTest::newRow("another language") << QStringList { "LANG=de_DE.UTF-8" } << false;
        QTest::newRow("messages over LANG") << QStringList { "LC_MESSAGES=en_US.UTF-8", "LANG=zh_CN.UTF-8" } << true;
        QTest::newRow("LC_ALL over messages") << QStringList { "LC_ALL=zh_CN.UTF-8", "LC_MESSAGES=en_US" } << false;
        QTest::newRow("LANGUAGE first") << QStringList { "LANGUAGE=en_US:zh_CN", "LANG=zh_CN.UTF-8" } << true;
        QTest::newRow("first spoken preference") << QStringList { "LANGUAGE=fr:zh", "LANG=en_US.UTF-8" } << false;
        QTest::newRow("no spoken preference") << QStringList { "LANGUAGE=fr:de", "LANG=en_US.UTF-8" } << false;
        QTest::newRow("LANGUAGE ignored under C") << QStringList { "LANGUAGE=en", "LC_ALL=C" } << false;
    }

    void languageFromTheEnvironment()
    {
        QFETCH(QStringList, environment);
        QFETCH(bool, english);
        const ProgramLanguage expected = english ? ProgramLanguage::english : ProgramLanguage::chinese;
        QCOMPARE(languageOf(environmentOf(environment)), expected);
    }

    // A text added to the code or a template without its English fails here: lupdate finds
    // the texts of the sources, and each needs a finished translation with the same
    // placeholders and no Chinese left in it.
    void everyTextHasItsEnglish()
    {
        QTemporaryDir dir;
        const QString fresh = dir.filePath(QStringLiteral("fresh_en.ts"));
        QProcess lupdate;
        lupdate.start(QStringLiteral(SONAVELL_LUPDATE),
                      { QStringLiteral("-tr-function-alias"), QStringLiteral("tr+=t"), QStringLiteral("-silent"),
                        QStringLiteral("-locations"), QStringLiteral("none"),
                        QStringLiteral(SONAVELL_SOURCE_DIR "/src/desktop"), QStringLiteral(SONAVELL_SOURCE_DIR "/resources/ui"),
                        QStringLiteral("-ts"), fresh });
        QVERIFY(lupdate.waitForFinished(60000));
        QCOMPARE(lupdate.exitCode(), 0);

        QSet<QString> translated;
        const QList<Message> committed = messagesOf(kTranslationSource);
        QVERIFY(!committed.isEmpty());
        for (const Message& m : committed) {
            const QString where = m.context + QStringLiteral(": ") + m.source;
            QVERIFY2(m.finished && !m.translation.isEmpty(), qPrintable(QStringLiteral("no English for ") + where));
            QVERIFY2(!hasChinese(m.translation), qPrintable(QStringLiteral("Chinese left in the English of ") + where));
            QVERIFY2(placeholders(m.translation) == placeholders(m.source), qPrintable(QStringLiteral("placeholders differ: ") + where));
            translated.insert(m.context + u'\n' + m.source);
        }
        const QList<Message> found = messagesOf(fresh);
        QVERIFY(found.size() > 200);
        for (const Message& m : found) {
            QVERIFY2(translated.contains(m.context + u'\n' + m.source),
                     qPrintable(QStringLiteral("not in resources/translations/sonavell_en.ts: ") + m.context + QStringLiteral(": ") + m.source
                                + QStringLiteral("\n(cmake --build build --target update_translations, then translate it)")));
        }
    }

    void mainWindowSpeaksEnglish()
    {
        AppFixture f;
        QVERIFY(f.start());
        MainWindow* window = f.app().mainWindow();
        const QStringList left = chineseTexts(window);
        QVERIFY2(left.isEmpty(), qPrintable(left.join(u'|')));

        const QList<QAction*> menus = window->menuBar()->actions();
        QCOMPARE(menus.size(), 2);
        QCOMPARE(menus[0]->text(), QStringLiteral("&Operations"));
        QCOMPARE(menus[1]->text(), QStringLiteral("&Help"));
        QCOMPARE(window->tabPane()->tabControl()->tabText(1), QStringLiteral(" Daily "));
    }

    void everyDialogSpeaksEnglish()
    {
        AppFixture f;
        QVERIFY(f.start());
        QStringList left;
        const QStringList seen = test::tourDialogs(f.context(), f.app().mainWindow(), [&](QDialog* dialog) {
            for (const QString& text : chineseTexts(dialog))
                left << dialog->objectName() + QStringLiteral(": ") + text;
        });
        QCOMPARE(seen, test::allDialogNames());
        QVERIFY2(left.isEmpty(), qPrintable(left.join(u'|')));
    }

    void qtsOwnTextsAreEnglish()
    {
        QMessageBox box;
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::Cancel);
        QCOMPARE(box.button(QMessageBox::Yes)->text(), QStringLiteral("&Yes"));
        QCOMPARE(box.button(QMessageBox::Cancel)->text(), QStringLiteral("Cancel"));
        QCOMPARE(QLocale().monthName(3), QStringLiteral("March"));
    }

    void rowTextsInEnglish()
    {
        EverydayPlan daily;
        daily.hour = 8;
        daily.minute = 5;
        QCOMPARE(whenText(daily), QStringLiteral("Every day at 8:05"));
        EveryweekPlan weekly;
        weekly.hour = 17;
        weekly.minute = 30;
        weekly.weekdays[1] = weekly.weekdays[0] = 1;
        QCOMPARE(whenText(weekly), QStringLiteral("17:30 (days 1,7)"));
        PlanContent content;
        content.limitByCount = 1;
        content.limitValue = 3;
        QCOMPARE(limitText(content), QStringLiteral("3 times"));
        content.limitValue = 1;
        QCOMPARE(limitText(content), QStringLiteral("1 time"));
    }

    // What the core says is shown in English, with its paths, numbers and details kept
    // (a %1 in a path included); a text the table does not know is shown as it is.
    void coreMessagesInEnglish_data()
    {
        QTest::addColumn<QString>("core");
        QTest::addColumn<QString>("shown");
        const auto q = [](std::u16string_view text) { return QString::fromStdU16String(std::u16string(text)); };
        QTest::newRow("refusal") << q(kNoWeekdayMessage) << "No day of the week is checked";
        QTest::newRow("dates") << q(kEndBeforeStartMessage) << "The last day must not lie before the first day";
        QTest::newRow("write failure") << QString::fromUtf16(u"写文件失败：\n/home/a%1b/once.dat\n\nPermission denied")
                                       << "Could not write the file:\n/home/a%1b/once.dat\n\nPermission denied";
        QTest::newRow("progress by count") << QString::fromUtf16(u"正在播放第 2/3 次") << "Playing time 2 of 3";
        QTest::newRow("progress by time") << QString::fromUtf16(u"已播放 75/600 秒") << "Played 75 of 600 s";
        QTest::newRow("audio error with detail")
            << q(audioFailure(AudioError::notDecodable, u"mpegaudioparse").text)
            << "The file is not MP3 audio that can be decoded. (mpegaudioparse)";
        QTest::newRow("unknown") << QString::fromUtf16(u"别的消息") << QString::fromUtf16(u"别的消息");
    }

    void coreMessagesInEnglish()
    {
        QFETCH(QString, core);
        QFETCH(QString, shown);
        QCOMPARE(shownText(core.toStdU16String()), shown);
    }

    // The run sheet's window shows its kinds, limits and states in English, whole cells only.
    void runSheetCellsInEnglish_data()
    {
        QTest::addColumn<QString>("cell");
        QTest::addColumn<QString>("shown");
        QTest::newRow("kind") << QString::fromUtf16(u"每周") << "Weekly";
        QTest::newRow("limit") << QString::fromUtf16(u"600 秒") << "600 s";
        QTest::newRow("state") << QString::fromUtf16(u"将播放") << "Will play";
        QTest::newRow("holiday") << QString::fromUtf16(u"节假日：清明节") << QString::fromUtf16(u"Holiday: 清明节");
        QTest::newRow("past outcome") << QString::fromUtf16(u"用户终止播放") << "Stopped by the user";
        QTest::newRow("not whole") << QString::fromUtf16(u"每周一次") << QString::fromUtf16(u"每周一次");
    }

    void runSheetCellsInEnglish()
    {
        QFETCH(QString, cell);
        QFETCH(QString, shown);
        QCOMPARE(shownRunSheetCell(cell), shown);
    }

    // The log pane shows an entry in English, its detail (a limit, an error) included;
    // the plan's name and path stay as they are.
    void logEntriesInEnglish_data()
    {
        QTest::addColumn<int>("outcome");
        QTest::addColumn<QString>("detail");
        QTest::addColumn<QString>("category");
        QTest::addColumn<QString>("message");
        const QString head = QString::fromUtf16(u"Plan: 早操 ◆ ");
        QTest::newRow("completed") << int(PlayOutcome::completed) << QString::fromUtf16(u"3 次") << "Completed"
                                   << head + "Completed ◆ /音乐/a.mp3 ◆ 3 times";
        QTest::newRow("failed") << int(PlayOutcome::playFailed)
                                << QString::fromStdU16String(audioErrorText(AudioError::fileNotFound)) << "Could not play"
                                << head + "Could not play ◆ /音乐/a.mp3 ◆ The file was not found or cannot be read.";
        QTest::newRow("not found") << int(PlayOutcome::contentNotFound) << QString() << "Content not found"
                                   << head + "Content not found: /音乐/a.mp3";
        QTest::newRow("shut down") << int(PlayOutcome::shutdownStopped) << QString() << "Stopped at shut-down"
                                   << head + "Stopped at shut-down ◆ /音乐/a.mp3";
    }

    void logEntriesInEnglish()
    {
        QFETCH(int, outcome);
        QFETCH(QString, detail);
        QFETCH(QString, category);
        QFETCH(QString, message);
        const auto logged = PlayOutcome(outcome);
        QCOMPARE(shownLogCategory(categoryText(logged)), category);
        QCOMPARE(shownLogMessage(PlayLog::messageText(logged, u"早操", u"/音乐/a.mp3", detail.toStdU16String())), message);
    }

    // The English window shows a stopped plan in English and writes the same Chinese into
    // the play log as the Chinese one.
    void storedFilesKeepTheirChinese()
    {
        AppFixture f;
        QVERIFY(f.start());
        f.context().playQueue.enqueue(f.request(u"早操"));
        f.context().playQueue.stopAt(0);
        const QStringList lines = f.logLines();
        QVERIFY(!lines.isEmpty());
        QVERIFY2(lines.last().contains(QString::fromUtf16(u"名称：早操 ◆ 用户终止播放 ◆ ")), qPrintable(lines.last()));
        QTableWidget* shown = f.app().mainWindow()->logPane()->list();
        QVERIFY(shown->rowCount() > 0);
        QCOMPARE(shown->item(shown->rowCount() - 1, 1)->text(), QStringLiteral("Stopped by the user"));
        QVERIFY(shown->item(shown->rowCount() - 1, 2)->text().startsWith(QString::fromUtf16(u"Plan: 早操 ◆ Stopped by the user ◆ ")));
    }
};

QTEST_MAIN(EnglishTest)
#include "EnglishTest.moc"
