// Where the user's language is English the program speaks English: its table of texts, its
// dialog templates, the core's messages and Qt's own buttons. Its files keep their Chinese.
// The language comes from the environment as gettext reads it.

#include "AppFixture.h"
#include "BuildModules.h"
#include "DialogTestSupport.h"
#include "DialogTour.h"
#include "FakeClock.h"
#include "PlanBuilders.h"
#include "TempHome.h"
#include "app/Language.h"
#include "app/MainWindow.h"
#include "app/TabPane.h"
#include "app/TitleStrip.h"
#include "editing/PlanEditor.h"
#include "playback/AudioGraph.h"
#include "playback/NoticeLog.h"
#include "playback/PlayLog.h"
#include "playback/PlayOutcome.h"
#include "plans/PlanStore.h"
#include "system/BellWatch.h"
#include "ui/LogPane.h"
#include "ui/MessageBox.h"
#include "ui/CoreTexts.h"
#include "ui/FileDialog.h"
#include "ui/PlanListPage.h"
#include "ui/PlanRowTexts.h"
#include "ui/RunSheetDialog.h"
#include "ui/Texts.h"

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
#include <QSpinBox>
#include <QTabBar>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

using namespace sonavell;
using sonavell::uitest::AppFixture;

namespace {

// Covers CJK punctuation, kana, ideographs and full-width forms, so a lone full-width colon
// (U+FF1A) already counts as Chinese. The signs ◆ (U+25C6), ▲ (U+25B2) and · (U+00B7) lie outside
// both ranges and may stand in English texts.
bool hasChinese(const QString& text)
{
    static const QRegularExpression chinese(QStringLiteral("[\\x{3000}-\\x{9fff}\\x{ff00}-\\x{ffef}]"));
    return text.contains(chinese);
}

// The texts that `root` shows: its title, labels, buttons, group boxes, tab and column
// titles, menus with their items, and tooltips.
QStringList shownTexts(QWidget* root)
{
    // The texts already gathered by visibleTexts() are the base; the loops below add those held by
    // tab bars, header models, actions and tooltips.
    QStringList texts = test::visibleTexts(root);
    for (QTabBar* bar : root->findChildren<QTabBar*>()) {
        for (int i = 0; i < bar->count(); ++i)
            texts << bar->tabText(i);
    }
    for (QHeaderView* header : root->findChildren<QHeaderView*>()) {
        // Column titles come from the model, so a header without one has nothing to ask, and
        // vertical headers carry row labels rather than titles.
        if (header->orientation() != Qt::Horizontal || !header->model())
            continue;
        for (int c = 0; c < header->model()->columnCount(); ++c)
            texts << header->model()->headerData(c, Qt::Horizontal).toString();
    }
    // findChildren() searches all levels, so submenus are visited as menus of their own.
    for (QMenu* menu : root->findChildren<QMenu*>()) {
        texts << menu->title();
        for (const QAction* action : menu->actions())
            texts << action->text() << action->toolTip();
    }
    // Widgets without a tooltip add empty strings, which hasChinese() does not match.
    for (QWidget* widget : root->findChildren<QWidget*>())
        texts << widget->toolTip();
    return texts;
}

// Returns the offending texts rather than a yes or no, so that a failing test can print what was
// left untranslated.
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
    // A default-constructed QProcessEnvironment is empty, so nothing of the machine's own settings
    // leaks into the language cases.
    QProcessEnvironment environment;
    // Splits at the first equals sign: "LANG=en" gives the name LANG and the value en, and a value
    // that holds further equals signs stays whole.
    for (const QString& assignment : assignments)
        environment.insert(assignment.section(u'=', 0, 0), assignment.section(u'=', 1));
    return environment;
}

// The messages of a translation source: source text and translation, by context.
struct Message {
    // Context and source together identify a text; the same source may occur in several contexts
    // with different translations.
    QString context;
    QString source;
    QString translation;
    // True when the translation element has no type attribute. Translation files use that
    // attribute to mark entries as unfinished, vanished or obsolete.
    bool finished = false;
};

