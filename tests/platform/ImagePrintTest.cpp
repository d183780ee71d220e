/*
 * Exercises picture prints from end to end: which files yield one, how far apart two prints are,
 * how prints survive being turned into bytes, and how helper processes compute them. Test pictures
 * are synthetic, so no sample images are needed; they are saved into a temporary directory or
 * handed to ImagePrint directly. The matching tests share one boundary: a distance below 0.2 means
 * the same picture, and 0.2 or more means different ones. Tests that need files create their own
 * directory, so they share no state and can run in any order.
 */
#include "ImageFixtures.h"

#include "platform/ImageDecoding.h"
#include "platform/ImagePrint.h"
#include "platform/ImagePrinter.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace drovenkel;
using namespace drovenkel::testing;

namespace {

// A file without a print counts as 1.0, far above the 0.2 boundary, so a check that two copies
// match also fails when one of them could not be read. Paths go through QFile::encodeName because
// ofFile takes the file name as bytes, not as a QString.
float distanceOf(const QString& a, const QString& b)
{
    const auto pa = ImagePrint::ofFile(QFile::encodeName(a));
    const auto pb = ImagePrint::ofFile(QFile::encodeName(b));
    if (!pa || !pb)
        return 1.0f;
    return ImagePrint::distance(*pa, *pb);
}

} // namespace

// Every hostile or broken file gets no print, quickly, and takes nothing else down.
TEST(ImageDecoding, HostileFilesHaveNoPrint)
{
    QTemporaryDir dir;
    const QString good = dir.filePath("good.jpg");
    ASSERT_TRUE(syntheticPhoto(1).save(good, "JPEG", 90));
    // The encoded bytes are kept so that the truncated row can cut a real JPEG in half: its header
    // is intact and only the picture data ends early.
    const QByteArray jpeg = readAll(good);

    // Each row creates its own obstacle at the given path, since some are not regular files. The
    // maker returns void, which the ASSERT macros need inside a lambda; a failing one leaves only
    // the lambda, and the loop goes on to the print.
    struct Row {
        const char* name;
        std::function<void(const QString&)> make;
    };
    // Pixel counts matter more than file sizes here: 20000 by 20000 is already 400 million pixels,
    // and 16000 by 16000 is 256 million. The fifo has no writer, so an ordinary blocking open for
    // reading would wait forever. The link points at the good picture, so it has to be refused for
    // being a link and not for its content.
    const std::vector<Row> rows{
        {"truncated.jpg", [&](const QString& p) { writeFile(p, jpeg.left(jpeg.size() / 2)); }},
        {"empty.jpg", [](const QString& p) { writeFile(p, {}); }},
        {"huge-header.png", [](const QString& p) { writeFile(p, pngHeaderOnly(100000, 100000)); }},
        {"too-many-pixels.png", [](const QString& p) { writeFile(p, pngHeaderOnly(20000, 20000)); }},
        {"bomb.png", [](const QString& p) { writeFile(p, zeroPngBomb(16000, 16000)); }},
        {"text.jpg", [](const QString& p) { writeFile(p, "this is not a picture\n"); }},
        {"garbage-after-magic.png", [](const QString& p) { writeFile(p, QByteArray("\x89PNG\r\n\x1A\n", 8) + QByteArray(4096, 'x')); }},
        {"svg-named.png", [](const QString& p) {
             writeFile(p, "<svg xmlns='http://www.w3.org/2000/svg' width='10' height='10'><rect width='10' height='10'/></svg>");
         }},
        {"fifo.jpg", [](const QString& p) { ASSERT_EQ(::mkfifo(QFile::encodeName(p).constData(), 0600), 0); }},
        {"folder.jpg", [](const QString& p) { ASSERT_TRUE(QDir().mkpath(p)); }},
        {"link.jpg", [&](const QString& p) { ASSERT_TRUE(QFile::link(good, p)); }},
        {"missing.jpg", [](const QString&) {}},
    };
    for (const Row& row : rows) {
        const QString path = dir.filePath(row.name);
        row.make(path);
        // Started only after the file exists, so the cost of building a large test file is not
        // charged to the refusal.
        QElapsedTimer timer;
        timer.start();
        EXPECT_FALSE(ImagePrint::ofFile(QFile::encodeName(path))) << row.name;
        // Refused from the header or the first bytes, not after decoding gigapixels.
        EXPECT_LT(timer.elapsed(), 5000) << row.name;
    }
    // The good file still prints after all the refusals. This also shows that the target of
    // link.jpg is readable, so that row was refused because of the link.
    EXPECT_TRUE(ImagePrint::ofFile(QFile::encodeName(good)));
}

