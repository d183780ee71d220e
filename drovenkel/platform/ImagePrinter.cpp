/*
 * Turns picture paths into prints, either by decoding in the calling process or by asking a
 * separate helper process over its standard streams. A printer holds just settings and hands out
 * workers. A helper worker owns its process and handles one request at a time: it writes a frame,
 * then gathers the reply until it is whole. A picture that crashes or stalls the helper gets no
 * print and costs that process, which the next request replaces; a helper that will not start
 * raises Unavailable instead.
 */
#include "platform/ImagePrinter.h"

#include "platform/ImagePrintProtocol.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QProcess>

namespace drovenkel {

namespace {

class InProcessWorker final : public ImagePrinter::Worker {
public:
    std::optional<ImagePrint> print(const QByteArray& path) override { return ImagePrint::ofFile(path); }
};

class InProcessPrinter final : public ImagePrinter {
public:
    std::unique_ptr<Worker> makeWorker() const override { return std::make_unique<InProcessWorker>(); }
};

// Talks to one helper process; starts it on first use and again after it crashed or was
// stopped for taking too long.
class HelperWorker final : public ImagePrinter::Worker {
public:
    HelperWorker(QString program, int timeoutMs) : m_program(std::move(program)), m_timeoutMs(timeoutMs) {}
    ~HelperWorker() override { stop(); }

    std::optional<ImagePrint> print(const QByteArray& path) override
    {
        if (!ensureRunning())
            throw ImagePrinter::Unavailable("the image helper cannot be started");
        m_process->write(ImagePrintProtocol::request(path));
        QByteArray reply;
        // One limit is shared by all the waits for this picture. It begins after ensureRunning, so
        // start-up time is not charged to the picture.
        QDeadlineTimer deadline(m_timeoutMs);
        for (;;) {
            // A reply can arrive in pieces, so they gather here and the whole is parsed again each
            // round.
            reply += m_process->readAllStandardOutput();
            if (const auto parsed = ImagePrintProtocol::parseReply(reply); parsed.complete) {
                // A reply with 3 payload bytes takes 5; if 7 have come, the other 2 would pass for
                // the start of the next picture's answer.
                if (reply.size() != parsed.length) { // more than one answer: out of step
                    stop();
                    return std::nullopt;
                }
                return parsed.print;
            }
            if (m_process->state() != QProcess::Running || deadline.hasExpired()
                || !m_process->waitForReadyRead(static_cast<int>(std::max<qint64>(1, deadline.remainingTime())))) {
                // The last bytes may have come in just as the process ended or the time ran out,
                // so they are read before giving up.
                if (m_process->bytesAvailable() > 0)
                    continue;
                stop(); // crashed or hung on this picture: it has no print
                return std::nullopt;
            }
        }
    }

private:
    bool ensureRunning()
    {
        if (m_process && m_process->state() == QProcess::Running)
            return true;
        stop();
        m_process = std::make_unique<QProcess>();
        m_process->setProgram(m_program);
        m_process->setProcessChannelMode(QProcess::SeparateChannels);
        m_process->setStandardErrorFile(QProcess::nullDevice());
        m_process->start(QIODevice::ReadWrite);
        if (m_process->waitForStarted(10000)) {
            m_failedStarts = 0;
            return true;
        }
        // Failures one and two raise the count to 1 and 2 and retry by recursion; the third makes
        // it 3 and gives up. The count then stays, so a later call tries just once unless that
        // start succeeds.
        stop();
        // One failed start may be a passing shortage; three in a row mean it cannot work.
        return ++m_failedStarts < 3 && ensureRunning();
    }

    void stop()
    {
        if (!m_process)
            return;
        // A hung helper may not react to a gentler signal. The wait lets it exit before the
        // QProcess object goes.
        if (m_process->state() != QProcess::NotRunning) {
            m_process->kill();
            m_process->waitForFinished(5000);
        }
        m_process.reset();
    }

    QString m_program;
    int m_timeoutMs;
    std::unique_ptr<QProcess> m_process;
    int m_failedStarts = 0;
};

class HelperPrinter final : public ImagePrinter {
public:
    HelperPrinter(QString program, int timeoutMs) : m_program(std::move(program)), m_timeoutMs(timeoutMs) {}
    std::unique_ptr<Worker> makeWorker() const override { return std::make_unique<HelperWorker>(m_program, m_timeoutMs); }

private:
    QString m_program;
    int m_timeoutMs;
};

} // namespace

std::shared_ptr<const ImagePrinter> ImagePrinter::inProcess() { return std::make_shared<InProcessPrinter>(); }

std::shared_ptr<const ImagePrinter> ImagePrinter::helpers(QString program, int timeoutMs)
{
    return std::make_shared<HelperPrinter>(std::move(program), timeoutMs);
}

std::shared_ptr<const ImagePrinter> ImagePrinter::standard()
{
    constexpr int kTimeoutMs = 10000;
    const QString dir = QCoreApplication::applicationDirPath();
    // Beside the program when installed; in the build tree the helper sits with the application.
    for (const QString& candidate : {dir + QStringLiteral("/drovenkel-imageprint"),
                                     dir + QStringLiteral("/../app/drovenkel-imageprint"),
                                     dir + QStringLiteral("/../libexec/drovenkel/drovenkel-imageprint")}) {
        const QFileInfo info(candidate);
        if (info.isFile() && info.isExecutable())
            return helpers(info.canonicalFilePath(), kTimeoutMs);
    }
    return inProcess();
}

} // namespace drovenkel
