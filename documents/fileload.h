#pragma once
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>
#include <memory>
#include <optional>
#include <thread>

#include "documents/fileformat.h"
#include "platform/codec.h"

class QTimer;
namespace platform {
class TextBox;
}

namespace documents {

enum class LoadOutcome { Loaded, Failed, Stopped };

// Files at least this large go into the editor over several turns of the event loop (about
// 0.05 s of loading in one go on a desktop machine); smaller ones at once.
qint64 pieceworkBytes();
// Tests use small files.
void setPieceworkBytes(qint64 bytes);

// One load of a file into an editor over several turns of the event loop: a worker thread reads
// and decodes it and cuts it into pieces, which go in a few at a time between events, the editor
// read-only meanwhile (the text box's assignment in pieces). stop() ends it at once with the
// editor as it was before, as does the editor's going away; the worker is waited for only when
// the load itself goes.
class FileLoad : public QObject
{
    Q_OBJECT
public:
    struct Result {
        LoadOutcome outcome = LoadOutcome::Failed;
        platform::DecodeReport report;
        FileFormat format;
    };

    FileLoad(platform::TextBox *editor, const QString &path, std::optional<platform::Encoding> as,
             QObject *parent = nullptr);
    ~FileLoad() override;

    void start();
    void stop();
    bool isRunning() const { return m_running; }
    // What has gone in, 0 to 100.
    int percent() const { return m_percent; }

    // What the worker hands over.
    struct Shared;

signals:
    void progress(int percent);
    // Once, after start(): the load ended as outcome says.
    void finished(const documents::FileLoad::Result &result);

private:
    void step();
    void end(LoadOutcome outcome);

    QPointer<platform::TextBox> m_editor;
    QString m_path;
    std::optional<platform::Encoding> m_as;
    std::shared_ptr<Shared> m_shared;
    std::thread m_worker;
    QTimer *m_timer = nullptr;
    bool m_running = false;
    bool m_begun = false;
    int m_percent = 0;
    QElapsedTimer m_shown; // since the view last caught up
    qsizetype m_inserted = 0;
};

} // namespace documents
