/*
 * Runs the program's real main window inside a throwaway application folder, with its dialogs,
 * clock, beeps and URL opening answered from a script. enter() builds that environment and leave()
 * undoes it, while start() creates the frame in between. The installed lambdas take answers from
 * the front of the SeamScript queues and record what was asked, so a test fills the queues before
 * the action that needs them. The remaining helpers drive the widgets by object name or synthetic
 * events and read back text, files and messages.
 */
#include "fixture.h"
#include "files.h"

#include "editor/browse.h"
#include "platform/codec.h"
#include "platform/profile.h"
#include "platform/textbox.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QInputMethodEvent>
#include <QMdiSubWindow>
#include <QMimeData>
#include <QProcess>
#include <QDropEvent>
#include <unistd.h>

namespace testsupport {

ReadOnlyFolder::ReadOnlyFolder(const QString &path) : m_path(path)
{
    if (geteuid() == 0) {
        // Permissions do not stop root; the immutable attribute does, where the file system has it.
        m_immutable = QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+i"), path}) == 0;
        m_active = m_immutable;
    } else {
        // Without write permission the owner can add no entries; the execute bit stays so that
        // files already inside can still be reached.
        m_active = QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    }
}

ReadOnlyFolder::~ReadOnlyFolder()
{
    // The attribute has to go before the folder can be deleted, so this object must end before the
    // fixture that owns the folder leaves it.
    if (m_immutable)
        QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), m_path});
    else
        QFile::setPermissions(m_path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

AppFixture::AppFixture()
{
    enter();
}

void AppFixture::enter()
{
    // Leaving first matters: otherwise the directory and TAGLOOM_APPDIR saved below would be those
    // of the previous temporary folder.
    leave();
    // Assigns only the base part, which resets every answer and record at once and leaves the
    // private members alone.
    static_cast<SeamScript &>(*this) = SeamScript();
    m_dir.emplace();
    m_oldCwd = QDir::currentPath();
    m_oldAppDir = qgetenv("TAGLOOM_APPDIR");
    qputenv("TAGLOOM_APPDIR", m_dir->path().toLocal8Bit());
    QDir::setCurrent(m_dir->path());
    QDir(m_dir->path()).mkpath(QStringLiteral("Text"));

    // Scripted over whatever is installed; the printer stays as it is.
    platform::Seams seams = platform::seams();
    // Visibility is sampled at the moment of the call, since windows may change later. On a first
    // start(), m_main is still null while the Main constructor runs, so a message from there is
    // recorded as not visible; one from Load() comes before show().
    seams.messageBox = [this](QWidget *, const platform::MessageRequest &r) {
        bool visible = m_main && m_main->isVisible();
        if (m_main)
            for (QMdiSubWindow *w : m_main->findChildren<QMdiSubWindow *>())
                visible = visible || w->isVisible();
        messages.append({r, visible});
        if (!messageAnswers.empty()) {
            const platform::MsgResult answer = messageAnswers.front();
            messageAnswers.pop_front();
            return answer;
        }
        return defaultAnswer;
    };
    seams.fileDialog = [this](QWidget *, const platform::FileDialogRequest &r) {
        fileRequests.append(r);
        if (fileAnswers.empty())
            return QString();
        const QString answer = fileAnswers.front();
        fileAnswers.pop_front();
        return answer;
    };
    // No colour can come from a queued nullopt or from an empty queue; the call is counted either
    // way.
    seams.colorDialog = [this](QWidget *, quint32) -> std::optional<quint32> {
        ++colorDialogs;
        if (colorAnswers.empty())
            return std::nullopt;
        const std::optional<quint32> answer = colorAnswers.front();
        colorAnswers.pop_front();
        return answer;
    };
    seams.printDialog = [this](QWidget *, QPrinter *) {
        ++printDialogs;
        return printDialogAnswer;
    };
    seams.open = [this](const QUrl &url) {
        opened.append(url);
        return true;
    };
    seams.beep = [this] { ++beeps; };
    // The script's clock is read at each call, so a test can move the time while the frame runs.
    seams.clock = [this] { return clock ? *clock : QDateTime::currentDateTime(); };
    m_seams.emplace(std::move(seams));
}

AppFixture::~AppFixture()
{
    leave();
}

void AppFixture::leave()
{
    // Makes a second call, or one on an Idle fixture never entered, do nothing.
    if (!m_dir)
        return;
    // The frame goes first, so that whatever its destruction does still meets the scripted seams
    // and the temporary folder.
    m_main.reset();
    QDir::setCurrent(m_oldCwd);
    // Null means the variable was unset when enter() read it, so it is removed rather than set to
    // an empty string.
    if (m_oldAppDir.isNull())
        qunsetenv("TAGLOOM_APPDIR");
    else
        qputenv("TAGLOOM_APPDIR", m_oldAppDir);
    m_seams.reset();
    m_dir.reset();
}

void AppFixture::writeFile(const QString &name, const QByteArray &bytes) const
{
    writeBytes(path(name), bytes);
}

QByteArray AppFixture::readFile(const QString &name) const
{
    // A missing file and an empty one both give an empty array.
    QFile file(path(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void AppFixture::writeIni(const QString &text) const
{
    QString crlf = text;
    // Existing pairs are first reduced to LF; otherwise "a\r\nb" would become "a\r\r\nb" in the
    // next step.
    crlf.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    crlf.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    writeFile(QStringLiteral("set.ini"), platform::toAnsi(crlf));
}

QString AppFixture::iniValue(const QString &section, const QString &key) const
{
    return platform::getPrivateProfileString(section, key, QString(), 1024, path(QStringLiteral("set.ini")));
}

void AppFixture::copyWordLists() const
{
    const QDir source(QStringLiteral(TAGLOOM_SOURCE_DIR "/data/Text"));
    for (const QString &name : source.entryList(QDir::Files)) {
        // QFile::copy does not overwrite, so an earlier copy has to be removed first.
        QFile::remove(path(QStringLiteral("Text/") + name));
        QFile::copy(source.filePath(name), path(QStringLiteral("Text/") + name));
    }
}

app::Main *AppFixture::start(const QString &commandLine)
{
    // The fixture keeps ownership of the frame. A repeated start() builds the new frame before the
    // old one is destroyed.
    m_main = std::make_unique<app::Main>();
    m_main->Load(commandLine);
    m_main->show();
    if (!QTest::qWaitForWindowExposed(m_main.get()))
        qWarning("the frame was not exposed");
    // Menu shortcuts answer only in the active window.
    m_main->activateWindow();
    if (!QTest::qWaitForWindowActive(m_main.get()))
        qWarning("the frame did not become active");
    QApplication::processEvents();
    return m_main.get();
}

bool AppFixture::closeMain()
{
    if (!m_main)
        return true;
    const bool closed = m_main->close();
    QApplication::processEvents();
    return closed;
}

platform::TextBox *AppFixture::editor() const
{
    return m_main ? m_main->editor() : nullptr;
}

void AppFixture::closeForm(const QString &name) const
{
    // The QTest macros return only from this helper, so the calling test runs on after a failure
    // here.
    QVERIFY(m_main);
    if (QMdiSubWindow *w = m_main->windows().window(name))
        w->close();
    QTRY_VERIFY2(!m_main->windows().form(name), qPrintable(name + QStringLiteral(" is still open")));
}

QAction *AppFixture::action(const QString &name) const
{
    return find<QAction>(name);
}

void AppFixture::click(const QString &buttonName) const
{
    auto *button = find<QAbstractButton>(buttonName);
    QVERIFY2(button, qPrintable(QStringLiteral("no button ") + buttonName));
    button->click();
}

void AppFixture::click(const QString &form, const QString &buttonName) const
{
    auto *button = find<QAbstractButton>(form, buttonName);
    QVERIFY2(button, qPrintable(QStringLiteral("no button %1 on %2").arg(buttonName, form)));
    button->click();
}

void AppFixture::trigger(const QString &actionName) const
{
    QAction *a = action(actionName);
    QVERIFY2(a, qPrintable(QStringLiteral("no menu item ") + actionName));
    a->trigger();
}

void AppFixture::typeText(const QString &text) const
{
    editor()->setFocus();
    QTest::keyClicks(editor(), text);
}

void AppFixture::pressKey(Qt::Key key, Qt::KeyboardModifiers modifiers) const
{
    editor()->setFocus();
    QTest::keyClick(editor(), key, modifiers);
}

void AppFixture::dropFiles(const QStringList &paths) const
{
    QMimeData mime;
    QList<QUrl> urls;
    for (const QString &p : paths)
        urls << QUrl::fromLocalFile(p);
    mime.setUrls(urls);
    QWidget *target = editor()->viewport();
    const QPointF at(10, 10);
    // The enter event precedes the drop, as in a real drag. Both are delivered synchronously, so
    // the mime data on the stack outlives them.
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QDropEvent drop(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
}

void AppFixture::setEditor(const QString &text, int selStart, int selLength) const
{
    editor()->setText(text);
    // Set after the text, because start and length refer to the new content.
    editor()->setSelStart(selStart);
    editor()->setSelLength(selLength);
}

QString AppFixture::editorText() const
{
    return editor() ? editor()->text() : QString();
}

QStringList AppFixture::messageTexts() const
{
    QStringList texts;
    for (const ShownMessage &m : messages)
        texts << m.request.text;
    return texts;
}

void typeInto(QWidget *target, const QString &text)
{
    target->setFocus();
    QString composed;
    // Sends the collected run as one input method commit. For "aあい\nb" that is key a, commit "あい",
    // Return, key b.
    const auto commit = [&] {
        if (composed.isEmpty())
            return;
        QInputMethodEvent event;
        event.setCommitString(composed);
        QApplication::sendEvent(target, &event);
        composed.clear();
    };
    for (QChar c : text) {
        if (c == u'\n') {
            commit();
            QTest::keyClick(target, Qt::Key_Return);
        } else if (c.unicode() < 0x80) {
            commit();
            QTest::keyClick(target, char(c.unicode()));
        } else {
            // Both halves of a surrogate pair land here, so they stay in the same commit.
            composed += c;
        }
    }
    // Text ending in non-ASCII characters still has a run waiting.
    commit();
}

QString picturePath(const QString &name)
{
    const QDir pictures(QStringLiteral(TAGLOOM_BINARY_DIR "/test-pictures"));
    pictures.mkpath(QStringLiteral("."));
    return pictures.filePath(name);
}

} // namespace testsupport
