// The batch of FreedesktopTrash: the info files of a long list of moves, written ahead in runs
// by a thread of their own and noted in a claims record, so that the flushes that keep an item
// from lying in the Trash without its info file are paid a few times per batch, not per item.

#include "platform/trash/FreedesktopTrash.h"

#include "platform/BoundedFanOut.h"
#include "platform/DiagnosticLog.h"
#include "platform/trash/FreedesktopTrashParts.h"
#include "platform/trash/TrashPlaces.h"

#include <QFile>
#include <fcntl.h>
#include <unistd.h>
#include <algorithm>
#include <future>
#include <optional>
#include <system_error>

namespace drovenkel {

using namespace TrashPathParts;

namespace {

// The info files of a batch are written and flushed in runs: the first is short, so the moves
// start soon; later ones grow, as each costs a flush. The batch's thread begins a run only where
// all of it fits within `FreedesktopTrash::maxAhead` info files without their item: a batch cut
// short leaves few to take back, and the flushes stay ahead of the moves.
constexpr size_t kFirstRun = 16;
constexpr size_t kLongestRun = 1024;
// Where each info file is flushed by itself, the most a run holds open at once, made and waiting
// for their flush.
constexpr size_t kHeldOpen = 64;
static_assert(kLongestRun < FreedesktopTrash::maxAhead);

// An info file of a run on its way: noted, then named.
struct PendingClaim {
    QByteArray path; // as given to `prepare`
    std::shared_ptr<TrashFolders> trash;
    QByteArray itemName;
    QByteArray recorded;
    QByteArray content;
    int attempt = 0;
    QByteArray name; // the name in the Trash tried now
    bool random = false;
};

} // namespace

bool FreedesktopTrash::Plan::insideAnother(QByteArray path) const
{
    while (path != "/") {
        path = parentOf(path);
        if (listed.contains(path))
            return true;
    }
    return false;
}

FreedesktopTrash::Batch::Batch() = default;

FreedesktopTrash::Batch::Batch(Batch&& other) noexcept
    : m_cache(std::move(other.m_cache)), m_id(std::exchange(other.m_id, 0)), m_worker(std::move(other.m_worker))
{
}

// Stops the batch's thread, which may be waiting for the moves to catch up.
void FreedesktopTrash::Batch::stopWorker()
{
    if (!m_worker)
        return;
    m_worker->stop = true;
    if (m_cache) {
        std::lock_guard lock(m_cache->mutex);
        m_cache->claimed.notify_all();
    }
    m_worker.reset();
}

FreedesktopTrash::Batch& FreedesktopTrash::Batch::operator=(Batch&& other) noexcept
{
    if (this != &other) {
        stopWorker();
        if (m_cache)
            dropClaims(*m_cache, m_id);
        m_cache = std::move(other.m_cache);
        m_id = std::exchange(other.m_id, 0);
        m_worker = std::move(other.m_worker);
    }
    return *this;
}

FreedesktopTrash::Batch::~Batch()
{
    stopWorker();
    if (m_cache)
        dropClaims(*m_cache, m_id);
}

bool FreedesktopTrash::Batch::startsRun(size_t index) const
{
    size_t start = kFirstRun;
    for (size_t run = kFirstRun; start < index;) {
        run = std::min(run * 2, kLongestRun);
        start += run;
    }
    return start == index;
}

size_t FreedesktopTrash::Batch::unused() const
{
    if (!m_cache)
        return 0;
    std::unique_lock lock(m_cache->mutex);
    // Asking for them all lets the batch's thread write them all.
    if (m_cache->batch == m_id && m_cache->plan) {
        m_cache->reached = m_cache->plan->paths.size();
        m_cache->claimed.notify_all();
    }
    m_cache->claimed.wait(lock, [&] { return m_cache->batch != m_id || m_cache->unclaimed.isEmpty(); });
    return m_cache->batch == m_id ? m_cache->claims.size() : 0;
}

void FreedesktopTrash::dropClaims(Cache& cache, uint64_t batch)
{
    std::lock_guard lock(cache.mutex);
    // A later batch took over: its claims are not ours to drop.
    if (cache.batch != batch)
        return;
    for (const auto& [path, claim] : cache.claims)
        if (!claim.drop(cache.plan ? cache.plan->record.get() : nullptr) && cache.plan)
            cache.plan->leftUnsettled();
    cache.claims.clear();
    cache.unclaimed.clear();
    // Every info file it wrote is used or gone, or its record stays: its note goes with it.
    cache.plan.reset();
    cache.claimed.notify_all();
}

FreedesktopTrash::Run FreedesktopTrash::writeRun(const Plan& plan, size_t from, size_t to, Located& previous,
                                                 HeldFolder& held, const std::atomic<bool>* stop) const
{
    Run run;
    run.from = from;
    run.to = to;
    std::vector<PendingClaim> pending;
    for (size_t k = from; k < to && !(stop && *stop); ++k) {
        const QByteArray& clean = plan.paths[k];
        if (plan.insideAnother(clean))
            continue;
        Located at;
        at.name = clean.mid(clean.lastIndexOf('/') + 1);
        struct statx st;
        if (previous.trash && previous.trash->forgotten)
            previous = {};
        if (previous.trash && parentOf(clean) == held.path
            && ::statx(held.fd->get(), at.name.constData(), AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, STATX_MNT_ID, &st) == 0
            && (st.stx_mask & STATX_MNT_ID) && held.mount && st.stx_mnt_id == *held.mount) {
            // The next item of the folder located last, on that folder's mount, goes where that
            // one goes. Should the folder change meanwhile, its move looks at everything again and
            // drops a claim that no longer fits.
            at.trash = previous.trash;
            at.itemPath = joined(previous.realParent, at.name);
            if (TrashPlaces::isWithin(at.trash->root, at.itemPath) || TrashPlaces::isTrashPath(at.itemPath, QByteArray()))
                continue;
            at.recorded = recordedPath(*at.trash, at.itemPath);
        } else {
            Result ignored;
            // What cannot be located now is left to its move, which says why; the next item of
            // its folder is located in full.
            if (!locate(clean, nullptr, at, ignored, &held, plan.record.get())) {
                previous = {};
                held = {};
                continue;
            }
            previous.realParent = at.realParent;
            previous.trash = at.trash;
        }
        // Where an info file could not be taken back after a kill, its move writes its own.
        if (!plan.writesAheadInto(*at.trash))
            continue;
        pending.push_back({clean, at.trash, at.name, at.recorded,
                           TrashInfoFile::contentFor(encodePath(at.recorded), plan.date), 0, {}});
    }
    // The folders of a run are written into only while they are still in place: a Trash moved away
    // is one no viewer lists and no recovery finds. Its items' moves open it again.
    std::vector<const TrashFolders*> inPlace;
    for (const PendingClaim& p : pending) {
        if (p.trash->forgotten || std::find(inPlace.begin(), inPlace.end(), p.trash.get()) != inPlace.end())
            continue;
        if (p.trash->stillInPlace()) {
            inPlace.push_back(p.trash.get());
        } else {
            forget(p.trash);
            previous = {};
        }
    }
    std::erase_if(pending, [](const PendingClaim& p) { return p.trash->forgotten.load(); });
    // Noted, the note on the disk, then named: no info file of the run exists that the record
    // does not name. A name taken meanwhile is noted anew with the next one.
    while (!pending.empty() && !(stop && *stop)) {
        std::vector<PendingClaim> noted;
        for (PendingClaim& p : pending) {
            p.random = p.trash->randomNames();
            p.name = trashName(p.itemName, p.attempt, p.random);
            if (!plan.record->note(p.trash->root, p.name, p.content, p.random))
                break;
            noted.push_back(std::move(p));
        }
        pending.clear();
        if (noted.empty() || !plan.record->flush())
            break;
        // The files of a run are made side by side: each is a file of its own, and their names
        // were noted together. Where the file system's one flush does not reach (FUSE), each file
        // is flushed here, side by side with the others, once a part of the run is made (as many
        // as are held open at once).
        std::vector<int> failed(noted.size(), 0);
        std::vector<BornFile> made(noted.size());
        const bool flushedHere = std::any_of(noted.begin(), noted.end(), [](const PendingClaim& p) {
            return p.trash->flushEachFile;
        });
        const size_t partSize = flushedHere ? kHeldOpen : noted.size();
        for (size_t part = 0; part < noted.size(); part += partSize) {
            const size_t count = std::min(partSize, noted.size() - part);
            std::vector<std::optional<TrashInfoFile>> files(count);
            BoundedFanOut::forEach(count, [&](size_t j) {
                const size_t i = part + j;
                if (m_env.infoFileFails && (failed[i] = m_env.infoFileFails()) != 0)
                    return;
                const TrashFolders& trash = *noted[i].trash;
                files[j].emplace(trash.info.get(), noted[i].content, trash.unnamedFiles,
                                 trash.flushEachFile ? TrashInfoFile::Flush::afterNaming : TrashInfoFile::Flush::no);
                const QByteArray& root = noted[i].trash->root;
                failed[i] = files[j]->name(
                    noted[i].name, plan.record->asideName(joined(root, "info"), noted[i].name + TrashInfoFile::suffix));
                made[i] = files[j]->made();
                // Nothing left to do with it: its descriptors go now.
                if (!trash.flushEachFile)
                    files[j].reset();
            });
            if (flushedHere)
                BoundedFanOut::forEach(count, [&](size_t j) {
                    if (files[j] && failed[part + j] == 0)
                        failed[part + j] = files[j]->flushNamed();
                });
        }
        for (size_t i = 0; i < noted.size(); ++i) {
            PendingClaim& p = noted[i];
            const int e = failed[i];
            if (e == 0) {
                run.claims.emplace(p.path, TrashClaim{p.trash, p.name, p.recorded, made[i], p.content, p.random});
                run.written[p.trash.get()].push_back(p.name + TrashInfoFile::suffix);
            } else if (e == EEXIST && ++p.attempt < kNameAttempts) {
                // An item in files/ without an info file is rare: its name is stepped around.
                pending.push_back(std::move(p));
            }
        }
    }
    return run;
}

void FreedesktopTrash::settleRun(const Plan& plan, Run& run) const
{
    auto& claims = run.claims;
    // One flush per trash folder; where it fails, the moves write info files of their own.
    for (const auto& [folders, names] : run.written) {
        if (TrashInfoFile::flushed(folders->info.get(), names, folders->flushEachFile, m_env.flushing))
            continue;
        for (auto& [path, claim] : claims)
            if (claim.trash.get() == folders)
                claim.recorded.clear();
    }
    // Claims that cannot be used go now, and all of them when the batch is over; their info
    // files are ours.
    std::lock_guard lock(m_cache->mutex);
    const bool current = m_cache->batch == plan.batch;
    for (auto it = claims.begin(); it != claims.end();) {
        if (!current || it->second.recorded.isEmpty() || it->second.trash->forgotten) {
            if (!it->second.drop(plan.record.get()))
                plan.leftUnsettled();
            it = claims.erase(it);
        } else {
            ++it;
        }
    }
    if (!current)
        return;
    m_cache->claims.merge(claims);
    for (size_t k = run.from; k < run.to; ++k)
        m_cache->unclaimed.remove(plan.paths[k]);
    m_cache->claimed.notify_all();
}

FreedesktopTrash::Batch FreedesktopTrash::prepare(const std::vector<QByteArray>& paths) const
{
    auto plan = std::make_shared<Plan>();
    for (const QByteArray& path : paths)
        if (const auto clean = cleanAbsolute(path); clean && *clean != "/" && !plan->listed.contains(*clean)) {
            plan->listed.insert(*clean, plan->paths.size());
            plan->paths.push_back(*clean);
        }
    // A batch of nothing takes no part: the moves meanwhile note what they make themselves.
    if (plan->paths.empty())
        return Batch();
    plan->date = trashDeletionDate(m_env.now ? m_env.now() : std::time(nullptr));
    plan->record = newRecord();

    Batch batch;
    batch.m_cache = m_cache;
    {
        std::lock_guard lock(m_cache->mutex);
        for (const auto& [path, claim] : m_cache->claims)
            if (!claim.drop(m_cache->plan ? m_cache->plan->record.get() : nullptr) && m_cache->plan)
                m_cache->plan->leftUnsettled();
        m_cache->claims.clear();
        batch.m_id = plan->batch = ++m_cache->batch;
        m_cache->unclaimed.clear();
        m_cache->plan = plan;
        m_cache->reached = 0;
        m_cache->awaited = SIZE_MAX;
        // Nothing is written ahead without a record on the disk: each move writes its own.
        if (plan->record && plan->record->onDisk())
            for (const QByteArray& path : plan->paths)
                m_cache->unclaimed.insert(path);
        m_cache->claimed.notify_all();
    }
    if (!plan->record || !plan->record->onDisk())
        return batch;

    Located previous;
    HeldFolder held;
    const size_t first = std::min(plan->paths.size(), kFirstRun);
    {
        Run run = writeRun(*plan, 0, first, previous, held, nullptr);
        settleRun(*plan, run);
    }
    if (first == plan->paths.size())
        return batch;
    batch.m_worker = std::make_unique<Batch::Worker>();
    try {
        if (m_env.threadRefused && m_env.threadRefused())
            throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
        batch.m_worker->thread = std::thread([self = *this, plan, first, previous, held, stop = &batch.m_worker->stop] {
            self.writeAhead(plan, first, previous, held, *stop);
        });
    } catch (const std::system_error&) {
        // No thread to be had (a limit of processes): written ahead, the rest would go beyond
        // the bound. Each of its moves writes its own instead.
        batch.m_worker.reset();
        handBack(*plan, first);
    }
    return batch;
}

std::shared_ptr<TrashClaimRecord> FreedesktopTrash::newRecord() const
{
    std::shared_ptr<TrashClaimRecord> record;
    if (!m_env.claimsFolder.isEmpty())
        record = TrashClaimRecord::create(m_env.claimsFolder);
    if (record)
        return record;
    DiagnosticLog::shared().warning(QStringLiteral("Papierkorb-Einträge können nicht vorgemerkt werden"),
                                    QStringLiteral("FreedesktopTrash"),
                                    {{QStringLiteral("folder"), QFile::decodeName(m_env.claimsFolder)}});
    if (!m_env.claimsFallbackFolder.isEmpty())
        record = TrashClaimRecord::create(m_env.claimsFallbackFolder, false);
    return record;
}

void FreedesktopTrash::handBack(const Plan& plan, size_t from) const
{
    std::lock_guard lock(m_cache->mutex);
    if (m_cache->batch == plan.batch)
        for (size_t k = from; k < plan.paths.size(); ++k)
            m_cache->unclaimed.remove(plan.paths[k]);
    m_cache->claimed.notify_all();
}

// The moves go on meanwhile, and the runs follow them.
void FreedesktopTrash::writeAhead(std::shared_ptr<const Plan> plan, size_t first, Located previous, HeldFolder held,
                                  const std::atomic<bool>& stop) const
{
    Cache& cache = *m_cache;
    size_t from = first;   // the next path to write
    size_t handed = first; // the paths before this one are handed over to the moves
    size_t run = kFirstRun;
    try {
        // A run is flushed while the next one is written; runs are handed over in order.
        std::future<void> settling;
        size_t settlingTo = first;
        while (from < plan->paths.size() && !stop) {
            run = std::min(run * 2, kLongestRun);
            const size_t to = std::min(plan->paths.size(), from + run);
            {
                // Begun only where the whole run stays within the bound: the paths before
                // `reached` - 1 have moved (or failed, their claims dropped), the one before it
                // may be in flight.
                std::unique_lock lock(cache.mutex);
                cache.claimed.wait(lock, [&] {
                    const bool go = stop || cache.batch != plan->batch || to + 1 <= cache.reached + maxAhead;
                    if (!go) {
                        cache.awaited = to + 1 - maxAhead;
                        if (m_env.writerWaits)
                            m_env.writerWaits();
                    }
                    return go;
                });
                if (stop || cache.batch != plan->batch)
                    break;
            }
            auto written = std::make_shared<Run>(writeRun(*plan, from, to, previous, held, &stop));
            if (settling.valid()) {
                settling.get();
                handed = settlingTo;
            }
            try {
                settling = std::async(std::launch::async, [this, &plan, written] { settleRun(*plan, *written); });
                settlingTo = to;
            } catch (const std::system_error&) {
                settleRun(*plan, *written);
                handed = to;
            }
            from = to;
        }
        if (settling.valid()) {
            settling.get();
            handed = settlingTo;
        }
    } catch (...) {
        // Out of memory: what is not handed over yet is moved as without a batch.
    }
    // Cut short: the paths left are moved with info files of their own.
    if (handed < plan->paths.size())
        handBack(*plan, handed);
}

} // namespace drovenkel
