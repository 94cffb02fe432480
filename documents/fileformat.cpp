/*
 * Builds and changes the record of how a document is written, and words it for display. A new
 * format and a changed line end both go through setLineEnd, so the common line end and the
 * per-line list cannot disagree.
 */
#include "fileformat.h"

namespace documents {

FileFormat newFileFormat(platform::TextEncoding encoding, platform::LineEnd end)
{
    FileFormat format;
    format.encoding = encoding;
    // The detection names the same encoding, though nothing was detected for a new text.
    format.detection.encoding = encoding;
    setLineEnd(format.lineEnds, end);
    return format;
}

void setLineEnd(platform::LineEnds &ends, platform::LineEnd end)
{
    ends.common = end;
    ends.mixed = false;
    // The list of single line ends has to go too, or it would still describe the old mixture.
    ends.ends.clear();
}

namespace {

QString lineEndName(platform::LineEnd end)
{
    switch (end) {
    case platform::LineEnd::CrLf: return QStringLiteral("CR LF");
    case platform::LineEnd::Lf: return QStringLiteral("LF");
    case platform::LineEnd::Cr: return QStringLiteral("CR");
    }
    // Reached only by a value outside the enumerators.
    return QStringLiteral("CR LF");
}

} // namespace

QString describeFormat(const FileFormat &format)
{
    QString text = platform::displayName(format.encoding) + QStringLiteral(" · ");
    // A text without any line end yet gets the common one for its first.
    if (format.lineEnds.mixed)
        text += QStringLiteral("混在（%1 が最多）").arg(lineEndName(format.lineEnds.common));
    else
        text += lineEndName(format.lineEnds.common);
    const platform::Detection &d = format.detection;
    // The note needs both the verdict and a declared encoding, since the optional is read on the
    // next line.
    if (d.declaration == platform::Declaration::Contradicted && d.declared)
        text += QStringLiteral("（宣言は %1）").arg(platform::encodingName(*d.declared));
    else if (d.declaration == platform::Declaration::Unsupported && !d.declaredLabel.isEmpty())
        text += QStringLiteral("（宣言 %1 は読めません）").arg(QString::fromLatin1(d.declaredLabel));
    return text;
}

} // namespace documents
