#pragma once
#include <QString>

#include <optional>

#include "documents/fileformat.h"
#include "platform/codec.h"

class QWidget;
namespace platform {
class TextBox;
}

// The document file library: loads a document into the editor and knows whether the
// editor text changed since.
namespace TL {

// Loads the file at path into the editor as one change, decoded in the encoding the file is
// found to be in (or in as, when given); format (when given) gets that encoding, its line ends
// and the forms of its two-form CP932 characters, for the save to write them back.
// Returns 1 when it failed (empty path, missing, not a regular file, unreadable); the editor then
// keeps the text it had. Otherwise 0, and the text counts as unchanged; bytes that did not decode
// are kept as byte markers and shown as such, and report (when given) counts them. In a file that
// does not look like text (platform::looksLikeText) lone CR and LF bytes are kept so too, so
// that it is written back byte for byte; in a text they are line ends like CR LF.
int OpenMyFiles(QWidget *owner, platform::TextBox *editor, const QString &path,
                platform::DecodeReport *report = nullptr, documents::FileFormat *format = nullptr,
                std::optional<platform::Encoding> as = std::nullopt);

// 1 when the editor text changed since the last successful load or SendFalseFlag, else 0.
int CheckFlag(const platform::TextBox *editor);

// From now on the text counts as unchanged. The result means nothing.
int SendFalseFlag(platform::TextBox *editor);

} // namespace TL
