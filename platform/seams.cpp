/*
 * Sends each request to the desktop either to a replacement function or to Qt. One process-wide
 * set of functions decides: the public calls look in it first, and an empty member means the Qt
 * version here runs. A SeamsGuard swaps a whole set in and puts the earlier one back when it ends,
 * so a replacement reaches callers without their knowing. Whichever side answers a file dialog,
 * the process's current folder then follows the chosen file.
 */
#include "seams.h"

#include <QApplication>
#include <QColor>
#include <QColorDialog>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QRegularExpression>
#include <utility>

namespace platform {
namespace {

// Returned by reference because SeamsGuard exchanges the contents in place. The set starts with
// every member empty, so the Qt versions run until a guard is made.
Seams &installed()
{
    static Seams s;
    return s;
}

// The innermost guard alive, to catch guards that end out of order.
const SeamsGuard *&innermostGuard()
{
    static const SeamsGuard *g = nullptr;
    return g;
}

MsgResult realMessageBox(QWidget *parent, const MessageRequest &r)
{
    QMessageBox box(parent);
    box.setText(r.text);
    box.setWindowTitle(r.title.isEmpty() ? QApplication::applicationDisplayName() : r.title);
    switch (r.icon) {
    case MsgIcon::None: box.setIcon(QMessageBox::NoIcon); break;
    case MsgIcon::Warning: box.setIcon(QMessageBox::Warning); break;
    case MsgIcon::Question: box.setIcon(QMessageBox::Question); break;
    case MsgIcon::Information: box.setIcon(QMessageBox::Information); break;
    case MsgIcon::Critical: box.setIcon(QMessageBox::Critical); break;
    }
    switch (r.buttons) {
    case MsgButtons::Ok: box.setStandardButtons(QMessageBox::Ok); break;
    case MsgButtons::OkCancel: box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel); break;
    case MsgButtons::YesNo: box.setStandardButtons(QMessageBox::Yes | QMessageBox::No); break;
    case MsgButtons::YesNoCancel:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        break;
    }
    // A box closed without a click returns its escape button: Cancel where there is one, No in a
    // Yes/No box, Ok when that is the only button.
    switch (box.exec()) {
    case QMessageBox::Yes: return MsgResult::Yes;
    case QMessageBox::No: return MsgResult::No;
    case QMessageBox::Ok: return MsgResult::Ok;
    default: return MsgResult::Cancel;
    }
}

QString realFileDialog(QWidget *parent, const FileDialogRequest &r)
{
    QFileDialog dialog(parent, r.title);
    dialog.setAcceptMode(r.kind == FileDialogRequest::Save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(r.kind == FileDialogRequest::Save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    // Qt asks before replacing unless told not to, so the option is set when bit 2 is missing:
    // flags 4096 does not ask, 4098 does.
    if (r.kind == FileDialogRequest::Save && !(r.flags & 2))
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
    const QStringList filters = qtFilters(r.filter);
    dialog.setNameFilters(filters);
    // The index counts from 1, so 2 picks filters.at(1). Zero or a number past the list leaves the
    // dialog's own choice.
    if (r.filterIndex >= 1 && r.filterIndex <= filters.size())
        dialog.selectNameFilter(filters.at(r.filterIndex - 1));
    if (!r.fileName.isEmpty())
        dialog.selectFile(r.fileName);
    else
        dialog.setDirectory(QDir::currentPath());
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return QDir::toNativeSeparators(dialog.selectedFiles().constFirst());
}

std::optional<quint32> realColorDialog(QWidget *parent, quint32 initial)
{
    const QColor c = QColorDialog::getColor(colorFromRgb(initial), parent);
    // Cancelling gives an invalid colour. It cannot be reported as 0, which is black and a valid
    // choice.
    if (!c.isValid())
        return std::nullopt;
    return rgbFromColor(c);
}

bool realPrintDialog(QWidget *parent, QPrinter *printer)
{
    QPrintDialog dialog(printer, parent);
    return dialog.exec() == QDialog::Accepted;
}

} // namespace

MsgResult messageBox(QWidget *parent, const QString &text, MsgIcon icon, MsgButtons buttons, const QString &title)
{
    // The members go title before icon, unlike the parameters of this function.
    const MessageRequest request{text, title, icon, buttons};
    if (installed().messageBox)
        return installed().messageBox(parent, request);
    return realMessageBox(parent, request);
}

QStringList qtFilters(const QString &windowsFilter)
{
    QStringList result;
    const QStringList parts = windowsFilter.split(QLatin1Char('|'));
    // Takes the parts in pairs: "Text|*.txt;*.csv|All|*.*" gives "Text (*.txt *.csv)" and "All
    // (*.*)". A last description without patterns is dropped, and an empty filter gives an empty
    // list.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts.at(i + 1);
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        result << QStringLiteral("%1 (%2)").arg(parts.at(i), patterns);
    }
    return result;
}

QString fileDialog(QWidget *parent, const FileDialogRequest &request)
{
    const QString chosen =
        installed().fileDialog ? installed().fileDialog(parent, request) : realFileDialog(parent, request);
    if (!chosen.isEmpty()) {
        const QString folder = QFileInfo(QDir::fromNativeSeparators(chosen)).absolutePath();
        QDir::setCurrent(folder);
    }
    return chosen;
}

std::optional<quint32> colorDialog(QWidget *parent, quint32 initial)
{
    return installed().colorDialog ? installed().colorDialog(parent, initial) : realColorDialog(parent, initial);
}

bool printDialog(QWidget *parent, QPrinter *printer)
{
    return installed().printDialog ? installed().printDialog(parent, printer) : realPrintDialog(parent, printer);
}

std::unique_ptr<QPrinter> createPrinter()
{
    if (installed().printerFactory)
        return installed().printerFactory();
    // Callers must be ready for a null printer.
    if (QPrinterInfo::availablePrinters().isEmpty())
        return nullptr;
    return std::make_unique<QPrinter>(QPrinterInfo::defaultPrinter(), QPrinter::HighResolution);
}

bool openWithSystem(const QUrl &url)
{
    return installed().open ? installed().open(url) : QDesktopServices::openUrl(url);
}

void beep()
{
    if (installed().beep)
        installed().beep();
    else
        QApplication::beep();
}

QDateTime now()
{
    return installed().clock ? installed().clock() : QDateTime::currentDateTime();
}

Seams seams()
{
    return installed();
}

// The old set moves into m_previous as the new one takes its place. m_outer must read the
// innermost guard before the body overwrites it.
SeamsGuard::SeamsGuard(Seams set) : m_previous(std::exchange(installed(), std::move(set))), m_outer(innermostGuard())
{
    innermostGuard() = this;
}

// With guard B started inside A, B's end restores A's set and makes A innermost again; only then
// may A end. Any other order aborts the process.
SeamsGuard::~SeamsGuard()
{
    // Ending an outer guard first would bring back a set an inner guard had already replaced.
    if (innermostGuard() != this)
        qFatal("platform::SeamsGuard ended before a guard started after it");
    installed() = std::move(m_previous);
    innermostGuard() = m_outer;
}

// Red is the low byte: 0x0080FF gives red 255, green 128, blue 0. The top byte is ignored.
QColor colorFromRgb(quint32 rgb)
{
    return QColor(int(rgb & 0xFF), int((rgb >> 8) & 0xFF), int((rgb >> 16) & 0xFF));
}

// The reverse of colorFromRgb; alpha is lost and the top byte is 0.
quint32 rgbFromColor(const QColor &color)
{
    return quint32(color.red()) | (quint32(color.green()) << 8) | (quint32(color.blue()) << 16);
}

QString dateTimeText(const QDateTime &when)
{
    // A single H gives a 24-hour clock without a leading zero, as in 9:07:02. An invalid time
    // gives an empty string.
    return when.toString(QStringLiteral("yyyy/MM/dd H:mm:ss"));
}

} // namespace platform
