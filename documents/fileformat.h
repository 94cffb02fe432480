#pragma once
#include <QString>

#include "platform/codec.h"
#include "platform/textencoding.h"

namespace documents {

// How a document's file is written: what it was read in, or what the user chose for the next
// save. The editor holds one break a line; lineEnds says what each was in the file.
struct FileFormat {
    platform::TextEncoding encoding = platform::programEncoding();
    platform::LineEnds lineEnds;
    platform::Detection detection; // how the encoding was found (nothing found for a new text)
    platform::CharacterForms forms; // CP932: the forms of two-form characters the file used
};

// A new text in the program's code page, or what the options chose, every line ending in end.
FileFormat newFileFormat(platform::TextEncoding encoding = platform::programEncoding(),
                         platform::LineEnd end = platform::LineEnd::CrLf);

// The same lines, every one ending in end from now on.
void setLineEnd(platform::LineEnds &ends, platform::LineEnd end);

// For the status bar: "UTF-8 · LF", "Shift_JIS · CR LF", "UTF-8 (BOM 付き) · 混在（CR LF が最多）",
// with a note when the file's declaration lost to its bytes.
QString describeFormat(const FileFormat &format);

} // namespace documents
