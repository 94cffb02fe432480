#include "fileload.h"

#include "platform/packedtext.h"
#include "platform/readfile.h"
#include "platform/textbox.h"
#include "platform/textencoding.h"

#include <QElapsedTimer>
#include <QTimer>
#include <atomic>
#include <deque>
#include <mutex>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <vector>

namespace documents {
namespace {

qint64 g_pieceworkBytes = 2'000'000;

// Characters a piece has, about: a few milliseconds of Qt's work each.
constexpr qsizetype kPieceChars = 128 * 1024;
// The longest stretch of putting pieces in before events are let in again.
constexpr qint64 kSliceMs = 40;
// How often the scroll bar catches up while pieces go in.
constexpr qint64 kShowMs = 1000;
// How often to look again while the worker has nothing ready.
constexpr int kWaitMs = 4;

} // namespace

qint64 pieceworkBytes() { return g_pieceworkBytes; }
void setPieceworkBytes(qint64 bytes) { g_pieceworkBytes = bytes; }

// What the worker hands over; everything under the mutex but stop.
struct FileLoad::Shared {
    std::mutex mutex;
    struct Piece {
        QString text;      // in the editor's form
        qsizetype read = 0; // characters of the decoded file it was
    };
    std::deque<Piece> pieces;
    qsizetype total = -1; // characters of the decoded file
    bool done = false;
    bool failed = false;
    bool markers = false;
    platform::DecodeReport report;
    FileFormat format;
    std::shared_ptr<const platform::PackedText> packed;
    std::atomic<bool> stop{false};
};

namespace {

void work(const std::shared_ptr<FileLoad::Shared> &shared, const QString &path, std::optional<platform::Encoding> as);

} // namespace

FileLoad::FileLoad(platform::TextBox *editor, const QString &path, std::optional<platform::Encoding> as,
                   QObject *parent)
    : QObject(parent), m_editor(editor), m_path(path), m_as(as), m_shared(std::make_shared<Shared>())
{
    m_timer = new QTimer(this);
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, &FileLoad::step);
}

FileLoad::~FileLoad()
{
    m_shared->stop = true;
    if (m_running && m_editor && m_begun)
        m_editor->cancelAssignment();
    if (m_worker.joinable())
        m_worker.join();
}

void FileLoad::start()
{
    if (m_running || m_worker.joinable())
        return;
    m_running = true;
    // Read-only from now, not from the first piece: what is typed while the file is read would
    // be lost with the text it went into.
    if (m_editor) {
        m_editor->beginAssignment();
        m_begun = true;
    }
    m_worker = std::thread([shared = m_shared, path = m_path, as = m_as] { work(shared, path, as); });
    m_timer->start(kWaitMs);
}

void FileLoad::stop()
{
    if (m_running)
        end(LoadOutcome::Stopped);
}

void FileLoad::end(LoadOutcome outcome)
{
    m_running = false;
    m_timer->stop();
    m_shared->stop = true;
    Result result;
    result.outcome = outcome;
    if (outcome == LoadOutcome::Loaded) {
        std::lock_guard lock(m_shared->mutex);
        result.report = m_shared->report;
        result.format = std::move(m_shared->format);
    }
    if (m_editor && m_begun && outcome != LoadOutcome::Loaded)
        m_editor->cancelAssignment();
    m_begun = false;
    emit finished(result);
}

