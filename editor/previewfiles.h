#pragma once
#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QString>

namespace editor {

// The preview files one run of the program wrote. Only a file written here and unchanged
// since is ever replaced or removed; anything else at the preview's name (a file that was
// there before, one changed since, a link, a folder) is the user's and stays as it is.
// Safe to use from several threads: the live preview writes its file off the GUI thread.
class PreviewFiles
{
public:
    // name: the file name the preview prefers in every folder, such as "Temp.htm".
    explicit PreviewFiles(QString name);

    // Writes bytes as the preview of folder: to the preferred name when nothing stands there
    // or it is ours, otherwise to the first free "<base>-<n>.<suffix>" beside it, so that
    // relative links still work. An older file of ours in that folder goes. Returns the path
    // written; empty on failure, with error saying why.
    QString write(const QString &folder, const QByteArray &bytes, QString *error = nullptr);

    // Whether path is a file written here and unchanged since.
    bool owns(const QString &path) const;

    // Removes every file written here that is still as it was written, and forgets them all.
    void removeAll();

private:
    struct Written {
        QString path;
        QString folder;
        quint64 device = 0;
        quint64 inode = 0;
        qint64 size = -1;
        qint64 modifiedSec = 0;
        qint64 modifiedNsec = 0;
        QByteArray digest;
    };
    static bool stillAsWritten(const Written &file);
    const Written *find(const QString &path) const;

    QString m_name;
    mutable QMutex m_mutex;
    QList<Written> m_written;
};

// The program's own set, behind writePreviewFile() and deletePreviewFile().
PreviewFiles &previewFiles();

} // namespace editor
