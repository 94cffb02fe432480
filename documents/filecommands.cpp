#include "filecommands.h"

#include "documents/document.h"
#include "documents/recentfiles.h"
#include "editor/preview.h"
#include "platform/codec.h"
#include "platform/cutatnul.h"
#include "platform/safewrite.h"
#include "platform/seams.h"
#include "platform/textbox.h"

namespace documents {
namespace {

// The file dialog with the document filter; it starts with the name of its last use.
QString askFileName(Document &document, QWidget *parent, platform::FileDialogRequest::Kind kind)
{
    platform::FileDialogRequest request;
    request.kind = kind;
    request.filter = kDocumentFilter;
    request.filterIndex = 1;
    request.flags = kind == platform::FileDialogRequest::Save ? 2 : 4096;
    request.fileName = document.lastDialogFileName();
    const QString name = platform::fileDialog(parent, request);
    if (!name.isEmpty())
        document.setLastDialogFileName(name);
    return name;
}

// A new text in the editor: a new document, which has no file yet.
void replaceWithNew(Document &document, const QString &text)
{
    if (platform::TextBox *editor = document.showEditor())
        editor->setText(text);
    document.makeUntitled();
}

// Save under a name from the save dialog; the old path and caption come back when the write fails.
enum class SaveOutcome { Saved, DialogCancelled, Failed };
SaveOutcome saveWithDialog(Document &document, QWidget *parent, bool captionFirst)
{
    if (!document.editor())
        return SaveOutcome::Failed;
    const QString name = askFileName(document, parent, platform::FileDialogRequest::Save);
    if (name.isEmpty())
        return SaveOutcome::DialogCancelled;
    const QString oldPath = document.path();
    const QString oldCaption = document.caption();
    document.setPath(name);
    if (captionFirst)
        document.setCaption(document.product());
    if (!WriteCurrentFile(document, parent)) {
        document.setPath(oldPath);
        document.setCaption(oldCaption);
        return SaveOutcome::Failed;
    }
    return SaveOutcome::Saved;
}

} // namespace

bool WriteCurrentFile(Document &document, QWidget *parent)
{
    platform::TextBox *editor = document.editor();
    if (!editor)
        return false;
    const QString path = document.path();
    QString reason;
    const QByteArray bytes = platform::toAnsi(editor->text());
    if (platform::writeFileSafely(path, bytes, platform::LinkPolicy::WriteThrough, &reason))
        return true;
    platform::messageBox(parent,
                         QStringLiteral("ファイルを保存できませんでした。\n%1\n%2")
                             .arg(path.isEmpty() ? QStringLiteral("（ファイル名がありません）") : path, reason),
                         platform::MsgIcon::Warning);
    return false;
}

SaveAnswer PromptSaveChanges(Document &document, QWidget *parent, SaveQuestion variant)
{
    const bool titled = variant == SaveQuestion::New || variant == SaveQuestion::NewHtml || variant == SaveQuestion::Open;
    const platform::MsgResult answer = platform::messageBox(
        parent, QStringLiteral("ファイルの内容が変更されています") + QStringLiteral(" 変更を保存しますか？"),
        platform::MsgIcon::Warning, platform::MsgButtons::YesNoCancel, titled ? document.product() : QString());
    if (answer == platform::MsgResult::Cancel)
        return SaveAnswer::Stop;
    if (answer == platform::MsgResult::No)
        return SaveAnswer::Discard;

    const SaveOutcome outcome = saveWithDialog(document, parent, variant == SaveQuestion::DroppedFile);
    if (outcome == SaveOutcome::DialogCancelled && variant == SaveQuestion::Closing) {
        // Not saved after all: the preview goes, the window and its text stay.
        editor::deletePreviewFile();
        return SaveAnswer::Stop;
    }
    if (outcome != SaveOutcome::Saved)
        return SaveAnswer::Stop;

    switch (variant) {
    case SaveQuestion::New:
        document.setUnmodified();
        replaceWithNew(document, QString());
        break;
    case SaveQuestion::NewHtml:
        document.setUnmodified();
        replaceWithNew(document, kHtmlSkeleton);
        break;
    case SaveQuestion::Open:
    case SaveQuestion::RecentFiles:
    case SaveQuestion::DroppedFile:
        // The saved file stays as it is: the emptied editor is a new document of its own.
        replaceWithNew(document, QString());
        break;
    case SaveQuestion::Closing:
        document.setUnmodified();
        break;
    }
    return SaveAnswer::Saved;
}

bool loadDocument(Document &document, QWidget *owner, const QString &path)
{
    if (document.load(path, owner))
        return true;
    platform::messageBox(owner, QStringLiteral("読み込み失敗"), platform::MsgIcon::Warning);
    return false;
}

void newDocument(Document &document, QWidget *parent)
{
    if (document.isModified()) {
        if (PromptSaveChanges(document, parent, SaveQuestion::New) == SaveAnswer::Discard)
            replaceWithNew(document, QString());
        return;
    }
    replaceWithNew(document, QString());
}

void newHtmlDocument(Document &document, QWidget *parent)
{
    if (document.isModified()) {
        if (PromptSaveChanges(document, parent, SaveQuestion::NewHtml) == SaveAnswer::Discard)
            replaceWithNew(document, kHtmlSkeleton);
        return;
    }
    replaceWithNew(document, kHtmlSkeleton);
}

void openDocument(Document &document, QWidget *parent)
{
    if (document.isModified() && PromptSaveChanges(document, parent, SaveQuestion::Open) != SaveAnswer::Discard)
        return;
    const QString name = askFileName(document, parent, platform::FileDialogRequest::Open);
    if (name.isEmpty())
        return;
    // A file that could not be loaded is neither the document's file nor a recent one.
    if (!loadDocument(document, parent, name))
        return;
    document.setUnmodified();
    RecentFiles::RecordRecentFile(parent, RecentFiles::historyFilePath(), document.path());
}

void overwriteSave(Document &document, QWidget *parent)
{
    if (!document.editor())
        return;
    // A document that has no file yet gets one through Save As.
    if (document.isUntitled()) {
        saveAs(document, parent);
        return;
    }
    if (WriteCurrentFile(document, parent))
        document.setUnmodified();
}

void saveAs(Document &document, QWidget *parent)
{
    if (saveWithDialog(document, parent, false) != SaveOutcome::Saved)
        return;
    document.setCaption(document.titledCaption());
    document.setUnmodified();
}

void HandleDroppedFiles(Document &document, QWidget *parent, const QStringList &files)
{
    if (files.size() != 1)
        return;
    const QString name = platform::CutAtNul(files.constFirst());
    const QString ending = name.right(3);
    if (ending != QLatin1String("htm") && ending != QLatin1String("tml"))
        return;
    if (document.isModified() && PromptSaveChanges(document, parent, SaveQuestion::DroppedFile) == SaveAnswer::Stop)
        return;
    loadDocument(document, parent, name);
}

void openHistoryEntry(Document &document, QWidget *owner, const QString &path)
{
    if (document.isModified() && PromptSaveChanges(document, owner, SaveQuestion::RecentFiles) != SaveAnswer::Discard)
        return;
    if (path.isEmpty())
        return;
    if (loadDocument(document, owner, path))
        document.setUnmodified();
}

bool queryCloseDocument(Document &document, QWidget *parent)
{
    if (!document.isModified())
        return true;
    return PromptSaveChanges(document, parent, SaveQuestion::Closing) != SaveAnswer::Stop;
}

} // namespace documents
