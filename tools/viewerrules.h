#pragma once
#include <QSizeF>
#include <QString>
#include <QtGlobal>

// The image viewer's rules, apart from its window.
namespace tools {

// A file size in kilobytes in the "###.#" pattern followed by "KB": no leading zero, the
// point always, one decimal rounded half away from zero and left out when it is 0
// (512 bytes ".5KB", 1024 "1.KB", 1126400 "1100.KB").
QString kilobytesText(qint64 bytes);

// How a picture is shown in the display box (twips): at its own size when it fits (at most the
// box both ways), otherwise scaled down to fit with its proportions kept.
struct PictureFit {
    QSizeF size;
    bool stretch = false; // drawn scaled to size
};
PictureFit fitPicture(const QSizeF &picture, const QSizeF &box);

// What replaces the editor's selection S when the picture is dropped on it.
QString imageTagInsertion(const QString &selected, const QString &imageName, bool withAlt, const QString &alt);

} // namespace tools
