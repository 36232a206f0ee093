#include "player/PlanReloader.h"

#include "calendar/Calendar.h"

#include <QFileInfo>
#include <QFileSystemWatcher>

namespace sonavell {
namespace {

// Moves the kind's list of `fresh` into `plans`; false (and nothing changed) when the two
// lists are the same already.
bool takeList(PlanKind kind, PlanStore& plans, const PlanStore& fresh)
{
    return visitKind(kind, [&](auto tag) {
        constexpr PlanKind K = decltype(tag)::value;
        if (plans.list<K>() == fresh.list<K>())
            return false;
        plans.replaceList(fresh.list<K>());
        return true;
    });
}

} // namespace

PlanReloader::PlanReloader(PlanStore& plans, const Clock& clock, OneShotTimers timers, QObject* parent)
    : QObject(parent)
    , m_plans(plans)
    , m_clock(clock)
    , m_settle(timers())
    , m_retry(timers())
{
    // Writers deliver a pair as several events close together; one look after they settle.
    m_settle->setHandler([this] { checkNow(); });
    m_retry->setHandler([this] { checkNow(); });
}

PlanReloader::~PlanReloader() = default;

std::uint64_t PlanReloader::nowMs() const
{
    return ticksOrZero(m_clock.localTime()) / 10'000;
}

void PlanReloader::loadAll()
{
    // One load of every kind, as the start-up load reads them (their files side by side), the
    // files stamped around it: a pair that changed meanwhile, or is damaged, is looked at again.
    std::array<PlanPairStamp, kAllPlanKinds.size()> before;
    for (PlanKind kind : kAllPlanKinds)
        before[index(kind)] = stampPlanPair(m_plans.planFolder(), kind);
    m_plans.load(kAllPlanKinds);
    bool retry = false;
    for (PlanKind kind : kAllPlanKinds) {
        KindWatch& watch = m_kinds[index(kind)];
        watch.loaded = before[index(kind)];
        watch.tried = watch.loaded;
        const bool changed = stampPlanPair(m_plans.planFolder(), kind) != watch.loaded;
        if (changed
            || (m_plans.size(kind) == 0 && checkPlanPair(m_plans.planFolder(), kind).state == PlanPair::State::damaged)) {
            keepWaiting(watch, kind);
            retry = true;
        }
        emit kindReloaded(kind);
    }
    scheduleRetry(retry);
}

void PlanReloader::scheduleRetry(bool pairsWaiting)
{
    watchFolder();
    // While the folder itself is missing nothing can be watched: look again now and then.
    if (pairsWaiting)
        m_retry->start(kRetryMs);
    else if (m_watcher->directories().isEmpty())
        m_retry->start(kMissingFolderRetryMs);
}

void PlanReloader::watchFolder()
{
    if (!m_watcher) {
        m_watcher = new QFileSystemWatcher(this);
        connect(m_watcher, &QFileSystemWatcher::directoryChanged, this, &PlanReloader::onFolderEvent);
        connect(m_watcher, &QFileSystemWatcher::fileChanged, this, &PlanReloader::onFolderEvent);
    }
    const QString folder = QString::fromStdString(m_plans.planFolder().string());
    if (!m_watcher->directories().contains(folder))
        m_watcher->addPath(folder);
    // Files too, for a writer that rewrites a file in place rather than renaming one over it;
    // a file replaced by a rename drops out of the watch, so they are added again each time.
    QStringList files;
    for (PlanKind kind : kAllPlanKinds) {
        for (std::string_view name : {countFileName(kind), dataFileName(kind)}) {
            const QString path = folder + QLatin1Char('/') + QString::fromLatin1(name.data(), qsizetype(name.size()));
            if (!m_watcher->files().contains(path) && QFileInfo::exists(path))
                files << path;
        }
    }
    if (!files.isEmpty())
        m_watcher->addPaths(files);
}

void PlanReloader::onFolderEvent()
{
    m_settle->start(kSettleMs);
}

void PlanReloader::checkNow()
{
    if (m_busy && m_busy()) {
        m_putOff = true;
        m_retry->start(kRetryMs);
        return;
    }
    m_putOff = false;
    bool retry = false;
    for (PlanKind kind : kAllPlanKinds)
        retry = !checkKind(kind) || retry;
    scheduleRetry(retry);
}

void PlanReloader::resumeAfterBusy()
{
    if (m_putOff && !(m_busy && m_busy()))
        checkNow();
}

bool PlanReloader::followKindNow(PlanKind kind)
{
    bool replaced = false;
    if (!checkKind(kind, &replaced))
        scheduleRetry(true);
    return replaced;
}

bool PlanReloader::checkKind(PlanKind kind, bool* replaced)
{
    KindWatch& watch = m_kinds[index(kind)];
    // Unchanged files cost a look at their stamps, nothing more.
    const PlanPairStamp before = stampPlanPair(m_plans.planFolder(), kind);
    if (before == watch.loaded && !watch.waiting)
        return true;
    // A damaged pair is read again only once its files have changed.
    if (watch.waiting && before == watch.tried) {
        keepWaiting(watch, kind);
        return false;
    }
    watch.tried = before;

    PlanStore fresh(m_plans.planFolder(), m_clock);
    fresh.load(kind);
    // The files changed while they were read: the next look reads them anew.
    if (stampPlanPair(m_plans.planFolder(), kind) != before) {
        keepWaiting(watch, kind);
        return false;
    }
    // The store takes only a pair whose count file matches its data; it says nothing when it
    // takes none, so only a list that came out empty needs a look of its own at the pair.
    if (fresh.size(kind) == 0 && checkPlanPair(m_plans.planFolder(), kind).state == PlanPair::State::damaged) {
        keepWaiting(watch, kind);
        return false;
    }
    watch.loaded = before;
    watch.waiting = false;
    // The files this program itself saved last: the list in memory is theirs already, or newer
    // (a played one-time plan gone from it).
    if (m_plans.wroteFilesLast(kind) && m_plans.pairOnDisk(kind) == fresh.pairOnDisk(kind))
        return true;
    // A save of the list from here on goes over these files, and only over them.
    m_plans.setPairOnDisk(kind, fresh.pairOnDisk(kind));
    const bool taken = takeList(kind, m_plans, fresh);
    if (replaced)
        *replaced = taken;
    if (taken)
        emit kindReloaded(kind);
    return true;
}

void PlanReloader::keepWaiting(KindWatch& watch, PlanKind kind)
{
    const std::uint64_t now = nowMs();
    // A clock set back starts the wait again rather than stretching it.
    if (!watch.waiting || now < watch.damagedSinceMs) {
        watch.waiting = true;
        watch.reported = false;
        watch.damagedSinceMs = now;
    } else if (!watch.reported && now - watch.damagedSinceMs >= std::uint64_t(m_damagedReportMs)) {
        watch.reported = true;
        emit kindDamaged(kind);
    }
}

} // namespace sonavell