// The content decides the format, never the name.
TEST(ImageDecoding, FormatsByContent)
{
    QTemporaryDir dir;
    const QImage photo = syntheticPhoto(2);
    const struct {
        const char* name;
        const char* format;
        ImageDecoding::Format expected;
    } rows[] = {
        {"a.jpg", "JPEG", ImageDecoding::Format::jpeg}, {"a.png", "PNG", ImageDecoding::Format::png},
        {"a.tiff", "TIFF", ImageDecoding::Format::tiff},
        {"a.webp", "WEBP", ImageDecoding::Format::webp}, {"a.bmp", "BMP", ImageDecoding::Format::bmp},
        {"png-named.jpg", "PNG", ImageDecoding::Format::png},
    };
    // PNG is lossless, so the reference holds the exact pixels and any distance measured below
    // comes from the other format's encoding.
    const QString reference = dir.filePath("reference.png");
    ASSERT_TRUE(photo.save(reference, "PNG"));
    for (const auto& row : rows) {
        const QString path = dir.filePath(row.name);
        // The format is passed explicitly, so Qt ignores the extension; that is how png-named.jpg
        // comes to hold PNG data.
        ASSERT_TRUE(photo.save(path, row.format)) << row.name;
        // Sniffing sees at most the first 64 bytes, so it has to decide from the start of the file
        // alone.
        EXPECT_EQ(ImageDecoding::sniff(readAll(path).left(64)), row.expected) << row.name;
        EXPECT_LT(distanceOf(reference, path), 0.2f) << row.name;
    }
    // Qt writes no GIF: a one-pixel one made by hand.
    const QString gif = dir.filePath("pixel.gif");
    writeFile(gif, QByteArray("GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\xff\xff\x00\x00\x00,\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02D\x01\x00;", 35));
    EXPECT_EQ(ImageDecoding::sniff(readAll(gif)), ImageDecoding::Format::gif);
    EXPECT_TRUE(ImagePrint::ofFile(QFile::encodeName(gif)));
}

// Copies of one picture stay below 0.2; different pictures stay at or above it.
TEST(ImagePrint, CopiesMatchAndDifferentPicturesDoNot)
{
    QTemporaryDir dir;
    const QImage photo = syntheticPhoto(7);
    const QString original = dir.filePath("original.jpg");
    ASSERT_TRUE(photo.save(original, "JPEG", 92));

    // A quality of -1 leaves the choice to Qt's default. The crop takes 3% off the right edge
    // only, and it multiplies before dividing because 97 / 100 alone is 0 in integers: a width of
    // 800 would keep 776.
    const struct {
        const char* name;
        QImage image;
        const char* format;
        int quality;
    } copies[] = {
        {"half.jpg", photo.scaled(photo.size() / 2, Qt::IgnoreAspectRatio, Qt::SmoothTransformation), "JPEG", 90},
        {"quarter.jpg", photo.scaled(photo.size() / 4, Qt::IgnoreAspectRatio, Qt::SmoothTransformation), "JPEG", 90},
        {"q40.jpg", photo, "JPEG", 40},
        {"lossless.png", photo, "PNG", -1},
        {"cropped.jpg", photo.copy(0, 0, photo.width() * 97 / 100, photo.height()), "JPEG", 90},
        {"brighter.jpg", adjusted(photo, 1.1, 0), "JPEG", 90},
        {"darker.jpg", adjusted(photo, 0.9, 0), "JPEG", 90},
    };
    for (const auto& copy : copies) {
        const QString path = dir.filePath(copy.name);
        ASSERT_TRUE(copy.image.save(path, copy.format, copy.quality));
        EXPECT_LT(distanceOf(original, path), 0.2f) << copy.name;
    }
    // Stored turned a quarter, with the EXIF tag that turns it upright again.
    const QString turned = dir.filePath("turned.jpg");
    QTransform quarter;
    // A negative angle turns counterclockwise in Qt. Orientation 6 tells the reader to turn the
    // stored picture a quarter clockwise, which cancels it, so the print matches only if the tag
    // is honoured.
    quarter.rotate(-90);
    ASSERT_TRUE(photo.transformed(quarter).save(turned, "JPEG", 92));
    writeFile(turned, withExifOrientation(readAll(turned), 6));
    EXPECT_LT(distanceOf(original, turned), 0.2f);

    for (int seed = 20; seed < 26; ++seed) {
        const QString other = dir.filePath(QStringLiteral("other-%1.jpg").arg(seed));
        ASSERT_TRUE(syntheticPhoto(seed).save(other, "JPEG", 92));
        EXPECT_GE(distanceOf(original, other), 0.2f) << seed;
    }
    // Flat pictures have no shapes or edges to compare, so only their brightness can keep black
    // and white apart.
    QImage black(400, 300, QImage::Format_RGB32), white(400, 300, QImage::Format_RGB32);
    black.fill(Qt::black);
    white.fill(Qt::white);
    const auto pb = ImagePrint::ofImage(black), pw = ImagePrint::ofImage(white);
    ASSERT_TRUE(pb && pw);
    EXPECT_GE(ImagePrint::distance(*pb, *pw), 0.2f);
    EXPECT_EQ(ImagePrint::distance(*pb, *pb), 0.0f);
}

