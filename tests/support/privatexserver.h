#pragma once
#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace testsupport {

// An X server of one's own on a free display, when Xvfb is there: the program's own platform,
// with its OpenGL driver, rather than the offscreen one, which has neither. Header only, so that
// the benchmarks use it too. It never resets: a server resets when its last client leaves, and
// drops a client that is connecting just then (the program starting while xdotool looks at the
// screen).
class PrivateXServer
{
public:
    PrivateXServer()
    {
        m_server.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"),
                                                QStringLiteral("-noreset"),
                                                QStringLiteral("-nolisten"), QStringLiteral("tcp"),
                                                QStringLiteral("-screen"), QStringLiteral("0"),
                                                QStringLiteral("1280x1024x24")});
        if (!m_server.waitForStarted(5000))
            return;
        QByteArray out;
        while (!out.contains('\n') && m_server.waitForReadyRead(10000))
            out += m_server.readAllStandardOutput();
        bool ok = false;
        const int number = out.trimmed().toInt(&ok);
        if (ok)
            m_display = QStringLiteral(":%1").arg(number);
    }
    ~PrivateXServer()
    {
        if (m_server.state() == QProcess::NotRunning)
            return;
        m_server.terminate();
        if (!m_server.waitForFinished(5000))
            m_server.kill();
        m_server.waitForFinished(5000);
    }
    PrivateXServer(const PrivateXServer &) = delete;
    PrivateXServer &operator=(const PrivateXServer &) = delete;

    // Empty when no server could be started.
    QString display() const { return m_display; }

private:
    QProcess m_server;
    QString m_display;
};

} // namespace testsupport
