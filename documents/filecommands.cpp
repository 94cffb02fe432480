#include "filecommands.h"

#include "app/mainwindow.h"
#include "documents/recentfiles.h"
#include "documents/tl.h"
#include "editor/preview.h"
#include "platform/codec.h"
#include "platform/cutatnul.h"
#include "platform/safewrite.h"
#include "platform/seams.h"
#include "platform/textbox.h"

#include <QFile>

namespace documents {
namespace {

const QString kCaption = QStringLiteral("Tagloom");

// The frame's file dialog with the document filter; it starts with the name of its last use.
QString askFileName(Main &frame, platform::FileDialogRequest::Kind kind)
{
    platform::FileDialogRequest request;
    request.kind = kind;
    request.filter = kDocumentFilter;
    request.filterIndex = 1;
    request.flags = kind == platform::FileDialogRequest::Save ? 2 : 4096;
    request.fileName = frame.lastDialogFileName;
    const QString name = platform::fileDialog(&frame, request);
    if (!name.isEmpty())
        frame.lastDialogFileName = name;
    return name;
}

QString askSaveName(Main &frame)
{
    return askFileName(frame, platform::FileDialogRequest::Save);
}

QString askOpenName(Main &frame)
{
    return askFileName(frame, platform::FileDialogRequest::Open);
}

void setEditorText(Main &frame, const QString &text)
{
    if (platform::TextBox *editor = frame.editor())
        editor->setText(text);
}

void sendFalseFlag(Main &frame)
{
    TL::SendFalseFlag(frame.editor());
}

bool isChanged(Main &frame)
{
    return TL::CheckFlag(frame.editor()) == 1;
}

// Save under a name from the save dialog; the old path comes back when the write fails.
enum class SaveOutcome { Saved, DialogCancelled, Failed };
SaveOutcome saveWithDialog(Main &frame, bool captionFirst)
{
    const QString name = askSaveName(frame);
    if (name.isEmpty())
        return SaveOutcome::DialogCancelled;
    const QString oldPath = frame.state.CurrentFilePath;
    const QString oldCaption = frame.windowTitle();
    frame.state.CurrentFilePath = name;
    if (captionFirst)
        frame.setWindowTitle(kCaption);
    if (!WriteCurrentFile(frame)) {
        frame.state.CurrentFilePath = oldPath;
        frame.setWindowTitle(oldCaption);
        return SaveOutcome::Failed;
    }
    return SaveOutcome::Saved;
}

void loadInto(Main &frame, const QString &path)
{
    frame.state.CurrentFilePath = path;
    frame.reportLoad(TL::OpenMyFiles(&frame, frame.editor(), frame.state.CurrentFilePath));
}

} // namespace

bool WriteCurrentFile(Main &frame)
{
    platform::TextBox *editor = frame.editor();
    const QString path = frame.state.CurrentFilePath;
    QString reason;
    const QByteArray bytes = platform::toAnsi(editor ? editor->text() : QString());
    if (platform::writeFileSafely(path, bytes, platform::LinkPolicy::WriteThrough, &reason))
        return true;
    platform::messageBox(&frame,
                         QStringLiteral("ファイルを保存できませんでした。\n%1\n%2")
                             .arg(path.isEmpty() ? QStringLiteral("（ファイル名がありません）") : path, reason),
                         platform::MsgIcon::Warning);
    return false;
}

SaveAnswer PromptSaveChanges(Main &frame, SaveQuestion variant)
{
    const bool titled = variant == SaveQuestion::New || variant == SaveQuestion::NewHtml || variant == SaveQuestion::Open;
    const platform::MsgResult answer = platform::messageBox(
        &frame, QStringLiteral("ファイルの内容が変更されています") + QStringLiteral(" 変更を保存しますか？"),
        platform::MsgIcon::Warning, platform::MsgButtons::YesNoCancel, titled ? kCaption : QString());
    if (answer == platform::MsgResult::Cancel)
        return SaveAnswer::Stop;
    if (answer == platform::MsgResult::No)
        return SaveAnswer::Discard;

    const SaveOutcome outcome = saveWithDialog(frame, variant == SaveQuestion::DroppedFile);
    if (outcome == SaveOutcome::DialogCancelled && variant == SaveQuestion::Closing) {
        // Not saved after all: the preview goes, the window and its text stay.
        editor::deletePreviewFile();
        return SaveAnswer::Stop;
    }
    if (outcome != SaveOutcome::Saved)
        return SaveAnswer::Stop;

    switch (variant) {
    case SaveQuestion::New:
        frame.setWindowTitle(kCaption);
        sendFalseFlag(frame);
        setEditorText(frame, QString());
        break;
    case SaveQuestion::NewHtml:
        frame.setWindowTitle(kCaption);
        sendFalseFlag(frame);
        setEditorText(frame, kHtmlSkeleton);
        break;
    case SaveQuestion::Open:
    case SaveQuestion::RecentFiles:
    case SaveQuestion::DroppedFile:
        frame.setWindowTitle(kCaption);
        setEditorText(frame, QString());
        break;
    case SaveQuestion::Closing:
        sendFalseFlag(frame);
        break;
    }
    return SaveAnswer::Saved;
}

void newDocument(Main &frame)
{
    if (isChanged(frame)) {
        if (PromptSaveChanges(frame, SaveQuestion::New) == SaveAnswer::Discard)
            setEditorText(frame, QString());
        return;
    }
    setEditorText(frame, QString());
}

void newHtmlDocument(Main &frame)
{
    if (isChanged(frame)) {
        if (PromptSaveChanges(frame, SaveQuestion::NewHtml) == SaveAnswer::Discard)
            setEditorText(frame, kHtmlSkeleton);
        return;
    }
    setEditorText(frame, kHtmlSkeleton);
}

void openDocument(Main &frame)
{
    if (isChanged(frame) && PromptSaveChanges(frame, SaveQuestion::Open) != SaveAnswer::Discard)
        return;
    const QString name = askOpenName(frame);
    if (name.isEmpty())
        return;
    loadInto(frame, name);
    sendFalseFlag(frame);
    RecentFiles::RecordRecentFile(&frame, RecentFiles::historyFilePath(), frame.state.CurrentFilePath);
}

void overwriteSave(Main &frame)
{
    // A document that has no file yet gets one through Save As.
    if (frame.state.CurrentFilePath.isEmpty()) {
        saveAs(frame);
        return;
    }
    if (WriteCurrentFile(frame))
        sendFalseFlag(frame);
}

void saveAs(Main &frame)
{
    if (saveWithDialog(frame, false) != SaveOutcome::Saved)
        return;
    frame.setWindowTitle(frame.state.CurrentFilePath + QStringLiteral(" -Tagloom"));
    sendFalseFlag(frame);
}

void HandleDroppedFiles(Main &frame, const QStringList &files)
{
    if (files.size() != 1)
        return;
    const QString name = platform::CutAtNul(files.constFirst());
    const QString ending = name.right(3);
    if (ending != QLatin1String("htm") && ending != QLatin1String("tml"))
        return;
    if (isChanged(frame) && PromptSaveChanges(frame, SaveQuestion::DroppedFile) == SaveAnswer::Stop)
        return;
    loadInto(frame, name);
}

void openHistoryEntry(Main &frame, const QString &path)
{
    if (isChanged(frame) && PromptSaveChanges(frame, SaveQuestion::RecentFiles) != SaveAnswer::Discard)
        return;
    if (path.isEmpty())
        return;
    loadInto(frame, path);
    sendFalseFlag(frame);
}

bool queryCloseDocument(Main &frame)
{
    if (!isChanged(frame))
        return true;
    return PromptSaveChanges(frame, SaveQuestion::Closing) != SaveAnswer::Stop;
}

} // namespace documents
