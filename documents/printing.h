#pragma once
#include <QString>
#include <QStringList>
#include <memory>

class QFontMetricsF;
class QPrinter;
class QWidget;

// Printing the document as plain text, and the printer object the frame keeps for it.
namespace documents {

// Lays out text (lines ended by CR LF, LF or CR) on the printer and ends the job.
// False when the printer cannot start, move on or finish; error then holds the message.
bool printPlainText(QPrinter &printer, const QString &text, QString *error = nullptr);

// The lines of text as printed in width: each source line broken where the next
// character would pass width, after the last blank of the line when there is one, else
// between characters; a blank that does not fit stays at the end of its line. A final
// line end adds no line. Tabs advance to stops 8 spaces apart.
QStringList wrapLines(const QString &text, const QFontMetricsF &metrics, qreal width);

class PrintService
{
public:
    PrintService();
    ~PrintService();
    PrintService(const PrintService &) = delete;
    PrintService &operator=(const PrintService &) = delete;

    // Prints the editor text followed by one line end; warns when there is no printer
    // or it fails.
    void Print(QWidget *parent, const QString &editorText);
    // The printer dialog on the same printer object the next Print uses.
    void PrinterSetup(QWidget *parent);

private:
    QPrinter *printer();

    std::unique_ptr<QPrinter> m_printer; // created on first use
};

} // namespace documents