// The text of the element at `xml`, with the characters that .ts files write as
// <byte value="xd"/>.
QString elementText(QXmlStreamReader& xml)
{
    QString text;
    // The reader stands on the element's start tag, hence depth 1. Testing atEnd() as well ends
    // the loop on a truncated or malformed file, where the closing tag never comes.
    for (int depth = 1; depth > 0 && !xml.atEnd();) {
        xml.readNext();
        if (xml.isCharacters())
            text += xml.text();
        else if (xml.isStartElement() && xml.name() == QStringLiteral("byte"))
            text += QChar(xml.attributes().value(QStringLiteral("value")).mid(1).toUShort(nullptr, 16));
        // For a source holding "a", a byte element and "b", depth goes 1, 2 at the byte's start, 1
        // at its end and 0 at the end of the source. The byte value "xd" loses its x and is read
        // as hexadecimal d, a carriage return.
        depth += xml.isStartElement() ? 1 : xml.isEndElement() ? -1 : 0;
    }
    return text;
}

// Returns an empty list when the file cannot be opened, so callers have to check for that before
// they loop over the result.
QList<Message> messagesOf(const QString& tsFile)
{
    QFile file(tsFile);
    QList<Message> messages;
    if (!file.open(QIODevice::ReadOnly))
        return messages;
    QXmlStreamReader xml(&file);
    QString context;
    // readNextStartElement() returns false at an end tag too, not just at the end of the file. The
    // second condition carries the walk on past closing tags, so start tags at any depth are
    // visited in document order.
    while (xml.readNextStartElement() || !xml.atEnd()) {
        if (!xml.isStartElement())
            continue;
        // A context's name comes before its messages, so the stored value applies to the messages
        // that follow until the next name replaces it.
        if (xml.name() == u"name") {
            context = elementText(xml);
        } else if (xml.name() == u"message") {
            // The entry is appended as soon as its start tag is met; the source and translation
            // elements inside it then fill in the last entry of the list.
            messages.append(Message { context, {}, {}, false });
        } else if (xml.name() == u"source" && !messages.isEmpty()) {
            messages.last().source = elementText(xml);
        } else if (xml.name() == u"translation" && !messages.isEmpty()) {
            // The attribute must be read before elementText() is called, which moves the reader on
            // to the closing tag, where there are no attributes.
            messages.last().finished = !xml.attributes().hasAttribute(QStringLiteral("type"));
            messages.last().translation = elementText(xml);
        }
    }
    return messages;
}

QStringList placeholders(const QString& text)
{
    // Matches a single digit, so "%12" is found as "%1".
    static const QRegularExpression placeholder(QStringLiteral("%[1-9]"));
    QStringList found;
    for (auto match = placeholder.globalMatch(text); match.hasNext();)
        found << match.next().captured();
    // Sorted so that a translation may reorder its placeholders: "%2 of %1" matches "%1/%2".
    // Repeats are kept, so using %1 twice differs from using it once.
    found.sort();
    return found;
}

// Built on the source folder given at compile time, so the test finds the file whatever its
// working directory is.
const QString kTranslationSource = QStringLiteral(SONAVELL_SOURCE_DIR "/resources/translations/sonavell_en.ts");

} // namespace

class EnglishTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // The variable has to be set before the language is installed, since the choice is made
        // from the environment.
        qputenv("LANG", "en_US.UTF-8");
        // A failure in initTestCase() makes QtTest skip the test functions, so none of them runs
        // against Chinese texts.
        QVERIFY(installProgramLanguage(*qApp));
        test::useModulesOfTheBuild();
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
        QTest::newRow("German") << QStringList { "LANG=de_DE.UTF-8" } << true;
        QTest::newRow("French") << QStringList { "LANG=fr_FR.UTF-8" } << true;
        QTest::newRow("Taiwan") << QStringList { "LANG=zh_TW.UTF-8" } << false;
        QTest::newRow("Hong Kong") << QStringList { "LANG=zh_HK.UTF-8" } << false;
        QTest::newRow("messages over LANG") << QStringList { "LC_MESSAGES=en_US.UTF-8", "LANG=zh_CN.UTF-8" } << true;
        QTest::newRow("LC_ALL over messages") << QStringList { "LC_ALL=zh_CN.UTF-8", "LC_MESSAGES=en_US" } << false;
        QTest::newRow("LANGUAGE first") << QStringList { "LANGUAGE=en_US:zh_CN", "LANG=zh_CN.UTF-8" } << true;
        QTest::newRow("first spoken preference") << QStringList { "LANGUAGE=fr:zh", "LANG=en_US.UTF-8" } << false;
        QTest::newRow("no spoken preference") << QStringList { "LANGUAGE=fr:de", "LANG=zh_CN.UTF-8" } << true;
        QTest::newRow("LANGUAGE ignored under C") << QStringList { "LANGUAGE=en", "LC_ALL=C" } << false;
    }

    void languageFromTheEnvironment()
    {
        QFETCH(QStringList, environment);
        QFETCH(bool, english);
        const ProgramLanguage expected = english ? ProgramLanguage::english : ProgramLanguage::chinese;
        // Passes a built environment instead of changing the process's own, so the language
        // installed for the other cases is untouched.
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
                        QStringLiteral(SONAVELL_SOURCE_DIR "/src/exchange/ical/HolidayImport.cpp"),
                        QStringLiteral(SONAVELL_SOURCE_DIR "/src/exchange/ical/ImportCommand.cpp"),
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
        // Gathers all remaining Chinese texts of the window first, so that one failure lists them
        // together.
        const QStringList left = chineseTexts(window);
        QVERIFY2(left.isEmpty(), qPrintable(left.join(u'|')));

        const QList<QAction*> menus = window->menuBar()->actions();
        QCOMPARE(menus.size(), 2);
        QCOMPARE(menus[0]->text(), QStringLiteral("&Operations"));
        QCOMPARE(menus[1]->text(), QStringLiteral("&Help"));
        // The blanks around the word are part of the tab's text and have to survive translation.
        QCOMPARE(window->tabPane()->tabControl()->tabText(1), QStringLiteral(" Daily "));
    }

    // The calendar files' messages in the holiday page's import, the system's reason included.
    void calendarFileMessagesInEnglish()
    {
        AppFixture f;
        QVERIFY(f.start());
        MessageBox::clearShownTexts();
        MessageBox::setAnswerAllForTests(true);
        TabPane* tabs = f.app().mainWindow()->tabPane();
        tabs->tabControl()->setCurrentIndex(int(PlanKind::holiday));
        const QString missing = QString::fromStdString((f.home.root() / "missing.ics").string());
        FileDialog::setNextFileName(missing);
        tabs->page(PlanKind::holiday)->importCalendar();
        MessageBox::setAnswerAllForTests(false);
        QCOMPARE(MessageBox::shownTexts(),
                 QStringList {QStringLiteral("Could not read the calendar file:\n") + missing + QStringLiteral("\n\nNo such file")});
    }

    // The side panel's picture carries its line under the name in English.
    void sidePictureInEnglish()
    {
        const auto bytes = [](const QString& path) {
            QFile file(path);
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        };
        const QByteArray shown = bytes(QStringLiteral(":/side/images/sidePicture.png"));
        QVERIFY(!shown.isEmpty());
        QCOMPARE(shown, bytes(QStringLiteral(SONAVELL_SOURCE_DIR "/resources/images/sidePicture-en.png")));
    }

    void everyDialogSpeaksEnglish()
    {
        AppFixture f;
        QVERIFY(f.start());
        QStringList left;
        // The callback checks each dialog as the tour presents it and notes the dialog's name
        // beside the text; the verdict comes after the tour, so one run reports the leftovers of
        // all dialogs.
        const QStringList seen = test::tourDialogs(f.context(), f.app().mainWindow(), [&](QDialog* dialog) {
            for (const QString& text : chineseTexts(dialog))
                left << dialog->objectName() + QStringLiteral(": ") + text;
        });
        // Guards the tour itself: a dialog that it skips would otherwise go unchecked without a
        // failure.
        QCOMPARE(seen, test::allDialogNames());
        QVERIFY2(left.isEmpty(), qPrintable(left.join(u'|')));
    }

    // These texts belong to Qt and are not in the program's own translation file, so
    // everyTextHasItsEnglish() does not cover them.
    void qtsOwnTextsAreEnglish()
    {
        QMessageBox box;
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::Cancel);
        QCOMPARE(box.button(QMessageBox::Yes)->text(), QStringLiteral("&Yes"));
        QCOMPARE(box.button(QMessageBox::Cancel)->text(), QStringLiteral("Cancel"));
        // QLocale() stands for the application's default locale, so month names follow the
        // program's language too.
        QCOMPARE(QLocale().monthName(3), QStringLiteral("March"));
    }

    void rowTextsInEnglish()
    {
        EverydayPlan daily;
        daily.hour = 8;
        daily.minute = 5;
        // The hour is written without a leading zero and the minute with two digits.
        QCOMPARE(whenText(daily), QStringLiteral("Every day at 8:05"));
        EveryweekPlan weekly;
        weekly.hour = 17;
        weekly.minute = 30;
        // Index 0 is Sunday and index 1 Monday. The text numbers Sunday as 7 and puts it last,
        // hence "1,7" and not "7,1".
        weekly.weekdays[1] = weekly.weekdays[0] = 1;
        QCOMPARE(whenText(weekly), QStringLiteral("17:30 (days 1,7)"));
        PlanContent content;
        // With limitByCount set, limitValue is a number of plays rather than seconds.
        content.limitByCount = 1;
        content.limitValue = 3;
        QCOMPARE(limitText(content), QStringLiteral("3 times"));
        // One play takes the singular, a distinction that the Chinese text does not need.
        content.limitValue = 1;
        QCOMPARE(limitText(content), QStringLiteral("1 time"));
    }

    // What the core says is shown in English, with its paths, numbers and details kept
    // (a %1 in a path included); a text the table does not know is shown as it is.
    void coreMessagesInEnglish_data()
    {
        QTest::addColumn<QString>("core");
        QTest::addColumn<QString>("shown");
        // Turns the core's UTF-16 constants into the QString that the test columns hold.
        const auto q = [](std::u16string_view text) { return QString::fromStdU16String(std::u16string(text)); };
        QTest::newRow("refusal") << q(kNoWeekdayMessage) << "No day of the week is checked";
        QTest::newRow("dates") << q(kEndBeforeStartMessage) << "The last day must not lie before the first day";
        // The path holds a literal %1, which would be swallowed or replaced if it passed through a
        // second round of placeholder filling.
        QTest::newRow("write failure") << QString::fromUtf16(u"写文件失败：\n/home/a%1b/once.dat\n\nPermission denied")
                                       << "Could not write the file:\n/home/a%1b/once.dat\n\nPermission denied";
        QTest::newRow("progress by count") << QString::fromUtf16(u"正在播放第 2/3 次") << "Playing time 2 of 3";
        QTest::newRow("progress by time") << QString::fromUtf16(u"已播放 75/600 秒") << "Played 75 of 600 s";
        // The input is made by audioFailure() itself, so the lookup is tested against the form the
        // core really produces, with the detail moved into English brackets.
        QTest::newRow("audio error with detail")
            << q(audioFailure(AudioError::notDecodable, u"mpegaudioparse").text)
            << "The file is not MP3 audio that can be decoded. (mpegaudioparse)";
        QTest::newRow("unknown") << QString::fromUtf16(u"别的消息") << QString::fromUtf16(u"别的消息");
    }

    void coreMessagesInEnglish()
    {
        QFETCH(QString, core);
        QFETCH(QString, shown);
        // Goes through the core's string type, as shownText() is given UTF-16 text and not a
        // QString.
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
        // The prefix is translated, while the holiday's name is data and stays in Chinese.
        QTest::newRow("holiday") << QString::fromUtf16(u"节假日：清明节") << QString::fromUtf16(u"Holiday: 清明节");
        QTest::newRow("past outcome") << QString::fromUtf16(u"用户终止播放") << "Stopped by the user";
        QTest::newRow("past notice") << QString::fromUtf16(u"错过播放") << "Missed play";
        // The reasons are split at the Chinese list comma, translated one by one and joined with
        // ", ". One that is unknown stays as it is without spoiling its neighbours.
        QTest::newRow("pre-flight reasons") << QString::fromUtf16(u"预检警告：已静音、文件无法解码、别的原因")
                                            << QString::fromUtf16(u"Pre-flight warning: Muted, The file cannot be decoded, 别的原因");
        // The cell begins with the word for weekly but is not equal to it, so it must come back
        // unchanged; replacing parts of cells could damage a plan's name.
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
        QTest::newRow("stalled") << int(PlayOutcome::playError)
                                 << QString::fromStdU16String(audioFailure(AudioError::outputStalled, u"at 6.0 s").text)
                                 << "Playback went wrong"
                                 << head + "Playback went wrong ◆ /音乐/a.mp3 ◆ The audio output stopped taking the sound; it did not play in full. (at 6.0 s)";
        QTest::newRow("not found") << int(PlayOutcome::contentNotFound) << QString() << "Content not found"
                                   << head + "Content not found: /音乐/a.mp3";
        QTest::newRow("shut down") << int(PlayOutcome::shutdownStopped) << QString() << "Stopped at shut-down"
                                   << head + "Stopped at shut-down ◆ /音乐/a.mp3";
        QTest::newRow("pre-empted") << int(PlayOutcome::preempted) << QString::fromUtf16(u"上课")
                                    << "Ended by a bell of higher priority"
                                    << head + QString::fromUtf16(u"Ended by a bell of higher priority ◆ /音乐/a.mp3 ◆ 上课");
        QTest::newRow("emergency") << int(PlayOutcome::emergencyStarted) << QString::fromUtf16(u"窗口")
                                   << "Emergency broadcast started"
                                   << head + QString::fromUtf16(u"Emergency broadcast started ◆ /音乐/a.mp3 ◆ 窗口");
    }

    void logEntriesInEnglish()
    {
        QFETCH(int, outcome);
        QFETCH(QString, detail);
        QFETCH(QString, category);
        QFETCH(QString, message);
        const auto logged = PlayOutcome(outcome);
        // Category and message are produced by the same functions that make the log's text, so a
        // change to the stored wording or layout that the English side cannot read fails here.
        QCOMPARE(shownLogCategory(categoryText(logged)), category);
        QCOMPARE(shownLogMessage(PlayLog::messageText(logged, u"早操", u"/音乐/a.mp3", detail.toStdU16String())), message);
    }

    // Every notice the bell watch writes, as the window shows it: the category, the reason
    // and the clock's sentences in English, the plan's name, the occurrence and the path (a
    // separator and a %1 in it included) kept; a reason the table does not know stays.
    void noticesInEnglish_data()
    {
        QTest::addColumn<int>("category");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QString>("shownCategory");
        QTest::addColumn<QString>("shownMessage");
        const QString head = QString::fromUtf16(u"Plan: 早铃 ◆ 2024-03-04 08:00 ◆ /音乐/a ◆ %1.mp3");
        const auto q = [](std::u16string_view text) { return QString::fromStdU16String(std::u16string(text)); };
        const int warning = int(NoticeCategory::preflightWarning);
        const int missed = int(NoticeCategory::missedPlay);
        QTest::newRow("content missing") << warning << q(noticeReason::contentMissing) << "Pre-flight warning"
                                         << head + " ◆ Content not found";
        QTest::newRow("not decodable") << warning << q(noticeReason::notDecodable) << "Pre-flight warning"
                                       << head + " ◆ The file cannot be decoded";
        QTest::newRow("no output") << warning << q(noticeReason::noOutputDevice) << "Pre-flight warning"
                                   << head + " ◆ No audio output device is available";
        QTest::newRow("output missing") << warning << q(noticeReason::outputMissingPrefix) + "nosuchsink"
                                        << "Pre-flight warning"
                                        << head + " ◆ The audio output device cannot be found: nosuchsink";
        QTest::newRow("muted") << warning << q(noticeReason::muted) << "Pre-flight warning" << head + " ◆ Muted";
        QTest::newRow("volume zero") << warning << q(noticeReason::volumeZero) << "Pre-flight warning"
                                     << head + " ◆ The volume is zero";
        QTest::newRow("unknown reason") << warning << QString::fromUtf16(u"别的原因") << "Pre-flight warning"
                                        << head + QString::fromUtf16(u" ◆ 别的原因");
        QTest::newRow("cleared") << int(NoticeCategory::preflightCleared) << QString() << "Pre-flight cleared" << head;
        QTest::newRow("not running") << missed << q(noticeReason::notRunning) << "Missed play"
                                     << head + " ◆ The program was not running";
        QTest::newRow("clock jumped") << missed << q(noticeReason::clockJumped) << "Missed play"
                                      << head + " ◆ The clock jumped over the minute";
        QTest::newRow("clock unsynced") << int(NoticeCategory::clockUnsynced) << QString() << "Clock not synchronised"
                                        << "The system clock is not synchronised with a time server";
        QTest::newRow("clock synced") << int(NoticeCategory::clockSynced) << QString() << "Clock synchronised"
                                      << "The system clock is synchronised with a time server";
    }

    void noticesInEnglish()
    {
        QFETCH(int, category);
        QFETCH(QString, reason);
        QFETCH(QString, shownCategory);
        QFETCH(QString, shownMessage);
        Notice notice;
        notice.category = NoticeCategory(category);
        notice.planName = u"早铃";
        notice.occurrence = test::at(2024, 3, 4, 8, 0);
        // The path contains the separator that also divides the line's parts, so splitting the
        // line at each separator would cut the path in two.
        notice.contentPath = u"/音乐/a ◆ %1.mp3";
        notice.reason = reason.toStdU16String();
        // The written category goes into both lookups, since the message is translated according
        // to the kind of notice it belongs to.
        const std::u16string_view written = noticeCategoryText(notice.category);
        QCOMPARE(shownNoticeCategory(written), shownCategory);
        QCOMPARE(shownNoticeMessage(written, NoticeLog::messageText(notice)), shownMessage);
    }

    // A notice of this run reaches the log strip's tooltip and the desktop notification in
    // English, while noticeLog.txt gets its Chinese line.
    void aNoticeIsShownAndNotifiedInEnglish()
    {
        AppFixture f;
        f.clock.set(test::at(2024, 3, 4, 9, 0, 0));
        QVERIFY(f.start());
        QString title;
        QString text;
        f.recordBalloons(title, text);
        Notice notice;
        notice.category = NoticeCategory::missedPlay;
        notice.planName = u"morning";
        notice.occurrence = test::at(2024, 3, 4, 8, 0);
        notice.contentPath = u"/music/morning.mp3";
        notice.reason = std::u16string(noticeReason::notRunning);
        f.app().bellWatch()->notices().add(notice);

        const QString english = QStringLiteral("Plan: morning ◆ 2024-03-04 08:00 ◆ /music/morning.mp3 ◆ The program was not running");
        QTRY_COMPARE(title, QStringLiteral("Sonavell: Missed play"));
        QCOMPARE(text, english);
        TitleStrip* strip = f.app().mainWindow()->logTitleStrip();
        QCOMPARE(strip->mark(), QStringLiteral("▲ 1 notice (double-click for the run sheet)"));
        QCOMPARE(strip->toolTip(), QStringLiteral("2024-03-04 09:00:00   Missed play        ") + english);
        QFile log(QString::fromStdString((f.settingsFolder() / "noticeLog.txt").string()));
        QVERIFY(log.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(log.readAll()),
                 QString::fromUtf16(u"2024-03-04 09:00:00   错过播放        名称：morning ◆ 2024-03-04 08:00 ◆ "
                                    u"/music/morning.mp3 ◆ 程序未运行\r\n"));

        // A burst is one notification, its title in English too; so is a refused record.
        title.clear();
        f.app().bellWatch()->notices().add(notice);
        Notice refused;
        refused.category = NoticeCategory::recordWriteFailed;
        refused.contentPath = u"/home/u/.config/Sonavell/playLog.txt";
        refused.reason = std::u16string(noticeReason::diskFull);
        f.app().bellWatch()->notices().add(refused);
        QTRY_COMPARE(title, QStringLiteral("Sonavell: 2 alerts"));
        QCOMPARE(text, english + QStringLiteral("\nFile: /home/u/.config/Sonavell/playLog.txt ◆ The disk is full"));
    }

    // The run sheet's window and its exports in English: headings, kinds, limits, states and
    // what the logs say; names, times and paths as they are; the iCalendar file's structure
    // as in Chinese, only its texts in English.
    void runSheetExportsInEnglish()
    {
        test::TempHome home;
        // Half a minute before the first bell, so both plans of 4 March still lie ahead and are
        // listed as "Will play".
        test::FakeClock clock {test::at(2024, 3, 4, 7, 59, 30)};
        PlanStore plans {home.root() / "plans", clock};
        EverydayPlan bell = test::dailyPlan("bell", 8, 0);
        // The limit is in seconds here, and the end time of the calendar event below is worked out
        // from it.
        bell.content.limitValue = 90;
        EverydayPlan twice = test::dailyPlan("twice", 12, 0);
        twice.content.limitByCount = 1;
        twice.content.limitValue = 2;
        test::fill(plans, std::vector<EverydayPlan> {bell, twice});
        const std::filesystem::path playLog = home.root() / "playLog.txt";
        const std::filesystem::path noticeLog = home.root() / "noticeLog.txt";
        // Both logs hold entries of the day before, in the Chinese form they are stored in; the
        // window has to translate them on reading.
        test::writeFile(playLog, "2024-03-03 08:01:35   成功完成        名称：bell ◆ 成功完成 ◆ /music/bell.mp3 ◆ 90 秒\r\n"
                                 "2024-03-03 12:00:01   找不到播放内容        名称：twice ◆ 找不到播放内容：/music/twice.mp3\r\n");
        test::writeFile(noticeLog, "2024-03-03 07:50:00   预检警告        名称：bell ◆ 2024-03-03 08:00 ◆ /music/bell.mp3 ◆ 已静音\r\n"
                                   "2024-03-03 09:00:00   时钟未同步        系统时钟未与时间服务器同步\r\n");
        RunSheetDialog dialog(plans, clock, playLog, noticeLog, nullptr);
        // With one day ahead, each daily plan gives a single coming row.
        dialog.daysBox()->setValue(1);
        const QStringList left = chineseTexts(&dialog);
        QVERIFY2(left.isEmpty(), qPrintable(left.join(u'|')));

        const QString folder = QString::fromStdString(home.root().string());
        // The name is handed over beforehand, so the export does not wait in a file dialog; the
        // calendar export sets its own.
        FileDialog::setNextSaveFileName(folder + "/sheet.csv");
        QVERIFY(dialog.exportCsv());
        QFile csv(folder + "/sheet.csv");
        QVERIFY(csv.open(QIODevice::ReadOnly));
        // Rows from both logs and from the plans are merged by time. Log rows leave kind and limit
        // empty and show seconds, while coming plays show the minute alone. The file starts with a
        // UTF-8 byte order mark.
        QCOMPARE(csv.readAll(),
                 QByteArray("\xEF\xBB\xBF") + QStringLiteral(
                                "Time,Kind,Name,Content,Limit,State\r\n"
                                "2024-03-03 07:50:00,,bell,2024-03-03 08:00 ◆ /music/bell.mp3 ◆ Muted,,Pre-flight warning\r\n"
                                "2024-03-03 08:01:35,,bell,Completed ◆ /music/bell.mp3 ◆ 90 s,,Completed\r\n"
                                "2024-03-03 09:00:00,,,The system clock is not synchronised with a time server,,Clock not synchronised\r\n"
                                "2024-03-03 12:00:01,,twice,Content not found: /music/twice.mp3,,Content not found\r\n"
                                "2024-03-04 08:00,Daily,bell,/music/bell.mp3,90 s,Will play\r\n"
                                "2024-03-04 12:00,Daily,twice,/music/twice.mp3,2 times,Will play\r\n").toUtf8());

        FileDialog::setNextSaveFileName(folder + "/sheet.ics");
        QVERIFY(dialog.exportCalendar());
        QFile ics(folder + "/sheet.ics");
        QVERIFY(ics.open(QIODevice::ReadOnly));
        const QByteArray calendar = ics.readAll();
        QVERIFY(calendar.startsWith("BEGIN:VCALENDAR\r\n"));
        // Only the two coming plays become events; the four log rows of the day before are left
        // out.
        QCOMPARE(calendar.count("BEGIN:VEVENT"), 2);
        // The bell starts at 08:00:00 and is limited to 90 seconds, so its event ends at 08:01:30.
        for (const char* line : {"X-WR-CALNAME:Run sheet\r\n", "SUMMARY:bell\r\n",
                                 "DESCRIPTION:Daily · /music/bell.mp3 · 90 s · Will play\r\n",
                                 "DTSTART:20240304T080000\r\n", "DTEND:20240304T080130\r\n"})
            QVERIFY2(calendar.contains(line), line);
        QVERIFY(!hasChinese(QString::fromUtf8(calendar)));

        // The printed sheet is built from the dialog's rows, so it goes through the same texts as
        // the window but has headings of its own to check.
        const QString printed = runSheetHtml(dialog.rows(), texts::runSheetTitle());
        QVERIFY(printed.contains(QStringLiteral("<h3>Run sheet</h3>")));
        QVERIFY(printed.contains(QStringLiteral("<th>Time</th><th>Kind</th><th>Name</th><th>Content</th><th>Limit</th><th>State</th>")));
        QVERIFY(!hasChinese(printed));
    }

    // The English window shows a stopped plan in English and writes the same Chinese into
    // the play log as the Chinese one.
    void storedFilesKeepTheirChinese()
    {
        AppFixture f;
        QVERIFY(f.start());
        f.context().playQueue.enqueue(f.request(u"早操"));
        // No playback tick runs between the two calls; stopping the entry is enough to write its
        // line.
        f.context().playQueue.stopAt(0);
        const QStringList lines = f.logLines();
        QVERIFY(!lines.isEmpty());
        QVERIFY2(lines.last().contains(QString::fromUtf16(u"名称：早操 ◆ 用户终止播放 ◆ ")), qPrintable(lines.last()));
        QTableWidget* shown = f.app().mainWindow()->logPane()->list();
        QVERIFY(shown->rowCount() > 0);
        // Column 1 is the category and column 2 the message; the newest entry is in the last row.
        QCOMPARE(shown->item(shown->rowCount() - 1, 1)->text(), QStringLiteral("Stopped by the user"));
        // Checked by its beginning only, since the path that follows comes from the fixture.
        QVERIFY(shown->item(shown->rowCount() - 1, 2)->text().startsWith(QString::fromUtf16(u"Plan: 早操 ◆ Stopped by the user ◆ ")));
    }
};

// Creates the QApplication and runs the private slots in order of declaration, initTestCase()
// first.
QTEST_MAIN(EnglishTest)
#include "EnglishTest.moc"
