// The volume trackbar's logarithmic scale, both ways.

#include "options/VolumeMapping.h"

#include <QTest>

using namespace sonavell;

// Checks the two conversions between a volume and a trackbar position against fixed pairs, then
// chains them over the whole trackbar range. The rows of both tables fit position = 100 *
// 10^(volume / 5000) and its inverse, with the fraction dropped. That makes the trip from a volume
// lossy, so equality is asked only of the trip that starts at a position.
class VolumeMappingTest : public QObject {
    Q_OBJECT
private slots:
    void positionFromVolume_data()
    {
        QTest::addColumn<int>("volume");
        QTest::addColumn<int>("position");
        QTest::newRow("full") << 0 << 100;
        QTest::newRow("-5000") << -5000 << 10;
        QTest::newRow("silent") << -10000 << 1;
        // 100 * 10^(-0.1) is about 79.4 and becomes 79; the other table turns 79 into -511, not
        // back into -500.
        QTest::newRow("default -500") << -500 << 79;
        QTest::newRow("-1505") << -1505 << 50;
        // About 99.95, cut to 99 and not rounded up to 100.
        QTest::newRow("-1") << -1 << 99;
    }
    void positionFromVolume()
    {
        QFETCH(int, volume);
        QFETCH(int, position);
        QCOMPARE(trackbarPositionFromVolume(volume), position);
    }

    void volumeFromPosition_data()
    {
        QTest::addColumn<int>("position");
        QTest::addColumn<int>("volume");
        QTest::newRow("100 is full") << 100 << 0;
        QTest::newRow("50") << 50 << -1505;
        QTest::newRow("1 is silent") << 1 << -10000;
        QTest::newRow("10") << 10 << -5000;
        QTest::newRow("79") << 79 << -511;
        QTest::newRow("below the range counts as 1") << 0 << -10000;
    }
    void volumeFromPosition()
    {
        QFETCH(int, position);
        QFETCH(int, volume);
        QCOMPARE(volumeFromTrackbarPosition(position), volume);
    }

    // Every trackbar position survives the trip to a volume and back, so that the thumb does
    // not creep when the panel is opened again.
    void everyPositionRoundTrips()
    {
        for (int position = kVolumeTrackbarMin; position <= kVolumeTrackbarMax; ++position) {
            QCOMPARE(trackbarPositionFromVolume(volumeFromTrackbarPosition(position)), position);
        }
    }
};

QTEST_GUILESS_MAIN(VolumeMappingTest)
#include "VolumeMappingTest.moc"
