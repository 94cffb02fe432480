#pragma once
#include <QDateTime>
#include <QList>
#include <QString>

class QWidget;

// The history of opened files, "History.dat" in the application directory.
//
// The file is text in the ANSI code page, one entry a line, each line ended by CR LF, newest
// first. An entry is the full path, a comma, and the time of opening as platform::dateTimeText
// writes it. Repeats stay; nothing is ever removed.
//
// Reading goes field by field over the whole file and takes the fields two at a time
// (path, date), the way a sequential reader does:
//  - a field ends at a comma or at a line end (CR LF, LF or a lone CR);
//  - spaces and tabs before a field are skipped; an unquoted field keeps everything else,
//    trailing blanks included;
//  - a field that begins with a double quote runs to the closing quote, commas included, and
//    "" inside stands for one quote; after the closing quote everything up to the next comma
//    or line end is ignored; an unclosed quote ends at the line end;
//  - a comma always starts one more field, even an empty one at a line end or the file end;
//  - blank lines between entries are skipped.
// So a line with three fields shifts the pairing: "A,d1,x" then "B,d2" reads as (A, d1),
// (x, B) and a lone d2, which ends the file without its partner.
namespace documents::RecentFiles {

struct HistoryRow {
    QString path;
    QString date;
};

struct HistoryRead {
    QList<HistoryRow> rows; // in file order, newest first
    bool ok = false;
    QString error;          // why not ok
};

// Reads the history at path. A missing, unreadable or folder path is an error with no rows.
// An empty file is an empty list and ok. A last field without its partner still makes a row
// (with an empty date), and the read is then not ok; the rows before it stay.
HistoryRead readHistory(const QString &path);

enum class RecordResult {
    Written,       // the new line now stands before the old ones
    Created,       // there was no history; it now holds the one entry
    Skipped,       // empty path, one with a line break (one line an entry cannot hold it) or one the
                   // code page cannot hold, so that it would read back as another path; nothing written
    RewriteFailed, // the history was read but could not be written back; it is as it was
    Failed         // the history exists but could not be read (it is left alone), or could not be created
};

// Puts one entry for openedPath at when in front of the history at historyPath. The old
// lines stay byte for byte, each re-ended by CR LF (an old last line without a line end
// gets one). A path with a comma or a double quote, or one starting with a blank, is written
// quoted with inner quotes doubled so that it reads back whole; every other path goes as is.
// Shows nothing; error (when given) says why on the two failures.
RecordResult recordRecentFile(const QString &historyPath, const QString &openedPath, const QDateTime &when,
                              QString *error = nullptr);

// What the Open command calls: records openedPath at platform::now() and, when that failed
// (RewriteFailed or Failed), tells the user "履歴ファイルが見つかりません". True when nothing went wrong.
bool RecordRecentFile(QWidget *owner, const QString &historyPath, const QString &openedPath);

// The history of this installation: the application directory and "History.dat".
QString historyFilePath();

} // namespace documents::RecentFiles
