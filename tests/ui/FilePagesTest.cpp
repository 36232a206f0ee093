// Giving back the pages of read-only file mappings: a mapping that holds only the file's pages
// is emptied and reads the same afterwards; a mapping that holds pages of its own (written, or
// written and then made read-only as the loader does with relocated data), a writable one and
// one of another file keep every page.

#include "system/FilePages.h"

#include <QTemporaryDir>
#include <QTest>

#include <array>
#include <cstring>
#include <fstream>
#include <string>
#include <string_view>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

using namespace sonavell;

namespace {

constexpr std::size_t kFileBytes = 256 * 1024;

// What /proc/self/smaps says is resident in the mapping that starts at `start`, in KiB.
long residentKiBAt(const void* start)
{
    char prefix[32];
    std::snprintf(prefix, sizeof prefix, "%lx-", reinterpret_cast<unsigned long>(start));
    std::ifstream smaps("/proc/self/smaps");
    bool inMapping = false;
    for (std::string line; std::getline(smaps, line);) {
        if (line.rfind(prefix, 0) == 0)
            inMapping = true;
        else if (inMapping && line.rfind("Rss:", 0) == 0)
            return std::stol(line.substr(4));
    }
    return -1;
}

} // namespace

class FilePagesTest : public QObject {
    Q_OBJECT
private slots:
    void releasesOnlyMappingsThatHoldNothingOfTheirOwn_data();
    void releasesOnlyMappingsThatHoldNothingOfTheirOwn();
};

void FilePagesTest::releasesOnlyMappingsThatHoldNothingOfTheirOwn_data()
{
    QTest::addColumn<int>("protection");
    QTest::addColumn<bool>("writeFirst");
    QTest::addColumn<QString>("namePart");
    QTest::addColumn<bool>("released");
    QTest::newRow("read-only, the file's pages") << PROT_READ << false << "pages-of.bin" << true;
    QTest::newRow("written, then made read-only") << PROT_READ << true << "pages-of.bin" << false;
    QTest::newRow("writable") << (PROT_READ | PROT_WRITE) << false << "pages-of.bin" << false;
    QTest::newRow("another file's name") << PROT_READ << false << "pages-of.ttf" << false;
}

void FilePagesTest::releasesOnlyMappingsThatHoldNothingOfTheirOwn()
{
    QFETCH(int, protection);
    QFETCH(bool, writeFirst);
    QFETCH(QString, namePart);
    QFETCH(bool, released);

    QTemporaryDir dir;
    const std::string path = dir.filePath(QStringLiteral("pages-of.bin")).toStdString();
    {
        std::ofstream file(path, std::ios::binary);
        for (std::size_t i = 0; i < kFileBytes; ++i)
            file.put(char(i * 7));
    }
    const int fd = ::open(path.c_str(), O_RDONLY);
    QVERIFY(fd >= 0);
    auto* pages = static_cast<unsigned char*>(
        mmap(nullptr, kFileBytes, writeFirst ? PROT_READ | PROT_WRITE : protection, MAP_PRIVATE, fd, 0));
    ::close(fd);
    QVERIFY(pages != MAP_FAILED);
    for (std::size_t i = 0; i < kFileBytes; i += 4096)
        (void)*static_cast<volatile unsigned char*>(pages + i);
    if (writeFirst) {
        pages[4096] = 0xAB;
        QCOMPARE(mprotect(pages, kFileBytes, protection), 0);
    }
    const long before = residentKiBAt(pages);
    QCOMPARE(before, long(kFileBytes / 1024));

    const std::string part = namePart.toStdString();
    const std::array<std::string_view, 1> parts {part};
    const ReleasedFilePages result = releaseFilePages(parts);

    QCOMPARE(residentKiBAt(pages) == 0, released);
    if (released) {
        QVERIFY(result.mappings >= 1);
        QVERIFY(result.residentBytes >= kFileBytes);
    }
    // The same contents, the mapping's own byte among them.
    bool same = true;
    for (std::size_t i = 0; i < kFileBytes; ++i)
        same = same && pages[i] == (writeFirst && i == 4096 ? 0xAB : static_cast<unsigned char>(i * 7));
    QVERIFY(same);
    munmap(pages, kFileBytes);
}

QTEST_GUILESS_MAIN(FilePagesTest)
#include "FilePagesTest.moc"
