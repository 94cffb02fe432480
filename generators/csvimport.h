#pragma once
#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>

class QTimer;
class QWidget;
namespace documents {
class Document;
}
namespace platform {
class TextBox;
}

namespace generators {

inline const QString kCsvFilter = QStringLiteral("CSV(*.csv)|*.csv|すべて(*.*)|*.*");
inline const QString kCsvImportCaption = QStringLiteral("ＣＳＶファイル読み込み中...");

// The CSV import of the frame's menu: asks for a file, reads it and converts it a piece at a
// time between events, then puts the table in after the selection a piece at a time too, the
// pieces being one change for Undo. While it
// runs the document is busy (its commands are off) and the editor cannot be typed into;
// closing the frame or the document window cancels it with nothing inserted.
class CsvImport : public QObject
{
    Q_OBJECT
public:
    // frame: the window its dialogs belong to; closing it cancels a running import.
    CsvImport(documents::Document &document, QWidget *frame);
    ~CsvImport() override;

    void start();
    void cancel();
    bool isRunning() const { return m_running; }
    // The table is made and going into the editor, a piece a turn.
    bool isInserting() const { return m_running && m_inserting; }

    // Bytes converted before the import lets events in again, at most (tests and benchmarks).
    void setSliceBytes(qsizetype bytes) { m_sliceBytes = qMax<qsizetype>(bytes, 1); }
    // Time one turn may take before it lets events in.
    void setSliceMilliseconds(int ms) { m_sliceMs = ms; }

signals:
    // After the table was inserted (true) or the import cancelled (false).
    void finished(bool inserted);
    // After each turn, with the share of the file done in percent.
    void progressed(int percent);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void step();
    void editorDestroyed();
    void convert();
    void beginInsertion();
    void insertPieces();
    void end(bool insert);
    void showProgress(int percent);

    documents::Document &m_document;
    QWidget *m_frame;
    QTimer *m_timer;
    QString m_lastFileName; // the import's own dialog remembers its last file
    bool m_running = false;

    QPointer<platform::TextBox> m_editor;
    QString m_savedCaption;
    QString m_shownCaption;
    bool m_wasReadOnly = false;
    int m_selStart = 0;
    int m_selLength = 0;

    QByteArray m_bytes;
    qsizetype m_position = 0;
    bool m_utf8 = false;
    QString m_table;
    bool m_inserting = false;
    qsizetype m_tableDone = 0; // characters of the table already in the editor
    int m_insertAt = 0;        // offset where the next piece goes
    int m_insertedFrom = 0;    // offset where the table began
    bool m_wasModified = false;
    qsizetype m_sliceBytes = 64 * 1024;
    int m_sliceMs = 20;
    int m_percent = -1;
};

} // namespace generators