// Pages of one layout share margins, lines and paragraph shapes; only their words differ. A
// copy of a page (re-encoded, scaled) matches it; another page of the layout does not.
TEST(ImagePrint, PagesOfTextAreToldApartButTheirCopiesAreNot)
{
    QTemporaryDir dir;
    // The save is checked with EXPECT because ASSERT cannot be used in a lambda that returns a
    // value. Callers have to test the result before they dereference it.
    const auto printOf = [&](const QImage& image, const QString& name, const char* format, int quality) {
        const QString path = dir.filePath(name);
        EXPECT_TRUE(image.save(path, format, quality)) << qPrintable(name);
        return ImagePrint::ofFile(QFile::encodeName(path));
    };
    for (int layout = 0; layout < 3; ++layout) {
        SCOPED_TRACE(layout);
        // Filled anew for each layout, so the comparison below pairs only pages that share a
        // layout, the hardest case to tell apart.
        std::vector<ImagePrint> pages;
        for (int seed = 1; seed <= 6; ++seed) {
            const QImage page = syntheticTextPage(seed, layout);
            // The base name has no extension, and each copy appends its own ending: layout 0 and
            // seed 1 give page-0-1.png for the original and page-0-1-q92.jpg for a copy.
            const QString name = QStringLiteral("page-%1-%2").arg(layout).arg(seed);
            const auto original = printOf(page, name + QStringLiteral(".png"), "PNG", -1);
            ASSERT_TRUE(original);
            pages.push_back(*original);
            const struct {
                const char* name;
                QImage image;
                const char* format;
                int quality;
            } copies[] = {
                {"-q92.jpg", page, "JPEG", 92},
                {"-q60.jpg", page, "JPEG", 60},
                {"-half.jpg", page.scaled(page.size() / 2, Qt::IgnoreAspectRatio, Qt::SmoothTransformation), "JPEG", 85},
                {"-larger.jpg", page.scaled(page.size() * 3 / 2, Qt::IgnoreAspectRatio, Qt::SmoothTransformation), "JPEG", 90},
                {"-smaller.jpg", page.scaled(page.size() * 11 / 20, Qt::IgnoreAspectRatio, Qt::SmoothTransformation), "JPEG", 85},
            };
            for (const auto& copy : copies) {
                const auto print = printOf(copy.image, name + QLatin1String(copy.name), copy.format, copy.quality);
                ASSERT_TRUE(print) << copy.name;
                EXPECT_LT(ImagePrint::distance(*original, *print), 0.2f) << seed << copy.name;
            }
        }
        // Starting b after a compares each pair once and never a page with itself; six pages make
        // 15 pairs.
        for (size_t a = 0; a < pages.size(); ++a)
            for (size_t b = a + 1; b < pages.size(); ++b)
                EXPECT_GE(ImagePrint::distance(pages[a], pages[b]), 0.2f) << a << ' ' << b;
    }
}

