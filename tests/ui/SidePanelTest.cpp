// The side panel: its controls, volume and mute over the preview and the playing plans with
// the options saved on every change, dropped files, and the links it opens.

#include "FakeClock.h"
#include "ScriptedPreviewAudio.h"
#include "TempHome.h"
#include "UrlRecorder.h"
#include "context/AppContext.h"
#include "system/Settings.h"
#include "options/VolumeMapping.h"
#include "playback/RandomSource.h"
#include "ui/FileDialog.h"
#include "ui/MessageBox.h"
#include "ui/PreviewPlayer.h"
#include "ui/SidePanel.h"
#include "ui/Texts.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>

#include <filesystem>
#include <memory>

using namespace sonavell;
using test::ScriptedPreviewFactory;
using test::ScriptedPreviewGraph;

namespace {

// Drives a real SidePanel on an AppContext whose clock and audio are test doubles, then checks the
// widgets, the options in memory, the options.ini on disk and the calls the audio graphs recorded.
// A test builds a Fixture, then the panel, and acts through the controls found by name or through
// a dropped path. Opening a file creates a scripted graph whose reports wait until deliverReports
// is called, so that call stands between opening and looking at the result. Saving after a slider
// step is delayed, so such checks poll the file, while a mute click or a closing panel must have
// saved on return.
QString qPath(const std::filesystem::path& path)
{
    return QFile::decodeName(path.c_str());
}

// Declare it before the panel in a test: the panel may still save a waiting volume into
// app.options while it is destroyed, so the Fixture has to outlive it.
struct Fixture {
    Fixture()
        : app(AppPaths {home.root() / "plans", home.root() / "settings"}, clock, audio, random)
    {
        app.options.load();
    }

    // A file on disk; the scripted graphs never read it.
    QString file(const char* name)
    {
        test::writeFile(home.root() / "music" / name, "scripted");
        return qPath(home.root() / "music" / name);
    }

    // A plan that fired and now plays, as the queue's tick starts it.
    std::shared_ptr<ScriptedPreviewGraph> playPlan(const char* name)
    {
        PlayRequest request;
        request.planName = u"plan";
        request.contentPath = file(name).toStdU16String();
        request.limitValue = 600;
        app.playQueue.enqueue(std::move(request));
        // The request only waits in the queue until a tick; the reports delivered next let the new
        // graph get to running.
        app.playQueue.tick();
        audio.deliverReports();
        // The newest graph is this plan's only until something else is opened. Returning the
        // shared pointer lets a test keep hold of it after a preview has added its own graph.
        return audio.graphs.back();
    }

    // Reads options.ini through a separate Options object, so a test sees what has reached the
    // disk and not what app.options holds in memory.
    Options stored() const
    {
        Options options(home.root() / "settings");
        options.load();
        return options;
    }

    test::TempHome home;
    test::FakeClock clock;
    ScriptedPreviewFactory audio;
    SeededRandom random {1};
    // Must stay the last member. Members are built in the order they are declared, and app is
    // built from the four above; it is also destroyed before them.
    AppContext app;
};

// Searches the whole widget tree for an object name and a type, and both have to match. Renaming a
// control in the panel means renaming it in these tests; the warning tells which lookup failed.
template <class T>
T* control(QWidget& root, const char* name)
{
    T* found = root.findChild<T*>(QLatin1String(name));
    if (!found)
        qWarning("no control %s", name);
    return found;
}

// Sends the enter event before the drop, the order a real drag has. The events only point to the
// mime data, and sendEvent returns after the event is handled, so data can live on the stack.
void drop(QWidget& target, const QList<QUrl>& urls)
{
    QMimeData data;
    data.setUrls(urls);
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&target, &enter);
    QDropEvent event(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&target, &event);
}

namespace fs = std::filesystem;
// An upper limit, not a pause: the QTRY checks go on as soon as the file holds the value, so a
// generous bound costs time only in a failing run.
constexpr int kSaveBoundMs = 5000;

} // namespace

