#pragma once
#include "documents/document.h"
#include "documents/recovery.h"
#include "platform/textbox.h"

#include <QFile>
#include <QString>
#include <QTest>

namespace testsupport {

// Leaves behind what a run that crashed leaves: a recovery file of a document with that path,
// whose run holds no lock.
inline void leaveRecoveryFile(const QString &dir, const QString &documentPath, const QString &text)
{
    platform::TextBox editor;
    documents::Document document;
    document.attachEditor(&editor);
    document.setPath(documentPath);
    documents::RecoveryJournal journal(document, dir);
    QVERIFY(journal.start());
    editor.setText(text);
    editor.setModified(true);
    journal.writeNow();
    QVERIFY(QFile::exists(journal.filePath()));
    // Destroyed without finish(): the file stays, as after a crash.
}

} // namespace testsupport
