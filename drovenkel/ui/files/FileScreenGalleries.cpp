/*
 * Fills an AppState with invented scan results for the duplicate, download and category screens,
 * and builds the few pictures that need a widget of their own. Most of the functions run a call
 * from Fixtures first, directly or through another function here, and then set their own data over
 * it. duplicatesRefused and duplicatesTakenBack do not: they cut down the groups the state already
 * holds, so the state has to be filled before they are called. The helpers turn short paths, sizes
 * and ages into nodes, groups and category results, and the sheets pick their category by its
 * position in that list.
 */
#include "ui/files/FileScreenGalleries.h"

#include "l10n/L10n.h"
#include "state/AppState.h"
#include "ui/design/Design.h"
#include "ui/design/ScreenCleanupOutcome.h"
#include "ui/design/UiText.h"
#include "ui/files/CategoryView.h"
#include "ui/files/DuplicatesView.h"
#include "ui/registry/Fixtures.h"
#include "ui/registry/ScreenshotCommon.h"

#include <QGridLayout>

namespace drovenkel::FileScreenGalleries {

namespace {

using ScreenshotCommon::MB;
using ScreenshotCommon::kHome;

// Relative to now, so that every picture shows the same age groups.
Date daysAgo(double days)
{
    // A day counts as 86400 seconds, so 3 days lie 259200 seconds before now.
    return Date::fromSecondsSinceReference(Date::now().secondsSinceReferenceDate() - days * 86400);
}

FSNodePtr file(const QString& relative, qint64 size, std::optional<double> modifiedDaysAgo = std::nullopt)
{
    const QString path = relative.startsWith(QLatin1Char('/')) ? relative : kHome + QLatin1Char('/') + relative;
    std::optional<Date> modified;
    if (modifiedDaysAgo)
        modified = daysAgo(*modifiedDaysAgo);
    // The name is the text after the last slash, so a path must not end in one or the name would
    // be empty. The argument before the modification date is the access date, which stays empty
    // here.
    return FSNode::create(QUrl::fromLocalFile(path), path.section(QLatin1Char('/'), -1), false, size, std::nullopt, modified);
}

// The copies share one size and are 40 days apart in age: the first path is 3 days old, the second
// 43, the third 83. The paths must form a group that make accepts, since its result is
// dereferenced at once. The id is new on each call, and the view keeps open cards and keep marks
// by id.
DuplicateGroup group(qint64 size, std::initializer_list<const char*> paths)
{
    std::vector<FSNodePtr> members;
    double age = 3;
    for (const char* p : paths) {
        members.push_back(file(QString::fromUtf8(p), size, age));
        age += 40;
    }
    return *DuplicateGroup::make(QUuid::createUuid(), size, std::move(members), QStringLiteral("0"));
}

// Centres a sheet on a host in the content colour. The host belongs to `parent` and the sheet to
// the host, so the caller deletes neither.
QWidget* stage(QWidget* sheet, QWidget* parent)
{
    auto* host = new QWidget(parent);
    // A child widget does not fill its background by default; without this the Window colour set
    // below would not be painted.
    host->setAutoFillBackground(true);
    QPalette p = host->palette();
    p.setColor(QPalette::Window, Design::color(DKColorRole::content));
    host->setPalette(p);
    auto* grid = new QGridLayout(host);
    sheet->setParent(host);
    // As a plain Qt::Widget the sheet is a child the grid can place; with a window type it would
    // be a top-level window outside the host's picture.
    sheet->setWindowFlags(Qt::Widget);
    grid->addWidget(sheet, 0, 0, Qt::AlignCenter);
    return host;
}

// The order is relied on: categorySheet takes element 0 (video), categoryRescanSheet element 1
// (photo) and archiveSheet element 2 (archive). The totals are written by hand and cover more than
// the listed files: the four videos add up to 11,050 of 48,300 MB.
std::vector<FileCategoryResult> categoryResults(bool withFiles)
{
    const auto top = [&](std::initializer_list<std::pair<const char*, qint64>> files, double firstAge = 20) {
        std::vector<FSNodePtr> nodes;
        // The totals stay and only the file list becomes empty, which is what a restored result
        // looks like.
        if (!withFiles)
            return nodes;
        // Ages grow by 97 days per file, so the four videos are 20, 117, 214 and 311 days old and
        // fall into different age groups.
        double age = firstAge;
        for (const auto& [p, size] : files) {
            nodes.push_back(file(QString::fromUtf8(p), size, age));
            age += 97;
        }
        return nodes;
    };
    std::vector<FileCategoryResult> r;
    r.push_back({FileCategory::video, 48'300 * MB, 212,
                 top({{"Videos/Urlaub 2024/GOPR0412.MP4", 4'100 * MB}, {"Videos/Hochzeit Lena & Tom.mov", 3'600 * MB},
                      {"Downloads/Vortrag-Aufzeichnung.mkv", 1'900 * MB}, {"Videos/Urlaub 2024/GOPR0398.MP4", 1'450 * MB}})});
    r.push_back({FileCategory::photo, 21'700 * MB, 18'402,
                 top({{"Bilder/Export/Panorama-Dolomiten.tif", 612 * MB}, {"Bilder/RAW/2024-08-11/DSC04122.ARW", 48 * MB}})});
    r.push_back({FileCategory::archive, 9'800 * MB, 87,
                 top({{"Downloads/ubuntu-24.04.1-desktop-amd64.iso", 6'100 * MB},
                      {"Backups/projekt-archiv-2023.tar.gz", 1'200 * MB},
                      {"Downloads/=Rechnungen 2024.zip", 820 * MB},
                      {"Downloads/Fotos Weihnachten.7z", 640 * MB},
                      {"Downloads/treiber-paket.rar", 310 * MB},
                      {"Downloads/installer", 120 * MB}})});
    r.push_back({FileCategory::development, 7'200 * MB, 96'310, top({{"Projekte/web/node_modules/.cache/big.pack", 240 * MB}})});
    r.push_back({FileCategory::document, 2'100 * MB, 4'318, top({{"Dokumente/Steuer/2024/Belege.pdf", 86 * MB}})});
    r.push_back({FileCategory::audio, 1'300 * MB, 1'204, top({{"Musik/Live-Mitschnitt.flac", 310 * MB}})});
    r.push_back({FileCategory::other, 90 * MB, 12'001, top({{".local/share/app/state.db", 40 * MB}})});
    return r;
}

} // namespace

void duplicates(AppState& state)
{
    Fixtures::scanned(state);
    std::vector<DuplicateGroup> groups;
    groups.push_back(group(1'480 * MB, {"Videos/Urlaub 2024/GOPR0412.MP4", "Backups/Handy/DCIM/GOPR0412.MP4"}));
    groups.push_back(group(410 * MB, {"Downloads/ubuntu-24.04.1-desktop-amd64.iso", "ISOs/ubuntu-24.04.1-desktop-amd64.iso",
                                       "Desktop/ubuntu-24.04.1-desktop-amd64.iso"}));
    groups.push_back(group(96 * MB, {"Dokumente/Präsentation Q3 final.key", ".cache/thumbnails/Präsentation Q3 final.key"}));
    // The division drops the remainder: i = 0 to 5 give 14 MB, 6 to 11 give 13 MB, and 48 to 52
    // give 6 MB. The sizes fall in steps and stay above zero; with many more rounds they would
    // reach 0 at i = 84.
    for (int i = 0; i < 53; ++i) {
        const QString a = QStringLiteral("Bilder/Export/IMG_%1.jpg").arg(4100 + i);
        const QString b = QStringLiteral("Bilder/Kopie von Export/IMG_%1.jpg").arg(4100 + i);
        // Both files and the group use the same size expression, because the copies in a group are
        // identical; change them together.
        std::vector<FSNodePtr> members{file(a, (14 - i / 6) * MB, 30), file(b, (14 - i / 6) * MB, 31)};
        groups.push_back(*DuplicateGroup::make(QUuid::createUuid(), (14 - i / 6) * MB, std::move(members), QStringLiteral("0")));
    }
    state.setDuplicateGroups(std::move(groups));
    // These candidates are held apart from the exact groups, so restoredDuplicates can empty them
    // and keep the groups.
    state.setFuzzySearchCandidates({file(QStringLiteral("Dokumente/Bericht.pdf"), 2 * MB), file(QStringLiteral("Dokumente/Bericht (1).pdf"), 2 * MB)});
}

namespace {

// The duplicates screen with the first groups of `state` and `first` in place of the first one
// (where given), a few so that the picture shows the screen's height, and a clean-up's result.
QWidget* duplicatesWithOutcome(AppState& state, QWidget* parent, std::optional<DuplicateGroup> first, const CleanupOutcome& outcome)
{
    std::vector<DuplicateGroup> groups = state.duplicateGroups();
    // min keeps the start within the list: of 56 groups the first three stay, of two both stay,
    // and on an empty list nothing is erased.
    groups.erase(groups.begin() + std::min<size_t>(groups.size(), 3), groups.end());
    if (first && !groups.empty())
        groups.front() = std::move(*first);
    state.setDuplicateGroups(std::move(groups));
    auto* view = new DuplicatesView(state, parent);
    // The outcome comes last: the object that shows it is found as a child of the view, so the
    // view has to exist, and new groups set afterwards would replace what the outcome refers to.
    view->findChild<ScreenCleanupOutcome*>()->show(outcome);
    return view;
}

} // namespace

// Nothing is listed as trashed. The failed entry names the backup that stayed, while its reason
// names the kept video, whose path fills the placeholder of the second text.
QWidget* duplicatesRefused(AppState& state, QWidget* parent)
{
    const L10nBundle texts = L10n::bundle(UiText::locale());
    const QString kept = kHome + QStringLiteral("/Videos/Urlaub 2024/GOPR0412.MP4");
    CleanupOutcome outcome;
    outcome.failed.push_back(
        {QUrl::fromLocalFile(kHome + QStringLiteral("/Backups/Handy/DCIM/GOPR0412.MP4")),
         L10n::text(QStringLiteral("Von dieser Gruppe wird nichts verschoben."), texts) + QLatin1Char(' ')
             + L10n::text(QStringLiteral("Die Kopie \"%@\", die bleiben soll, wurde seit der Analyse geändert: Ihr Inhalt "
                                         "gleicht nicht mehr dem der anderen Kopien."),
                          texts, {kept})});
    return duplicatesWithOutcome(state, parent, std::nullopt, outcome);
}

QWidget* duplicatesTakenBack(AppState& state, QWidget* parent)
{
    const L10nBundle texts = L10n::bundle(UiText::locale());
    // A drive that follows links shows the kept video at a second place: the backup went, the
    // second name came back, and the group shows the video's two names.
    const char* kept = "nas/Videos/Urlaub 2024/GOPR0412.MP4";
    const char* secondName = "nas/Alben/Urlaub 2024/GOPR0412.MP4";
    CleanupOutcome outcome;
    outcome.trashed.push_back(QUrl::fromLocalFile(kHome + QStringLiteral("/nas/Backups/GOPR0412.MP4")));
    outcome.bytesFreed = 1'480 * MB;
    // The paths fill the placeholders in order, first the kept copy, then the second name. The
    // failed entry itself is the second name, since that is the copy put back.
    outcome.failed.push_back(
        {QUrl::fromLocalFile(kHome + QLatin1Char('/') + QString::fromUtf8(secondName)),
         L10n::text(QStringLiteral("Die Kopie \"%@\", die bleiben soll, ist auf diesem Datenträger dieselbe Datei wie \"%@\": "
                                   "Diese Kopie liegt wieder an ihrem Platz."),
                    texts,
                    {kHome + QLatin1Char('/') + QString::fromUtf8(kept), kHome + QLatin1Char('/') + QString::fromUtf8(secondName)})});
    // The new first group holds the two names left after the backup went. Its size equals
    // bytesFreed, as exactly one copy of 1,480 MB was removed.
    return duplicatesWithOutcome(state, parent, group(1'480 * MB, {kept, secondName}), outcome);
}

// Each group has one copy below .cache. A group without such a path would put a card on the screen
// and spoil the picture of a fully hidden list.
void duplicatesInSystemFolders(AppState& state)
{
    Fixtures::scanned(state);
    state.setDuplicateGroups({group(96 * MB, {"Dokumente/Präsentation Q3 final.key", ".cache/thumbnails/Präsentation Q3 final.key"}),
                              group(12 * MB, {"Bilder/Logo.png", ".cache/evolution/Logo.png"})});
}

void restoredDuplicates(AppState& state)
{
    // Has to run first: it sets the candidates that the next call empties, and it runs the scan
    // fixture before the last scan's date is read.
    duplicates(state);
    state.setFuzzySearchCandidates({});
    state.setCacheDate(state.lastScanDate());
}

// Adds one group each of high, medium and low confidence. Unlike exact copies, the members differ
// in size, for example 2,100,000, 2,080,000 and 2,150,000 bytes.
void duplicatesWithFuzzy(AppState& state)
{
    duplicates(state);
    std::vector<FuzzyDuplicateGroup> fuzzy;
    fuzzy.push_back(*FuzzyDuplicateGroup::make(QUuid::createUuid(),
                                               {file(QStringLiteral("Dokumente/Bericht.pdf"), 2'100'000), file(QStringLiteral("Dokumente/Bericht (1).pdf"), 2'080'000),
                                                file(QStringLiteral("Downloads/Bericht-final.pdf"), 2'150'000)},
                                               FuzzyConfidence::high, 0.92, 0.97));
    fuzzy.push_back(*FuzzyDuplicateGroup::make(QUuid::createUuid(),
                                               {file(QStringLiteral("Musik/Live-Mitschnitt.flac"), 310 * MB), file(QStringLiteral("Musik/Live-Mitschnitt_v2.flac"), 290 * MB)},
                                               FuzzyConfidence::medium, 0.81, 0.93));
    fuzzy.push_back(*FuzzyDuplicateGroup::make(QUuid::createUuid(),
                                               {file(QStringLiteral("Projekte/logo.svg"), 40'000), file(QStringLiteral("Projekte/logo-alt.svg"), 31'000)},
                                               FuzzyConfidence::low, 0.7, 0.77));
    state.setFuzzyDuplicateGroups(std::move(fuzzy));
}

void downloads(AppState& state)
{
    Fixtures::scanned(state);
    using T = DownloadEntry::FileType;
    // The type is given by hand and not worked out from the name. An empty age leaves the entry
    // without a date, as for notizen.txt.
    const auto entry = [](const char* name, qint64 size, T type, std::optional<double> age) {
        std::optional<Date> modified;
        if (age)
            modified = daysAgo(*age);
        return DownloadEntry(QUrl::fromLocalFile(kHome + QStringLiteral("/Downloads/") + QString::fromUtf8(name)), QString::fromUtf8(name), size,
                             modified, type);
    };
    state.setDownloadEntries({
        entry("ubuntu-24.04.1-desktop-amd64.iso", 6'100 * MB, T::archive, 420),
        entry("Vortrag-Aufzeichnung.mkv", 1'900 * MB, T::video, 30),
        entry("steam_latest.deb", 980 * MB, T::other, 610),
        entry("Fotos Weihnachten.7z", 640 * MB, T::archive, 350),
        entry("podcast-folge-112.mp3", 82 * MB, T::audio, 200),
        entry("Mietvertrag_unterschrieben.pdf", 3 * MB, T::document, 12),
        entry("Screenshot 2025-11-02 142233.png", 2 * MB, T::image, 40),
        entry("IMG_20240712_181530.jpg", 4 * MB, T::image, 500),
        entry("rechnung-2024-03.pdf", 400'000, T::document, 700),
        entry("notizen.txt", 12'000, T::document, std::nullopt),
    });
}

void categories(AppState& state)
{
    Fixtures::scanned(state);
    state.setCategoryResults(categoryResults(true));
}

void cachedCategories(AppState& state)
{
    Fixtures::cached(state);
    state.setCategoryResults(categoryResults(false));
}

// Fills the state itself, so it needs no earlier call, and anything set before in the category
// results is replaced.
QWidget* categorySheet(AppState& state, QWidget* parent)
{
    categories(state);
    return stage(new CategoryDetailSheet(state.categoryResults()[0]), parent);
}

// Shows photos with a total of 18,402 files but an empty list, because cachedCategories leaves the
// lists out.
QWidget* categoryRescanSheet(AppState& state, QWidget* parent)
{
    cachedCategories(state);
    return stage(new CategoryDetailSheet(state.categoryResults()[1]), parent);
}

QWidget* archiveSheet(AppState& state, QWidget* parent)
{
    categories(state);
    return stage(new ArchiveDetailSheet(state, state.categoryResults()[2]), parent);
}

} // namespace drovenkel::FileScreenGalleries