void FileLoad::step()
{
    if (!m_running)
        return;
    if (!m_editor) {
        end(LoadOutcome::Stopped);
        return;
    }
    QElapsedTimer slice;
    slice.start();
    for (;;) {
        QString piece;
        qsizetype read = 0;
        bool done = false, failed = false;
        qsizetype total = -1;
        {
            std::lock_guard lock(m_shared->mutex);
            if (!m_shared->pieces.empty()) {
                piece = std::move(m_shared->pieces.front().text);
                read = m_shared->pieces.front().read;
                m_shared->pieces.pop_front();
            }
            done = m_shared->done && m_shared->pieces.empty();
            failed = m_shared->failed;
            total = m_shared->total;
        }
        if (failed) {
            end(LoadOutcome::Failed);
            return;
        }
        if (!piece.isEmpty()) {
            m_editor->appendAssigned(piece);
            m_inserted += read;
#ifdef __GLIBC__
            // The piece was made on the worker, whose heap keeps what is freed there resident:
            // given back as the load goes, the text is not held twice at its end.
            piece = QString();
            malloc_trim(0);
#endif
        }
        if (done && read == 0) {
            std::shared_ptr<const platform::PackedText> packed;
            bool markers = false;
            {
                std::lock_guard lock(m_shared->mutex);
                packed = m_shared->packed;
                markers = m_shared->markers;
            }
            // Marking costs a pass over the text, so a clean text goes in unmarked.
            if (!markers)
                m_editor->clearUndecodedByteMarks();
            m_editor->finishAssignment(std::move(packed));
            m_begun = false;
            if (markers)
                m_editor->markUndecodedBytes();
            m_editor->setModified(false);
            m_percent = 100;
            end(LoadOutcome::Loaded);
            return;
        }
        const int percent = total > 0 ? int(std::min<qsizetype>(99, m_inserted * 100 / total)) : 0;
        if (percent != m_percent) {
            m_percent = percent;
            emit progress(percent);
            // Whoever was told may have stopped it.
            if (!m_running)
                return;
        }
        if (read == 0) {
            m_timer->start(kWaitMs);
            return;
        }
        if (slice.elapsed() >= kSliceMs) {
            // Now and then: each time the view lays out the last screenful, and keeps it.
            if (!m_shown.isValid() || m_shown.elapsed() >= kShowMs) {
                m_editor->showPieces();
                m_shown.start();
            }
            m_timer->start(0);
            return;
        }
    }
}

namespace {

void work(const std::shared_ptr<FileLoad::Shared> &shared, const QString &path, std::optional<platform::Encoding> as)
{
    const auto fail = [&] {
        std::lock_guard lock(shared->mutex);
        shared->failed = shared->done = true;
    };
    QByteArray bytes;
    if (!platform::readRegularFile(path, &bytes)) {
        fail();
        return;
    }
    if (shared->stop)
        return;
    platform::TextFile file = as ? platform::readText(bytes, *as) : platform::readText(bytes);
    bytes = QByteArray();
    {
        std::lock_guard lock(shared->mutex);
        shared->markers = file.report.undecodedBytes > 0 || !file.isText;
        shared->report = file.report;
        shared->format.encoding = file.encoding;
        shared->format.lineEnds = std::move(file.lineEnds);
        shared->format.detection = std::move(file.detection);
        shared->format.forms = std::move(file.forms);
    }
    if (shared->stop)
        return;
    const qsizetype n = file.text.size();
    {
        std::lock_guard lock(shared->mutex);
        shared->total = n;
    }
    // Pieces end after a line end where one is near, so that most go in as whole lines and
    // each can be put in the editor's form by itself (a CR LF or a surrogate pair never parted).
    std::vector<qsizetype> cuts{0};
    while (cuts.back() < n) {
        const qsizetype at = cuts.back();
        qsizetype end = std::min(n, at + kPieceChars);
        if (end < n) {
            const qsizetype lineEnd = file.text.indexOf(u'\n', end);
            if (lineEnd >= 0 && lineEnd - at < 4 * kPieceChars) {
                end = lineEnd + 1;
            } else {
                if (file.text.at(end - 1) == u'\r' || (file.text.at(end).isLowSurrogate() && file.text.at(end - 1).isHighSurrogate()))
                    --end;
            }
        }
        cuts.push_back(end);
    }
    // Cut from the end, the whole giving back what each piece took (a large block shrinks in
    // place), so that the text is held about once, not twice, while it is cut.
    std::vector<QString> pieces(cuts.size() - 1);
    for (size_t i = pieces.size(); i-- > 0 && !shared->stop;) {
        pieces[i] = file.text.sliced(cuts[i], cuts[i + 1] - cuts[i]);
        file.text.truncate(cuts[i]);
        file.text.squeeze();
    }
    file.text = QString();
    // The undo history's copy of the text: edited a piece at a time, if ever, so compressed.
    platform::PackedText::Builder builder(true);
    for (size_t i = 0; i < pieces.size(); ++i) {
        if (shared->stop)
            return;
        QString &piece = pieces[i];
        platform::TextBox::toPlainForm(piece);
        builder.append(piece);
        std::lock_guard lock(shared->mutex);
        shared->pieces.push_back({std::move(piece), cuts[i + 1] - cuts[i]});
    }
    auto packed = std::make_shared<const platform::PackedText>(builder.finish());
    std::lock_guard lock(shared->mutex);
    shared->packed = std::move(packed);
    shared->done = true;
}

} // namespace

} // namespace documents
