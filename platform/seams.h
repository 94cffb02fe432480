#pragma once
#include <QDateTime>
#include <QString>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>

class QWidget;
class QPrinter;

// The replaceable pieces between the program and the desktop: message boxes, the common
// dialogs, opening with the system's handler, the beep and the clock. The program uses the
// real ones; tests install scripted ones that answer and record.
namespace platform {

enum class MsgIcon { None, Warning, Question, Information, Critical };
enum class MsgButtons { Ok, OkCancel, YesNo, YesNoCancel };
enum class MsgResult { Ok, Cancel, Yes, No };

struct MessageRequest {
    QString text;
    QString title; // empty: the box has no title of its own
    MsgIcon icon = MsgIcon::None;
    MsgButtons buttons = MsgButtons::Ok;
};

MsgResult messageBox(QWidget *parent, const QString &text, MsgIcon icon = MsgIcon::None,
                     MsgButtons buttons = MsgButtons::Ok, const QString &title = QStringLiteral("Tagloom"));

struct FileDialogRequest {
    enum Kind { Open, Save } kind = Open;
    // Windows form: "description|patterns|description|patterns..."
    QString filter;
    int filterIndex = 1;
    // 2: ask before replacing; 4096: the file must exist
    int flags = 0;
    QString fileName; // the name of the dialog's last use
    QString title;
};

// An empty result means the dialog was cancelled. After a file was chosen the process's
// current directory moves to that file's folder, as the Windows dialog does.
QString fileDialog(QWidget *parent, const FileDialogRequest &request);

// Converts "desc|pat;pat|desc|pat" into Qt's filter list.
QStringList qtFilters(const QString &windowsFilter);

// The colour dialog: the chosen colour as Windows RGB (red in the low byte), nothing when cancelled.
std::optional<quint32> colorDialog(QWidget *parent, quint32 initial);

// The printer dialog on the given printer; true when the user accepted it.
bool printDialog(QWidget *parent, QPrinter *printer);

// The printer object the program prints on: the system's default printer, or nullptr when
// no printer is installed.
std::unique_ptr<QPrinter> createPrinter();

// Opens a file or address with the system's handler (ShellExecute "Open").
bool openWithSystem(const QUrl &url);

void beep();

QDateTime now();

// The replaceable pieces as one set; an empty member means the real one.
struct Seams {
    std::function<MsgResult(QWidget *, const MessageRequest &)> messageBox;
    std::function<QString(QWidget *, const FileDialogRequest &)> fileDialog;
    std::function<std::optional<quint32>(QWidget *, quint32)> colorDialog;
    std::function<bool(QWidget *, QPrinter *)> printDialog;
    std::function<bool(const QUrl &)> open;
    std::function<std::unique_ptr<QPrinter>()> printerFactory;
    std::function<void()> beep;
    std::function<QDateTime()> clock;
};

// The set in use now (a copy), so that one piece can be changed for a while:
//     Seams s = platform::seams(); s.clock = ...; SeamsGuard g(s);
Seams seams();

// Puts a set of seams in place for as long as it lives, then the set that was there before.
// Guards nest and must end in the reverse order of their start.
class SeamsGuard
{
public:
    explicit SeamsGuard(Seams set);
    ~SeamsGuard();
    SeamsGuard(const SeamsGuard &) = delete;
    SeamsGuard &operator=(const SeamsGuard &) = delete;

private:
    Seams m_previous;
    const SeamsGuard *m_outer;
};

// Windows RGB colours (0x00BBGGRR) to and from Qt.
QColor colorFromRgb(quint32 rgb);
quint32 rgbFromColor(const QColor &color);

// Date and time as a Japanese system writes them: "yyyy/MM/dd H:mm:ss".
QString dateTimeText(const QDateTime &when);

} // namespace platform