// Thumbnails of invoices of one template have fewer pixels than the page grid has cells: their
// fields are gone, and what is left of the grid is the template. They join no document.
TEST(ImagePrint, ThumbnailsOfFormsAreTooCoarseToJoin)
{
    const std::vector<const char*> amounts{"1,250.00", "310.40", "87.15"};
    // The first two forms differ only in their number, while the third differs in number, date and
    // amounts.
    const QImage forms[] = {syntheticForm("2024-00137", "2024-03-05", amounts), syntheticForm("2024-00842", "2024-03-05", amounts),
                            syntheticForm("2024-00138", "2024-04-11", {"960.00", "1,420.10", "55.00"})};
    for (const int percent : {10, 12}) {
        std::vector<ImagePrint> thumbnails;
        for (const QImage& form : forms) {
            const auto print = ImagePrint::ofImage(form.scaled(form.size() * percent / 100, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
            // The print must still carry a page grid, so that the distances below test how a
            // coarse grid is handled and not the lack of one.
            ASSERT_TRUE(print && print->hasPage()) << percent;
            thumbnails.push_back(*print);
        }
        for (size_t a = 0; a < thumbnails.size(); ++a)
            for (size_t b = a + 1; b < thumbnails.size(); ++b)
                EXPECT_GE(ImagePrint::distance(thumbnails[a], thumbnails[b]), 0.2f) << percent << "% " << a << ' ' << b;
    }
}

TEST(ImagePrint, BytesRoundTripAndRejectOthers)
{
    const auto print = ImagePrint::ofImage(syntheticPhoto(3));
    ASSERT_TRUE(print);
    const QByteArray bytes = print->toBytes();
    EXPECT_EQ(ImagePrint::fromBytes(bytes), print);
    // One byte short, one byte too many, and the right length with wrong content: neither a
    // plausible start nor a matching size is enough.
    EXPECT_FALSE(ImagePrint::fromBytes(bytes.left(bytes.size() - 1)));
    EXPECT_FALSE(ImagePrint::fromBytes(bytes + 'x'));
    EXPECT_FALSE(ImagePrint::fromBytes(QByteArray(bytes.size(), '\x80')));
    // A page carries its page grid, whole, and a picture that is not mostly background never does.
    const auto page = ImagePrint::ofImage(syntheticTypesetPage(1, 2));
    ASSERT_TRUE(page);
    ASSERT_TRUE(page->hasPage());
    const QByteArray pageBytes = page->toBytes();
    EXPECT_EQ(ImagePrint::fromBytes(pageBytes), page);
    EXPECT_FALSE(ImagePrint::fromBytes(pageBytes.left(pageBytes.size() - 1)));
    // A page of this many pixels keeps its sharp grid too; without it the bytes are no print.
    ASSERT_EQ(pageBytes.size(), bytes.size() + ImagePrint::kSharpPageBytes);
    EXPECT_FALSE(ImagePrint::fromBytes(pageBytes.left(bytes.size() + ImagePrint::kPageBytes)));
    // The page part is whole, but it is attached to the print of a photo, so the two halves
    // contradict each other.
    EXPECT_FALSE(ImagePrint::fromBytes(bytes + pageBytes.mid(bytes.size())));
    QByteArray turned = pageBytes;
    // Changes only the first byte of the page part; the length and everything else stay valid, so
    // the value itself has to be checked.
    turned[bytes.size()] = 2;
    EXPECT_FALSE(ImagePrint::fromBytes(turned));
    // The calibrated scale keeps its ends and its order.
    EXPECT_EQ(ImagePrint::calibrated(0), 0.0f);
    EXPECT_FLOAT_EQ(ImagePrint::calibrated(ImagePrint::rawFor(0.2f)), 0.2f);
    EXPECT_LE(ImagePrint::calibrated(100), 1.0f);
    // NaN compares false with everything, so it would slip past both sides of the 0.2 boundary if
    // it were passed through.
    EXPECT_EQ(ImagePrint::calibrated(std::nanf("")), 0.0f);
}

// The helper process answers as the program would, and its failures cost one picture only.
TEST(ImagePrinter, HelperProcessesFailPerPicture)
{
    QTemporaryDir dir;
    const QString picture = dir.filePath("p.png");
    ASSERT_TRUE(syntheticPhoto(4).save(picture, "PNG"));
    const QByteArray path = QFile::encodeName(picture);

    // Only the worker is kept, not what helpers() returned, so the worker has to be usable on its
    // own.
    auto worker = ImagePrinter::helpers(QStringLiteral(DROVENKEL_IMAGEPRINT_HELPER), 10000)->makeWorker();
    EXPECT_EQ(worker->print(path), ImagePrint::ofFile(path));
    // A refused picture between two good ones shows that the worker still pairs each answer with
    // its own request.
    EXPECT_FALSE(worker->print(QFile::encodeName(dir.filePath("missing.png"))));
    EXPECT_EQ(worker->print(path), ImagePrint::ofFile(path)); // still in step

    // A helper that hangs is stopped after the time-out; one that dies answers nothing.
    const QString hang = dir.filePath("hang.sh");
    // With exec, sleep takes over the shell's process, so stopping the helper stops the sleep as
    // well and leaves no child behind.
    writeFile(hang, "#!/bin/sh\nexec sleep 600\n");
    QFile::setPermissions(hang, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString die = dir.filePath("die.sh");
    writeFile(die, "#!/bin/sh\nexit 3\n");
    QFile::setPermissions(die, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    for (const QString& program : {hang, die}) {
        auto w = ImagePrinter::helpers(program, 300)->makeWorker();
        EXPECT_FALSE(w->print(path)) << qPrintable(program);
        // The second request shows that one failure leaves the worker usable: it again gives an
        // empty answer and does not throw.
        EXPECT_FALSE(w->print(path)) << qPrintable(program);
    }
    // No helper at all: the scan must learn that nothing can be printed.
    auto missing = ImagePrinter::helpers(dir.filePath("nowhere"), 300)->makeWorker();
    EXPECT_THROW(missing->print(path), ImagePrinter::Unavailable);
}