// The answers of MessageBox, the next name of FileDialog and the environment are shared by the
// whole process and not held by a Fixture, so a test that depends on them sets them itself or
// relies on the two functions below.
class SidePanelTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { MessageBox::setAnswerAllForTests(true); }
    // Runs before each test, so addresses set in the calling shell or left by an earlier test
    // cannot enable the link buttons, and shownTexts holds only what this test caused.
    void init()
    {
        MessageBox::clearShownTexts();
        for (const char* name : {"SONAVELL_PRODUCT_HOST", "SONAVELL_URL_MUSIC", "SONAVELL_URL_TOOLS", "SONAVELL_URL_PICTURE"})
            qunsetenv(name);
    }

    void controlsAndTheirTexts()
    {
        Fixture f;
        SidePanel panel(f.app);
        QCOMPARE(control<QGroupBox>(panel, "volumeGroup")->title(), QStringLiteral("音量控制"));
        QCOMPARE(control<QCheckBox>(panel, "muteCheck")->text(), QStringLiteral("静音(&M)"));
        QCOMPARE(control<QLabel>(panel, "previewLabel")->text(), QStringLiteral("mp3试听：（支持文件拖放）"));
        QCOMPARE(control<QGroupBox>(panel, "musicGroup")->title(), QStringLiteral("音乐资源"));
        QCOMPARE(control<QGroupBox>(panel, "toolsGroup")->title(), QStringLiteral("辅助工具"));
        // Five lines of text, counted as the pieces between line breaks.
        QCOMPARE(control<QLabel>(panel, "toolsText")->text().split(u'\n').size(), 5);
        QVERIFY(!control<QLabel>(panel, "picture")->pixmap().isNull());
        QCOMPARE(control<QLabel>(panel, "picture")->pixmap().size(), QSize(172, 60));

        const QList<std::pair<const char*, QString>> buttons {
            {"openButton", QStringLiteral("打开(&P)")},      {"closeButton", QStringLiteral("关闭(&C)")},
            {"rewindButton", QStringLiteral("快退(&B)")},    {"forwardButton", QStringLiteral("快进(&F)")},
            {"builtInMusicButton", QStringLiteral("自带音乐(&I)…")}, {"moreMusicButton", QStringLiteral("更多音乐(&U)…")},
            {"moreToolsButton", QStringLiteral("更多(&E)…")},
        };
        for (const auto& [name, text] : buttons)
            QCOMPARE(control<QPushButton>(panel, name)->text(), text);
        QVERIFY(control<QPushButton>(panel, "openButton")->isEnabled());
        // With no preview open there is nothing to close or seek in, so only the open button can
        // be used.
        QVERIFY(!control<QPushButton>(panel, "closeButton")->isEnabled());
        QVERIFY(!control<QPushButton>(panel, "rewindButton")->isEnabled());
        QVERIFY(!control<QPushButton>(panel, "forwardButton")->isEnabled());

        auto* status = control<QPlainTextEdit>(panel, "previewStatus");
        QVERIFY(status->isReadOnly());
        QCOMPARE(status->toPlainText(), QString());
        auto* slider = control<QSlider>(panel, "volumeSlider");
        QCOMPARE(slider->orientation(), Qt::Horizontal);
        // The lowest position is 1, not 0; it stands for silence, -10000, as the table of the next
        // test shows.
        QCOMPARE(slider->minimum(), 1);
        QCOMPARE(slider->maximum(), 100);
        QCOMPARE(slider->tickPosition(), QSlider::NoTicks);
    }

    void startsFromTheStoredOptions_data()
    {
        QTest::addColumn<int>("volume");
        QTest::addColumn<int>("mute");
        QTest::addColumn<int>("position");
        // The numbers in these tests fit volume = 5000 * log10(position / 100), in hundredths of a
        // decibel. For -500 that gives 100 * 10^(-0.1) = 79.4, shown as 79.
        QTest::newRow("default") << -500 << 0 << 79;
        QTest::newRow("full, muted") << 0 << 1 << 100;
        QTest::newRow("silent, any non-zero mute") << -10000 << 7 << 1;
    }
    void startsFromTheStoredOptions()
    {
        QFETCH(int, volume);
        QFETCH(int, mute);
        QFETCH(int, position);
        Fixture f;
        // Set before the panel is built, because the panel takes its starting position and check
        // mark from the options then.
        f.app.options.volume = volume;
        f.app.options.mute = mute;
        SidePanel panel(f.app);
        QCOMPARE(control<QSlider>(panel, "volumeSlider")->value(), position);
        QCOMPARE(control<QCheckBox>(panel, "muteCheck")->isChecked(), mute != 0);
        // Position 79 converts back to about -512, so a panel that stored the position it had just
        // shown would turn -500 into another value.
        QCOMPARE(f.app.options.volume, volume); // showing the position changes nothing
    }

    // options.ini is written once per gesture: at the thumb's release, shortly after the last
    // key or wheel step, at a mute click, and at the latest when the panel goes.
    void volumeIsSavedOncePerGestureAndNeverLost()
    {
        Fixture f;
        // The write time also reveals a save that puts the same values into the file again, which
        // comparing the volume would miss.
        const auto modified = [&f] { return fs::last_write_time(f.app.options.filePath()); };
        // Held by pointer so that the panel can be destroyed in the middle of the test.
        auto panel = std::make_unique<SidePanel>(f.app);
        auto* slider = control<QSlider>(*panel, "volumeSlider");
        // Makes sure options.ini exists before its write time is asked for. An empty result means
        // that the save succeeded.
        QVERIFY(f.app.options.save().empty());
        const auto before = modified();
        const int storedBefore = f.stored().volume;

        // A drag: nothing is written while the thumb is held, however long.
        slider->setSliderDown(true);
        for (int position = 10; position <= 60; position += 10)
            slider->setValue(position);
        // Twice the save delay, with the event loop running: a timer started by one of the drag
        // steps would have fired by now.
        QTest::qWait(SidePanel::kVolumeSaveDelayMs * 2);
        QCOMPARE(f.stored().volume, storedBefore);
        QCOMPARE(modified(), before);
        slider->setSliderDown(false); // the release saves at once
        QCOMPARE(f.stored().volume, volumeFromTrackbarPosition(60));

        // Key steps: saved after the last one.
        for (int step = 0; step < 5; ++step)
            QTest::keyClick(slider, Qt::Key_Left);
        // Five steps to the left took the slider from 60 to 55, but the file still has 60 because
        // the delay has not run out yet.
        QCOMPARE(f.stored().volume, volumeFromTrackbarPosition(60));
        QTRY_COMPARE_WITH_TIMEOUT(f.stored().volume, volumeFromTrackbarPosition(55), kSaveBoundMs);

        // A mute click saves the waiting volume with it.
        slider->setValue(20);
        control<QCheckBox>(*panel, "muteCheck")->click();
        // Read without waiting, so the click itself must have written both values and not the
        // delayed save.
        QCOMPARE(f.stored().volume, volumeFromTrackbarPosition(20));
        QCOMPARE(f.stored().mute, 1);

        // A change right before the panel goes (exit) is not lost.
        slider->setValue(90);
        // Comes before the delay for position 90 has run out, so only the panel's destruction can
        // save it.
        panel.reset();
        QCOMPARE(f.stored().volume, volumeFromTrackbarPosition(90));
        QVERIFY(MessageBox::shownTexts().isEmpty());
    }

    void volumeAndMuteActOnEveryGraph()
    {
        Fixture f;
        SidePanel panel(f.app);
        const auto plan = f.playPlan("plan.mp3");
        QVERIFY(plan->running);
        panel.handleDroppedPath(f.file("preview.mp3"));
        f.audio.deliverReports();
        // Taken after the preview was opened, so the newest graph is the preview's; the plan's was
        // fetched earlier.
        const auto preview = f.audio.graphs.back();
        QVERIFY(preview->running);
        auto* slider = control<QSlider>(panel, "volumeSlider");
        auto* mute = control<QCheckBox>(panel, "muteCheck");

        slider->setValue(50);
        // Position 50 gives 5000 * log10(0.5) = -1505. The same number has to reach the options
        // and both graphs.
        QCOMPARE(f.app.options.volume, -1505);
        QCOMPARE(plan->volumes.back(), -1505);
        QCOMPARE(preview->volumes.back(), -1505);
        QTRY_COMPARE_WITH_TIMEOUT(f.stored().volume, -1505, kSaveBoundMs);

        mute->click();
        QCOMPARE(f.app.options.mute, 1);
        // Mute sends silence to the graphs and leaves options.volume alone, so the volume can be
        // restored later.
        QCOMPARE(plan->volumes.back(), kSilentVolume);
        QCOMPARE(preview->volumes.back(), kSilentVolume);
        QCOMPARE(f.stored().mute, 1);

        // While muted, the trackbar changes the stored volume and saves it, but no graph.
        const std::size_t planCalls = plan->volumes.size();
        // Calls are counted because a graph that was sent silence once more would show the same
        // last value.
        const std::size_t previewCalls = preview->volumes.size();
        slider->setValue(100);
        QCOMPARE(f.app.options.volume, 0);
        QTRY_COMPARE_WITH_TIMEOUT(f.stored().volume, 0, kSaveBoundMs);
        QCOMPARE(f.stored().mute, 1);
        QCOMPARE(plan->volumes.size(), planCalls);
        QCOMPARE(preview->volumes.size(), previewCalls);

        // Clearing mute applies it.
        mute->click();
        QCOMPARE(f.app.options.mute, 0);
        // The 0 chosen while muted is applied, not the -1505 that was in force when mute was set.
        QCOMPARE(plan->volumes.back(), 0);
        QCOMPARE(preview->volumes.back(), 0);
        QCOMPARE(f.stored().mute, 0);

        slider->setValue(1);
        // With mute cleared, the lowest slider position alone gives the same silence as mute.
        QCOMPARE(plan->volumes.back(), kSilentVolume);
        QTRY_COMPARE_WITH_TIMEOUT(f.stored().volume, kSilentVolume, kSaveBoundMs);
        QVERIFY(MessageBox::shownTexts().isEmpty());
    }

    void aNewPreviewStartsMutedWhileMuted()
    {
        Fixture f;
        f.app.options.mute = 1;
        SidePanel panel(f.app);
        panel.handleDroppedPath(f.file("a.mp3"));
        f.audio.deliverReports();
        // Compares the whole list: a new graph gets a single volume, and it is silence. Sending
        // the stored volume first and muting afterwards would fail here.
        QCOMPARE(f.audio.graphs.back()->volumes, std::vector<int> {kSilentVolume});
    }

    void thePreviewButtonsAndStatusFollowThePlayer()
    {
        Fixture f;
        f.audio.lengthMs = 3000;
        SidePanel panel(f.app);
        const QString file = f.file("a.mp3");
        // Has to be set before the click, since the click asks for the file name before it
        // returns.
        FileDialog::setNextFileName(file);
        control<QPushButton>(panel, "openButton")->click();
        f.audio.deliverReports();
        auto* status = control<QPlainTextEdit>(panel, "previewStatus");
        // The scripted length of 3000 ms appears as 00:00:03, and the path follows on a line of
        // its own.
        QCOMPARE(status->toPlainText(), QStringLiteral("(0%)-(00:00:00/00:00:03)\n") + file);
        for (const char* name : {"openButton", "closeButton", "rewindButton", "forwardButton"})
            QVERIFY(control<QPushButton>(panel, name)->isEnabled());

        control<QPushButton>(panel, "forwardButton")->click();
        // One step is 150 of the 3000 ms, a twentieth of the length; rewinding by the same step
        // leads back to 0.
        QCOMPARE(f.audio.graphs.back()->seeks, std::vector<int> {150});
        control<QPushButton>(panel, "rewindButton")->click();
        QCOMPARE(f.audio.graphs.back()->seeks, (std::vector<int> {150, 0}));

        // "打开" again, and the dialog cancelled: the preview has stopped, the status is empty.
        FileDialog::setNextFileName(QString());
        control<QPushButton>(panel, "openButton")->click();
        f.audio.deliverReports();
        QCOMPARE(status->toPlainText(), QString());
        QVERIFY(control<QPushButton>(panel, "openButton")->isEnabled());
        for (const char* name : {"closeButton", "rewindButton", "forwardButton"})
            QVERIFY(!control<QPushButton>(panel, name)->isEnabled());

        panel.handleDroppedPath(file);
        f.audio.deliverReports();
        control<QPushButton>(panel, "closeButton")->click();
        QVERIFY(!panel.previewPlayer().isOpen());
        QVERIFY(f.audio.graphs.back()->destroyed);
    }

    void droppedFiles_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QString>("previewed"); // empty: the alert sounds instead
        QTest::newRow("upper-case extension") << QStringList {QStringLiteral("BELL.MP3")} << QStringLiteral("BELL.MP3");
        QTest::newRow("a wav file") << QStringList {QStringLiteral("chime.wav")} << QString();
        QTest::newRow("a folder") << QStringList {QStringLiteral("folder")} << QString();
        QTest::newRow("three files: only the first") << QStringList {QStringLiteral("1.mp3"), QStringLiteral("2.mp3"),
                                                                     QStringLiteral("3.mp3")}
                                                     << QStringLiteral("1.mp3");
        // The first file alone decides. The mp3 behind the wav is not tried, so the alert sounds.
        QTest::newRow("a wav first, then an mp3") << QStringList {QStringLiteral("x.wav"), QStringLiteral("y.mp3")}
                                                  << QString();
    }
    void droppedFiles()
    {
        QFETCH(QStringList, names);
        QFETCH(QString, previewed);
        Fixture f;
        SidePanel panel(f.app);
        int alerts = 0;
        // Counts the alerts instead of playing a sound.
        panel.setAlertSound([&] { ++alerts; });
        QList<QUrl> urls;
        for (const QString& name : names) {
            // This one name stands for a directory to create; the other names become files.
            if (name == QStringLiteral("folder")) {
                std::filesystem::create_directories(f.home.root() / "music" / "folder");
                urls.append(QUrl::fromLocalFile(qPath(f.home.root() / "music" / "folder")));
            } else {
                urls.append(QUrl::fromLocalFile(f.file(name.toUtf8().constData())));
            }
        }
        drop(panel, urls);
        f.audio.deliverReports();
        if (previewed.isEmpty()) {
            QCOMPARE(alerts, 1);
            // A refused drop must not even create a graph.
            QVERIFY(f.audio.graphs.empty());
        } else {
            QCOMPARE(alerts, 0);
            QCOMPARE(f.audio.graphs.size(), std::size_t(1));
            // The slash ahead of the name makes the whole file name match, not just its ending.
            QVERIFY(panel.previewPlayer().previewPath().endsWith(u'/' + previewed));
        }
    }

    void closePreviewBeforeExit()
    {
        Fixture f;
        SidePanel panel(f.app);
        panel.closePreview(); // nothing open: nothing happens
        panel.handleDroppedPath(f.file("a.mp3"));
        f.audio.deliverReports();
        panel.closePreview();
        QVERIFY(!panel.previewPlayer().isOpen());
        // Checked without delivering any more reports: the graph has to be torn down by the time
        // closePreview returns, as the program is about to exit.
        QVERIFY(f.audio.graphs.back()->tornDown);
    }

    void links()
    {
        Fixture f;
        SidePanel panel(f.app);
        test::UrlRecorder urls;
        auto* picture = control<QLabel>(panel, "picture");

        control<QPushButton>(panel, "builtInMusicButton")->click();
        QCOMPARE(urls.opened(), QList<QUrl> {QUrl::fromLocalFile(qPath(settings::dataFolder() / "music"))});

        // Unset addresses open nothing: their buttons are disabled and say why.
        urls.clear();
        for (const char* name : {"moreMusicButton", "moreToolsButton"}) {
            auto* button = control<QPushButton>(panel, name);
            QVERIFY(!button->isEnabled());
            QCOMPARE(button->toolTip(), texts::webPageNotSet());
            // click() does nothing on a disabled button, which the empty list of opened addresses
            // confirms below.
            button->click();
        }
        QCOMPARE(picture->toolTip(), texts::webPageNotSet());
        // The picture is a label and has no click(), so it gets a real mouse event.
        QTest::mouseClick(picture, Qt::LeftButton);
        QVERIFY(urls.opened().isEmpty());

        qputenv("SONAVELL_PRODUCT_HOST", "www.example.org");
        qputenv("SONAVELL_URL_TOOLS", "https://tools.example.org/audio");
        qputenv("SONAVELL_URL_PICTURE", "https://brand.example.org/");
        // A second panel is built after the variables are set, and it must take up the new
        // addresses. Music has no variable of its own here, so its address is built from the
        // product host.
        SidePanel withAddresses(f.app);
        auto* linkedPicture = control<QLabel>(withAddresses, "picture");
        QVERIFY(linkedPicture->toolTip().isEmpty());
        for (const char* name : {"moreMusicButton", "moreToolsButton"}) {
            auto* button = control<QPushButton>(withAddresses, name);
            QVERIFY(button->isEnabled());
            QVERIFY(button->toolTip().isEmpty());
            button->click();
        }
        QTest::mouseClick(linkedPicture, Qt::LeftButton);
        // The addresses come in the order of the clicks. The outer parentheses keep the macro from
        // splitting the list at its commas.
        QCOMPARE(urls.opened(), (QList<QUrl> {QUrl(QStringLiteral("http://www.example.org/qorla/music.htm")),
                                             QUrl(QStringLiteral("https://tools.example.org/audio")),
                                             QUrl(QStringLiteral("https://brand.example.org/"))}));
    }

    void theProgressLineIsNeverBrokenAtItsDash()
    {
        Fixture f;
        SidePanel panel(f.app);
        // A narrow panel, so that the long progress line could wrap at its dash if that were
        // allowed.
        panel.resize(216, 505);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        panel.showStatusText(QStringLiteral("(100%)-(00:03:00/00:03:00)\r\n/a/long/path/to/some/music/file.mp3"));
        auto* status = control<QPlainTextEdit>(panel, "previewStatus");
        QCOMPARE(status->toPlainText(), QStringLiteral("(100%)-(00:03:00/00:03:00)\n/a/long/path/to/some/music/file.mp3"));
        auto* layout = qobject_cast<QPlainTextDocumentLayout*>(status->document()->documentLayout());
        QVERIFY(layout);
        const QTextBlock progress = status->document()->firstBlock();
        // The plain text layout works out blocks only when they are needed; this forces the first
        // one, so the line count is a real one.
        layout->ensureBlockLayout(progress);
        // Counts lines as displayed, after wrapping, unlike the text compared above, which
        // contains line breaks only.
        QCOMPARE(progress.layout()->lineCount(), 1);

    }

    // The built-in music folder ships with the program: short chimes and bells of our own.
    void theBuiltInMusicFolderHoldsMp3s()
    {
        const std::filesystem::path music = settings::dataFolder() / "music";
        int count = 0;
        for (const auto& entry : std::filesystem::directory_iterator(music)) {
            // Anything else in the folder fails the test, an upper-case .MP3 included.
            QCOMPARE(QString::fromStdString(entry.path().extension().string()), QStringLiteral(".mp3"));
            // The size bounds reject an empty or cut-off file as well as a full-length piece of
            // music.
            QVERIFY(entry.file_size() > 10000 && entry.file_size() < 400000);
            ++count;
        }
        QVERIFY(count >= 3);
        // file_size throws if chord.wav is missing, so this checks that the file is there as well
        // as its size.
        const auto chord = std::filesystem::file_size(settings::dataFolder() / "chord.wav");
        QVERIFY(chord > 0 && chord < 1024 * 1024);
    }
};

// Creates a full QApplication, which widgets need before the first one is built.
QTEST_MAIN(SidePanelTest)
#include "SidePanelTest.moc"
