#pragma once
#include "app/childwindows.h"
#include "app/mainwindow.h"
#include "documents/document.h"
#include "platform/seams.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <deque>
#include <memory>
#include <optional>

class QAbstractButton;
class QAction;
namespace platform {
class TextBox;
}

namespace testsupport {

struct ShownMessage {
    platform::MessageRequest request;
    bool windowVisible = false; // whether the frame or a child window was visible when it was shown
};

// Makes a folder refuse new files for as long as it lives, also for root where the file
// system allows it (the immutable attribute); isActive() tells whether that worked.
class ReadOnlyFolder
{
public:
    explicit ReadOnlyFolder(const QString &path);
    ~ReadOnlyFolder();
    bool isActive() const { return m_active; }

private:
    QString m_path;
    bool m_immutable = false;
    bool m_active = false;
};

// What the scripted seams answer, in order, and what they recorded.
struct SeamScript {
    // Without an answer left, a message box answers defaultAnswer.
    std::deque<platform::MsgResult> messageAnswers;
    platform::MsgResult defaultAnswer = platform::MsgResult::Ok;
    QList<ShownMessage> messages;

    std::deque<QString> fileAnswers; // an empty answer is a cancelled dialog
    QList<platform::FileDialogRequest> fileRequests;
    std::deque<std::optional<quint32>> colorAnswers;
    int colorDialogs = 0;
    int printDialogs = 0;
    bool printDialogAnswer = true;
    QList<QUrl> opened;
    int beeps = 0;
    std::optional<QDateTime> clock;
};

// A started program in a temporary application directory, with scripted seams.
class AppFixture : public SeamScript
{
public:
    // In a new folder at once.
    AppFixture();
    // Not in a folder until enter(): the fixture of a test class, entered and left around its tests.
    struct Idle {};
    explicit AppFixture(Idle) {}
    ~AppFixture();
    AppFixture(const AppFixture &) = delete;
    AppFixture &operator=(const AppFixture &) = delete;

    // A new, empty application folder (TAGLOOM_APPDIR and the current directory) with the
    // scripted seams installed; the script and records start empty. Leaves the one before.
    void enter();
    // Ends the frame, puts back the seams, the directory and TAGLOOM_APPDIR, removes the folder.
    void leave();

    bool isValid() const { return m_dir && m_dir->isValid(); }
    QString dir() const { return m_dir ? m_dir->path() : QString(); }
    QString path(const QString &name) const { return m_dir ? m_dir->filePath(name) : QString(); }

    // Files of the application directory.
    void writeFile(const QString &name, const QByteArray &bytes) const;
    QByteArray readFile(const QString &name) const;
    // set.ini from text, converted to CP932 with CR LF line ends.
    void writeIni(const QString &text) const;
    QString iniValue(const QString &section, const QString &key) const;
    // The word lists of the source tree, copied into Text/.
    void copyWordLists() const;

    // Creates the frame, runs its start-up and shows it.
    app::Main *start(const QString &commandLine = QString());
    // Closes the frame as the user would; true when it closed.
    bool closeMain();
    app::Main *main() const { return m_main.get(); }
    platform::TextBox *editor() const;

    template <typename T> T *find(const QString &name) const
    {
        return m_main ? m_main->findChild<T *>(name) : nullptr;
    }
    // A control inside one form (names repeat between forms: every form has its Command1).
    template <typename T> T *find(const QString &form, const QString &name) const
    {
        QWidget *owner = find<QWidget>(form);
        return owner ? owner->findChild<T *>(name) : nullptr;
    }
    // Closes the form's window, as its close box does, when it is open; waits until the form is gone.
    void closeForm(const QString &name) const;
    QAction *action(const QString &name) const;
    void click(const QString &buttonName) const;
    void click(const QString &form, const QString &buttonName) const;
    void trigger(const QString &actionName) const;
    void typeText(const QString &text) const;
    void pressKey(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) const;
    // Drops local files onto the editor of the document window, as a file manager does.
    void dropFiles(const QStringList &paths) const;
    QString editorText() const;
    // Puts text into the editor (one change) and selects a part of it.
    void setEditor(const QString &text, int selStart = 0, int selLength = 0) const;

    QStringList messageTexts() const;

private:
    std::optional<QTemporaryDir> m_dir;
    QString m_oldCwd;
    QByteArray m_oldAppDir;
    std::unique_ptr<app::Main> m_main;
    // The scripted seams; leaving puts back the seams the fixture found.
    std::optional<platform::SeamsGuard> m_seams;
};

// Types as a user does: ASCII key by key, Japanese committed by the input method, Enter for a line end.
void typeInto(QWidget *target, const QString &text);

// Where a test saves a picture of what it built, for a person to look at: in the build folder,
// so that test runs of other builds at the same time never write over it.
QString picturePath(const QString &name);

} // namespace testsupport
