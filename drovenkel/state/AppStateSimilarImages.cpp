/*
 * Runs the similar-image scan in two stages: a background walk that collects the folder's entries,
 * then a scanner run over them whose reports are published through the setters. Each start makes a
 * new run ID, and both callbacks compare against it, so reports of a replaced run are dropped.
 * Cancelling goes to the walk's handle and to the stored cancel function, and the ending itself
 * arrives through the callbacks.
 */
#include "state/AppState.h"

#include "analysis/files/SimilarImagesScanner.h"
#include "platform/UuidText.h"

namespace drovenkel {

namespace {

bool isTerminal(const SimilarImagesScanProgress& p)
{
    using Kind = SimilarImagesScanProgress::Phase::Kind;
    const Kind k = p.phase.kind();
    return k == Kind::done || k == Kind::cancelled || k == Kind::failed;
}

} // namespace

void AppState::startSimilarImagesScan(const QUrl& folder)
{
    // One scan at a time: a new one replaces the one still running.
    cancelSimilarImagesScan();
    const QUuid runID = newUuid();
    setSimilarImagesRunID(runID);
    setIsScanningSimilarImages(true);
    setSimilarImagesHasRun(true);
    setSimilarImageGroups({});
    setSimilarImagesProgress(std::nullopt);

    const TaskHandle walk = TaskHandle::create();
    m_similarImagesWalk = walk;
    // Copied into the task, so the background walk does not read this object's members.
    auto collect = m_services.collectSimilarImageEntries;
    runInBackground(
        this,
        [collect, folder, walk] {
            if (collect)
                return collect(folder, walk);
            return SimilarImagesScanner::collectFolderEntries(folder.toLocalFile(), walk.stopToken());
        },
        [this, runID, walk](Outcome<std::vector<FSNodePtr>> entries) {
            // Checked before the handle is cleared, since a late result of a replaced walk would
            // otherwise drop the newer run's handle.
            if (!m_similarImagesRunID || *m_similarImagesRunID != runID)
                return;
            m_similarImagesWalk.reset();
            // Clearing the run ID also closes the run: any later report of it fails the ID check.
            // The progress callback keeps its own copy of this function.
            const auto finish = [this](SimilarImagesScanProgress last) {
                setSimilarImagesProgress(std::move(last));
                setIsScanningSimilarImages(false);
                setSimilarImagesRunID(std::nullopt);
                m_cancelSimilarImagesRun = {};
            };
            // Tested before the outcome, so a cancelled walk ends as cancelled whether it returned
            // entries or an error.
            if (walk.isCancelled()) {
                finish({SimilarImagesScanProgress::Phase::Kind::cancelled, 0, 0, {}});
                return;
            }
            if (!m_similarImagesScanner)
                m_similarImagesScanner = m_services.makeSimilarImagesScanner ? m_services.makeSimilarImagesScanner()
                                                                             : std::make_unique<SimilarImagesScanner>();
            // A folder that cannot be walked ends the scan with its reason.
            if (!entries.ok()) {
                // Rethrown to tell the error types apart: a DrovenkelError is passed on whole,
                // anything else falls through to the description text below.
                try {
                    std::rethrow_exception(entries.error);
                } catch (const DrovenkelError& e) {
                    finish({SimilarImagesScanProgress::Phase::failed(e), 0, 0, {}});
                    return;
                } catch (...) {
                }
                finish({SimilarImagesScanProgress::Phase::failed(errorInfoOf(entries.error).description), 0, 0, {}});
                return;
            }
            std::vector<FSNodePtr> nodes = std::move(*entries.value);
            const SimilarImagesScanner::Run run = m_similarImagesScanner->scan(
                std::move(nodes), SimilarImagesScanner::kDefaultThreshold, this,
                [this, runID, finish](const SimilarImagesScanProgress& p) {
                    if (!m_similarImagesRunID || *m_similarImagesRunID != runID)
                        return;
                    if (!isTerminal(p)) {
                        setSimilarImagesProgress(p);
                        return;
                    }
                    // Only a completed run publishes groups; after a cancel or failure the list
                    // stays empty as the start left it.
                    if (p.phase.kind() == SimilarImagesScanProgress::Phase::Kind::done)
                        setSimilarImageGroups(p.groups);
                    finish(p);
                });
            m_cancelSimilarImagesRun = [run] { run.cancel(); };
        });
}

void AppState::cancelSimilarImagesScan()
{
    if (m_similarImagesWalk)
        m_similarImagesWalk->cancel();
    if (m_cancelSimilarImagesRun)
        m_cancelSimilarImagesRun();
    // A cancel with nothing running changes nothing; a running scan ends with its record.
}

} // namespace drovenkel
