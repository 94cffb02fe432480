#pragma once
#include <QString>

namespace app {
struct FrameParts;
}

namespace app {

// The value handed to the profile writer so that the reader gives the text back as typed: the
// reader trims blanks and strips one pair of quotes, so a text that begins or ends with a
// blank or a quote is wrapped in one extra pair of double quotes; any other text goes as it is.
QString profileValueFor(const QString &text);

// Writes text under key in section "TAG" of set.ini; false when the file could not be written.
bool WriteUserTag(const QString &key, const QString &text);

// The tag bar's ties to the frame beyond its row: the user-tag window's row and the action
// "ShowTagEntry" that shows it, registering into set.ini and onto the tag bar, and captions
// that could not be stored kept on a tag bar created anew during the run.
void wireTagWindows(const FrameParts &parts);

} // namespace app
