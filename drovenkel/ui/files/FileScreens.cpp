/*
 * Registers the junk, large files, search and similar images screens, and supplies the invented
 * states their screenshots are taken in. registerScreens ties each section to a function that
 * makes its view, then lists pictures by name, with a function that fills the state and, in most
 * cases, a target to open. The fixtures start from Fixtures::scanned and set their own results
 * over it. Similar images need pixels too: their paths go into a shared table, and the decoder
 * given to ThumbnailLoader paints the matching picture when a thumbnail is asked for.
 */
#include "ui/files/FileScreens.h"

#include "analysis/files/SimilarImagesScanner.h"
#include "platform/ImageDecoding.h"
#include "platform/ThumbnailLoader.h"
#include "platform/UuidText.h"
#include "state/AppState.h"
#include "ui/files/JunkView.h"
#include "ui/files/LargeFilesView.h"
#include "ui/files/SearchResultsView.h"
#include "ui/files/SimilarImagesView.h"
#include "ui/registry/ScreenRegistry.h"
#include "ui/registry/Fixtures.h"
#include "ui/registry/ScreenshotCommon.h"

#include <QBuffer>
#include <QHash>
#include <QImage>
#include <QImageReader>
#include <QPainter>

namespace drovenkel {

namespace {

using ScreenshotCommon::MB;

// `name` and `description` are passed on unchanged, be it a text key such as
// junk.item.npm-cache.name or a plain name such as thumbnails. `category` is the id of the
// category the item is put into.
JunkItem junkItem(const QString& path, const QString& name, const QString& description, const QString& category,
                  RiskLevel risk, qint64 size)
{
    return {newUuid(), QUrl::fromLocalFile(path), name, description, category, risk, size};
}

// A picture for the screenshots: a few shapes on a gradient, varied by `seed`.
QImage paintPicture(int seed, int width)
{
    // The picture is 4:3: a width of 640 gives a height of 480, and 320 gives 240.
    QImage image(width, width * 3 / 4, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient sky(0, 0, 0, image.height());
    // The remainder keeps the hue within 0 to 359, which fromHsv needs, as long as `seed` is not
    // negative. Seed 1 gives hue 240 at the top and 70 at the bottom, seed 3 gives 320 and 150.
    sky.setColorAt(0, QColor::fromHsv((200 + seed * 40) % 360, 120, 230));
    sky.setColorAt(1, QColor::fromHsv((30 + seed * 40) % 360, 160, 200));
    p.fillRect(image.rect(), sky);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromHsv((seed * 70) % 360, 200, 120));
    // Shapes are placed by fractions of the image's size, so one seed at widths 640 and 480 gives
    // the same scene at two scales. That is what makes the members of a fixture group look alike.
    p.drawEllipse(QPointF(image.width() * 0.35, image.height() * 0.6), image.width() * 0.2, image.width() * 0.2);
    p.setBrush(QColor(40, 60, 40));
    p.drawRect(QRectF(0, image.height() * 0.8, image.width(), image.height() * 0.2));
    // Ends painting before the image is handed back, so that no painter is still at work on it.
    p.end();
    return image;
}

// The fixture's pictures exist only in memory: the gallery writes nothing outside the folder it
// is given. Each is encoded in its name's format and read back as a thumbnail would be, so it
// shows the compression a real file has.
struct FixturePicture {
    // Chooses the hues; pictures with the same seed show the same scene.
    int seed = 0;
    // In pixels, before encoding and any scaling; the height follows from it.
    int width = 0;
};

// Made on the first call and kept until the program ends, so the pictures of several fixtures add
// up.
QHash<QString, FixturePicture>& fixturePictures()
{
    static QHash<QString, FixturePicture> pictures;
    return pictures;
}

// Answers for paths in `pictures` and leaves any other to the loader's own decoding. A known
// picture is painted, encoded into memory, decoded again and, if still too large, scaled to fit
// `size`.
QImage fixtureThumbnail(const QHash<QString, FixturePicture>& pictures, const QString& path, QSize size)
{
    const auto found = pictures.constFind(path);
    if (found == pictures.constEnd())
        return ThumbnailLoader::decodeThumbnail(path, size);
    // Only the lower-case ending .png gives PNG; any other name is encoded as JPEG. Writer and
    // reader get the same format, so the two cannot disagree.
    const QByteArray format = path.endsWith(QLatin1String(".png")) ? QByteArrayLiteral("png") : QByteArrayLiteral("jpeg");
    QByteArray bytes;
    // Both buffers work on `bytes` through a pointer: `out` fills it and `in` reads it, so it has
    // to outlive them.
    QBuffer out(&bytes);
    out.open(QIODevice::WriteOnly);
    paintPicture(found->seed, found->width).save(&out, format.constData());
    QBuffer in(&bytes);
    in.open(QIODevice::ReadOnly);
    QImageReader reader(&in, format);
    // The reader can tell the size before it decodes the pixels, so a smaller target is chosen
    // first; it has an effect only when set before read.
    const QSize target = ImageDecoding::scaledTarget(reader.size(), std::min(size.width(), size.height()));
    // Not every image format can scale while reading. Where it cannot, the picture is decoded at
    // full size and the last step below scales it.
    if (target != reader.size() && reader.supportsOption(QImageIOHandler::ScaledSize))
        reader.setScaledSize(target);
    const QImage image = reader.read().convertToFormat(QImage::Format_RGB32);
    // A picture that already fits is never enlarged. One that is still too large keeps its
    // proportions: at 4:3, a limit of 256 x 256 gives 256 x 192.
    if (image.width() <= size.width() && image.height() <= size.height())
        return image;
    return image.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

// Enters a picture in the table, renews the loader's decoder and returns the full path for use in
// an entry. The same path entered again takes the later seed and width.
QString fixturePicture(const QString& folder, const QString& name, int seed, int width)
{
    const QString path = folder + QLatin1Char('/') + name;
    // Comes before setDecoder, whose function copies the table at that moment; in the other order
    // this picture would be unknown to it.
    fixturePictures().insert(path, {seed, width});
    // Each decoder reads its own copy of the table: the loader's threads use it while a later
    // fixture adds to the shared one.
    ThumbnailLoader::shared().setDecoder([pictures = fixturePictures()](const QString& file, QSize size) {
        return fixtureThumbnail(pictures, file, size);
    });
    return path;
}

// `size` is only the figure the entry carries; it is not measured from the painted picture.
SimilarImageEntry picture(const QString& path, qint64 size, int daysAgo)
{
    SimilarImageEntry e;
    e.id = newUuid();
    e.url = QUrl::fromLocalFile(path);
    e.fileSize = size;
    // 86400.0 makes this a floating-point product; as whole numbers it would overflow a 32-bit int
    // from 24,856 days on.
    e.contentModificationDate = Date::fromSecondsSinceReference(Date::now().secondsSinceReferenceDate() - daysAgo * 86400.0);
    return e;
}

// The age sets the access date; the modification date stays empty. Without an age the node has
// neither.
FSNodePtr fileNode(const QString& path, qint64 size, std::optional<double> accessedDaysAgo)
{
    std::optional<Date> accessed;
    if (accessedDaysAgo)
        accessed = Date::fromSecondsSinceReference(Date::now().secondsSinceReferenceDate() - *accessedDaysAgo * 86400);
    return FSNode::create(QUrl::fromLocalFile(path), path.section(QLatin1Char('/'), -1), false, size, accessed, std::nullopt);
}

} // namespace

void FileScreens::largeFilesFixture(AppState& state)
{
    Fixtures::scanned(state);
    const QString home = QStringLiteral("/home/anna");
    // Last opened 600 to 1,400 days ago, while the files that appear only in the list of large
    // ones were opened at most 120 days ago.
    std::vector<FSNodePtr> forgotten{
        fileNode(home + QStringLiteral("/Videos/Hochzeit-2019-Rohmaterial.mov"), 48 * MB * 1000, 900),
        fileNode(home + QStringLiteral("/Downloads/ubuntu-22.04.3-desktop-amd64.iso"), 4900 * MB, 600),
        fileNode(home + QStringLiteral("/Backups/alte-festplatte-2018.tar.gz"), 3100 * MB, 1400)};
    // Two forgotten files appear here as well, taken from the first list, so both lists show the
    // same node. The entries run from the largest to the smallest, 48,000 MB down to 950 MB.
    std::vector<FSNodePtr> largest{
        forgotten[0],
        fileNode(home + QStringLiteral("/.local/share/containers/storage/overlay/l/vm-disk.qcow2"), 21 * MB * 1000, 2),
        fileNode(home + QStringLiteral("/Videos/Urlaub-Kroatien-4K.mp4"), 9800 * MB, 40),
        forgotten[1],
        fileNode(home + QStringLiteral("/Musik/Sammlung.flac"), 2400 * MB, 120),
        fileNode(home + QStringLiteral("/Dokumente/Steuer/Belege-2024-gescannt.pdf"), 1100 * MB, 10),
        fileNode(home + QStringLiteral("/Projekte/render/frames.zip"), 950 * MB, 75)};
    // Moved only now, because `largest` has taken elements 0 and 1 from it; moved earlier, it
    // would have nothing left to take.
    state.setForgottenFiles(std::move(forgotten));
    state.setLargeFiles(std::move(largest));
}

void FileScreens::searchFixture(AppState& state)
{
    Fixtures::scanned(state);
    const QString home = QStringLiteral("/home/anna");
    state.setSearchResults({fileNode(home + QStringLiteral("/Dokumente/Rechnungen/Rechnung-2024-03-Strom.pdf"), 184000, {}),
                            fileNode(home + QStringLiteral("/Dokumente/Rechnungen/Rechnung-2024-07-Internet.pdf"), 96000, {}),
                            fileNode(home + QStringLiteral("/Downloads/Rechnung_Handwerker_Bad_Sanierung_final_v2_unterschrieben.pdf"), 2300000, {}),
                            fileNode(home + QStringLiteral("/Rechnung.pdf"), 51000, {})});
    state.setGlobalSearchResults({GlobalSearchResult(AppSection::search),
                                  GlobalSearchResult(GlobalSearchResult::StorageSourceHit{QStringLiteral("documents"), QStringLiteral("Dokumente"), 0})});
    state.setSearchText(QStringLiteral("Rechnung"));
    // The term is held in two places, the state and the current navigation context, and both need
    // the same word. The context changed is the one open at this moment.
    state.navigation().updateContext([](NavigationContext& c) { c.searchText = QStringLiteral("Rechnung"); });
}

void FileScreens::similarImagesFixture(AppState& state)
{
    Fixtures::scanned(state);
    // The folder need not exist: it only forms the paths under which the pictures are looked up in
    // the table.
    const QString folder = QStringLiteral("/tmp/drovenkel-screenshot-pictures");
    std::vector<SimilarImageGroup> groups;
    // Where make returns nothing for a list of members, the group is left out and the others still
    // appear.
    const auto group = [&](std::vector<SimilarImageEntry> members) {
        if (auto g = SimilarImageGroup::make(newUuid(), std::move(members)))
            groups.push_back(std::move(*g));
    };
    // Both members use seed 1 and differ in width, file size and age, as an original and its
    // edited copy would.
    group({picture(fixturePicture(folder, QStringLiteral("IMG_2041.jpg"), 1, 640), 4200000, 40),
           picture(fixturePicture(folder, QStringLiteral("IMG_2041 (bearbeitet).jpg"), 1, 480), 2900000, 12)});
    group({picture(fixturePicture(folder, QStringLiteral("Strand-Sonnenuntergang-mit-einem-sehr-langen-Dateinamen.png"), 3, 640), 8100000, 200),
           picture(fixturePicture(folder, QStringLiteral("Strand-Kopie.png"), 3, 600), 7900000, 190),
           picture(fixturePicture(folder, QStringLiteral("Strand-klein.png"), 3, 320), 1200000, 5)});
    state.setSimilarImagesHasRun(true);
    SimilarImagesScanProgress done;
    done.phase = SimilarImagesScanProgress::Phase::Kind::done;
    // The three counters get the same value, so the finished search reads as 14 of 14.
    done.completed = done.total = done.qualified = 14;
    state.setSimilarImagesProgress(done);
    state.setSimilarImageGroups(std::move(groups));
}

namespace {

// The four categories of the junk analysis, each of whose places could be read.
std::vector<JunkCategoryStatus> junkStatusesAllRead()
{
    // The ids match those of the categories in junkFixture, and the logs entry has to stay last,
    // because junkFixture changes the status of the last one.
    const SourceStatus read = SourceStatus::available();
    return {{QStringLiteral("system-caches"), QStringLiteral("junk.category.system"), QStringLiteral("internaldrive"), read},
            {QStringLiteral("developer"), QStringLiteral("junk.category.developer"), QStringLiteral("terminal"), read},
            {QStringLiteral("browser"), QStringLiteral("junk.category.browser"), QStringLiteral("globe"), read},
            {QStringLiteral("logs"), QStringLiteral("junk.category.logs"), QStringLiteral("list.bullet.clipboard"), read}};
}

} // namespace

void FileScreens::junkFixture(AppState& state)
{
    Fixtures::scanned(state);
    const QString home = QStringLiteral("/home/anna");
    JunkCategory system{QStringLiteral("system-caches"), QStringLiteral("junk.category.system"), QStringLiteral("internaldrive"), {}};
    // Items take their category's id from `system` itself, so the two cannot differ.
    system.items = {junkItem(home + QStringLiteral("/.cache/thumbnails"), QStringLiteral("thumbnails"),
                             QStringLiteral("junk.item.app-cache.description"), system.id, RiskLevel::low, 612 * MB),
                    junkItem(home + QStringLiteral("/.cache/mozilla/firefox/x1y2z3.default-release/cache2"),
                             QStringLiteral("junk.item.firefox-cache.name"), QStringLiteral("junk.item.firefox-cache.description"),
                             system.id, RiskLevel::low, 1240 * MB)};
    JunkCategory developer{QStringLiteral("developer"), QStringLiteral("junk.category.developer"), QStringLiteral("terminal"), {}};
    developer.items = {junkItem(home + QStringLiteral("/.npm/_cacache"), QStringLiteral("junk.item.npm-cache.name"),
                                QStringLiteral("junk.item.npm-cache.description"), developer.id, RiskLevel::medium, 3800 * MB),
                       junkItem(home + QStringLiteral("/.gradle/caches"), QStringLiteral("junk.item.gradle-cache.name"),
                                QStringLiteral("junk.item.gradle-cache.description"), developer.id, RiskLevel::high, 2600 * MB)};
    // As on a home here: the crash reports' place exists only on a Mac.
    auto statuses = junkStatusesAllRead();
    statuses.back().status = SourceStatus::notOnThisSystem(QStringLiteral("junk.reason.noFolders"));
    state.setJunkStatuses(std::move(statuses));
    // Only two of the four ids get a category. The browser's status stays at read without one,
    // which stands for a place that was looked at and held nothing.
    state.setJunkCategories({system, developer});
}

void FileScreens::registerScreens()
{
    using ScreenRegistry::registerScreenshot;
    ScreenRegistry::registerSection(AppSection::junk, [](AppState& s, QWidget* p) -> QWidget* { return new JunkView(s, p); });
    const auto junk = NavigationTarget::fromSection(AppSection::junk);
    registerScreenshot({QStringLiteral("junk"), junkFixture, junk, {}});
    registerScreenshot({QStringLiteral("junk-empty"),
                        [](AppState& s) {
                            // Statuses without categories mean that everything was read and
                            // nothing found. The picture junk-not-checked sets no statuses, and
                            // that is the difference between the two.
                            Fixtures::scanned(s);
                            s.setJunkStatuses(junkStatusesAllRead());
                        },
                        junk, {}});
    // Nothing found where the scan could look, one category it could not look at.
    registerScreenshot({QStringLiteral("junk-unchecked"),
                        [](AppState& s) {
                            // Run for its statuses, one of which is not available; the categories
                            // it sets are then emptied, so this order is needed.
                            junkFixture(s);
                            s.setJunkCategories({});
                        },
                        junk, {}});
    // A scan that did not get to the junk analysis.
    registerScreenshot({QStringLiteral("junk-not-checked"), Fixtures::scanned, junk, {}});

    ScreenRegistry::registerSection(AppSection::largeFiles, [](AppState& s, QWidget* p) -> QWidget* { return new LargeFilesView(s, p); });
    const auto large = NavigationTarget::fromSection(AppSection::largeFiles);
    registerScreenshot({QStringLiteral("large-files"), largeFilesFixture, large, {}});
    registerScreenshot({QStringLiteral("large-files-empty"), Fixtures::scanned, large, {}});

    ScreenRegistry::registerSection(AppSection::search, [](AppState& s, QWidget* p) -> QWidget* { return new SearchResultsView(s, p); });
    const auto search = NavigationTarget::fromSection(AppSection::search);
    registerScreenshot({QStringLiteral("search"), Fixtures::scanned, search, {}});
    // `search` is captured by value, because this function runs after registerScreens has returned
    // and its local variables are gone.
    registerScreenshot({QStringLiteral("search-results"),
                        [search](AppState& s) {
                            // This picture has no target of its own and opens the screen here.
                            // That has to come before searchFixture, which writes the term into
                            // the current context.
                            s.navigate(search, NavigationSource::menu);
                            searchFixture(s);
                        },
                        std::nullopt, {}});
    registerScreenshot({QStringLiteral("search-error"),
                        [](AppState& s) {
                            Fixtures::scanned(s);
                            s.setSearchError(FileSearchError::invalidRegularExpression(QStringLiteral("missing closing parenthesis at offset 9")));
                        },
                        search, {}});

    ScreenRegistry::registerSection(AppSection::similarImages, [](AppState& s, QWidget* p) -> QWidget* { return new SimilarImagesView(s, p); });
    const auto similar = NavigationTarget::fromSection(AppSection::similarImages);
    registerScreenshot({QStringLiteral("similar-images"), similarImagesFixture, similar, {}});
    registerScreenshot({QStringLiteral("similar-images-start"), Fixtures::scanned, similar, {}});
    registerScreenshot({QStringLiteral("similar-images-failed"),
                        [](AppState& s) {
                            Fixtures::scanned(s);
                            // The search counts as run although it failed; the picture
                            // similar-images-start leaves this unset.
                            s.setSimilarImagesHasRun(true);
                            SimilarImagesScanProgress failed;
                            // The message comes from the scanner, so the picture shows the
                            // scanner's own wording and follows any change to it.
                            failed.phase = SimilarImagesScanProgress::Phase::failed(SimilarImagesScanner::printerUnavailableMessage());
                            s.setSimilarImagesProgress(failed);
                        },
                        similar, {}});
}

} // namespace drovenkel
