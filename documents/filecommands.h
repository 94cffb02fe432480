#pragma once
#include <QString>
#include <QStringList>

class Main;

// The File menu's commands on the one document: the editor text and CurrentFilePath.
namespace documents {

inline const QString kDocumentFilter =
    QStringLiteral("html(*.html,*.htm)|*.html;*.htm|css&js(*.css,*.js)|*.css;*.js|ﾃｷｽﾄ(*.txt)|*.txt|すべて(*.*)|*.*");

// The seven-line page New as HTML starts with.
inline const QString kHtmlSkeleton = QStringLiteral(
    "<HTML>\r\n<HEAD>\r\n<TITLE></TITLE>\r\n</HEAD>\r\n<BODY>\r\n</BODY>\r\n</HTML>");

enum class SaveQuestion { New, NewHtml, Open, DroppedFile, RecentFiles, Closing };

// What the command that asked goes on to do.
enum class SaveAnswer {
    Saved,     // Yes, and the save completed
    Discard,   // No
    Stop       // Cancel, a cancelled save dialog, or a save that failed
};

// Writes the editor text to CurrentFilePath in the code page, nothing added. A failure is shown
// (naming the file) and leaves the old file as it was; the result tells whether it succeeded.
bool WriteCurrentFile(Main &frame);

// The save-changes question with the actions of its variant after a completed save.
SaveAnswer PromptSaveChanges(Main &frame, SaveQuestion variant);

void newDocument(Main &frame);
void newHtmlDocument(Main &frame);
void openDocument(Main &frame);
void overwriteSave(Main &frame);
void saveAs(Main &frame);

// One drop of files onto the document window.
void HandleDroppedFiles(Main &frame, const QStringList &files);

// The recent-files dialog asked to load path.
void openHistoryEntry(Main &frame, const QString &path);

// The document window's question when it is closed; false keeps it open.
bool queryCloseDocument(Main &frame);

} // namespace documents
