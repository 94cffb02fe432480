#include "csvimport.h"

#include "documents/document.h"
#include "generators/csvtable.h"
#include "platform/lines.h"
#include "platform/readfile.h"
#include "platform/seams.h"
#include "platform/textbox.h"

#include <QDir>
#include <QEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <algorithm>
#include <utility>
#include <QTimer>
#include <QWidget>

namespace generators {

CsvImport::CsvImport(documents::Document &document, QWidget *frame)
    : QObject(frame), m_document(document), m_frame(frame), m_timer(new QTimer(this))
{
    setObjectName(QStringLiteral("CsvImport"));
    m_timer->setInterval(0);
    connect(m_timer, &QTimer::timeout, this, &CsvImport::step);
    if (m_frame)
        m_frame->installEventFilter(this);
}

CsvImport::~CsvImport()
{
    // The frame and its windows are going too; nothing is left to restore.
    m_timer->stop();
}

void CsvImport::start()
{
    if (m_running || m_document.isBusy())
        return;
    platform::FileDialogRequest request;
    request.kind = platform::FileDialogRequest::Open;
    request.filter = kCsvFilter;
    request.filterIndex = 1;
    request.flags = 4096;
    request.fileName = m_lastFileName;
    const QString name = platform::fileDialog(m_frame, request);
    if (name.isEmpty())
        return;
    m_lastFileName = name;

    // Read before anything changes, so that a file that cannot be read leaves no trace.
    QByteArray bytes;
    QString error;
    if (!platform::readRegularFile(name, &bytes, &error)) {
        platform::messageBox(m_frame,
                             QStringLiteral("%1 を読み込めませんでした。\n%2").arg(QDir::toNativeSeparators(name), error),
                             platform::MsgIcon::Warning);
        return;
    }
    platform::TextBox *editor = m_document.showEditor();
    if (!editor)
        return;

    m_running = true;
    m_editor = editor;
    m_bytes = std::move(bytes);
    m_utf8 = hasUtf8Bom(m_bytes);
    m_position = m_utf8 ? 3 : 0;
    m_inserting = false;
    m_table = kCsvTableStart;
    // The table is about twice the file; one allocation up front.
    m_table.reserve(m_bytes.size() * 2 + 64);
    m_selStart = editor->selStart();
    m_selLength = editor->selLength();
    m_wasReadOnly = editor->isReadOnly();
    m_savedCaption = m_document.caption();
    m_percent = -1;
    connect(editor, &QObject::destroyed, this, &CsvImport::editorDestroyed);

    m_shownCaption = kCsvImportCaption;
    m_document.setCaption(m_shownCaption);
    editor->setReadOnly(true);
    // Before the document window's own key handling, which writes its Enter, Space and Ctrl extras.
    editor->addKeyWatcher(this);
    m_document.setBusy(true);
    m_timer->start();
}

void CsvImport::step()
{
    if (!m_running)
        return;
    if (!m_editor) {
        end(false);
        return;
    }
    if (m_inserting)
        insertPieces();
    else
        convert();
}

// Putting the table into the editor costs several times its making (the editor builds an
// object a line): the caption gives the making a fifth of the way.
constexpr int kConvertShare = 20;

void CsvImport::convert()
{
    QElapsedTimer clock;
    clock.start();
    const QByteArrayView all(m_bytes);
    do {
        if (m_position >= m_bytes.size()) {
            m_table += kCsvTableEnd;
            m_bytes.clear();
            beginInsertion();
            return;
        }
        const qsizetype to = csvChunkEnd(all, m_position, m_sliceBytes);
        const QString text = decodeCsv(all.sliced(m_position, to - m_position), m_utf8);
        platform::forEachLine(QStringView(text), [this](QStringView line, bool) { appendCsvRow(line, m_table); });
        m_position = to;
    } while (clock.elapsed() < m_sliceMs);
    const qsizetype body = m_bytes.size() - (m_utf8 ? 3 : 0);
    showProgress(body > 0 ? int((m_position - (m_utf8 ? 3 : 0)) * kConvertShare / body) : kConvertShare);
}

void CsvImport::beginInsertion()
{
    m_inserting = true;
    m_tableDone = 0;
    // The table goes after the selection as it was when the import began, whatever was clicked
    // meanwhile; the caret ends after it.
    m_editor->setSelStart(m_selStart + m_selLength);
    m_insertAt = m_editor->selStart();
    m_insertedFrom = m_insertAt;
    m_wasModified = m_editor->isModified();
    m_editor->beginJoinedChange();
}

void CsvImport::insertPieces()
{
    QElapsedTimer clock;
    clock.start();
    const qsizetype total = m_table.size();
    do {
        if (m_tableDone >= total) {
            end(true);
            return;
        }
        // A piece ends after a line end, so that no CR LF is parted between two pieces; a line
        // longer than a piece is parted anywhere else but inside a surrogate pair.
        qsizetype to = std::min(total, m_tableDone + m_sliceBytes);
        if (to < total) {
            const qsizetype lineEnd = m_table.indexOf(QLatin1Char('\n'), to - 1);
            if (lineEnd >= 0 && lineEnd - m_tableDone < 16 * m_sliceBytes)
                to = lineEnd + 1;
            else
                while (to < total && (m_table[to].isLowSurrogate() || (m_table[to] == u'\n' && m_table[to - 1] == u'\r')))
                    ++to;
        }
        m_editor->setSelStart(m_insertAt);
        m_editor->replaceSelection(QStringView(m_table).sliced(m_tableDone, to - m_tableDone).toString());
        if (!m_editor)
            return;
        m_insertAt = m_editor->selStart();
        m_tableDone = to;
    } while (clock.elapsed() < m_sliceMs);
    showProgress(kConvertShare + int(m_tableDone * (100 - kConvertShare) / std::max<qsizetype>(total, 1)));
}

void CsvImport::showProgress(int percent)
{
    if (percent != m_percent) {
        m_percent = percent;
        // The caption stays the document's when something else has changed it meanwhile.
        if (m_document.caption() == m_shownCaption) {
            m_shownCaption = QStringLiteral("%1 %2%").arg(kCsvImportCaption).arg(percent);
            m_document.setCaption(m_shownCaption);
        }
    }
    emit progressed(percent);
}

void CsvImport::editorDestroyed()
{
    // Half destroyed already: nothing of it is touched.
    m_editor.clear();
    cancel();
}

void CsvImport::cancel()
{
    if (m_running)
        end(false);
}

void CsvImport::end(bool insert)
{
    m_timer->stop();
    m_running = false;
    const bool inserting = std::exchange(m_inserting, false);
    m_bytes.clear();
    m_table.clear();
    m_table.squeeze();
    platform::TextBox *editor = m_editor;
    m_editor.clear();
    if (editor) {
        disconnect(editor, &QObject::destroyed, this, &CsvImport::editorDestroyed);
        editor->removeKeyWatcher(this);
        if (inserting) {
            if (!insert) {
                // Cancelled halfway: what went in comes out, in the same change, so that Undo
                // has nothing to take back and the document is as it was.
                editor->setSelStart(m_insertedFrom);
                editor->setSelLength(m_insertAt - m_insertedFrom);
                editor->replaceSelection(QString());
                editor->setModified(m_wasModified);
            }
            editor->endJoinedChange();
        }
        editor->setReadOnly(m_wasReadOnly);
        if (!insert) {
            editor->setSelStart(m_selStart);
            editor->setSelLength(m_selLength);
        }
    }
    m_document.setBusy(false);
    // A closed document window made the document untitled, with its own caption.
    if (m_document.caption() == m_shownCaption)
        m_document.setCaption(m_savedCaption);
    if (insert && editor)
        editor->ensureCaretVisible();
    emit finished(insert && editor);
}

bool CsvImport::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_frame && event->type() == QEvent::Close)
        cancel();
    if (m_running && watched == m_editor && event->type() == QEvent::KeyPress) {
        // Moving, selecting and copying stay possible; keys that would write wait for the table.
        auto *key = static_cast<QKeyEvent *>(event);
        const bool writes = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter ||
                            key->key() == Qt::Key_Space ||
                            ((key->modifiers() & Qt::ControlModifier) && key->key() >= Qt::Key_A &&
                             key->key() <= Qt::Key_Z);
        if (writes && !key->matches(QKeySequence::Copy) && !key->matches(QKeySequence::SelectAll))
            return true;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace generators
