#pragma once

class QPlainTextEdit;

namespace platform {

// Shows the byte markers of the editor's text (bytes the code page could not decode, see
// codec.h) as boxes on a red ground, so that they are seen and can be deleted like any
// character. Only the lines that change are looked at again, so typing stays as fast as in a
// clean text; marking itself costs one pass over the text. Marking twice is marking once.
void markUndecodedBytes(QPlainTextEdit *editor);

// Stops showing them (for a clean text loaded into the same editor).
void clearUndecodedByteMarks(QPlainTextEdit *editor);

} // namespace platform
