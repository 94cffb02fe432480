#pragma once
#include "editor/partnertag.h"

#include <QObject>
#include <functional>
#include <optional>

class QTimer;
namespace platform {
class TextBox;
}

namespace editor {

// The partner of the tag whose name holds the caret (an empty selection, or the selection's
// start), in the editor's model offsets. A short look at the caret first; only a caret in a tag
// name reads the text within distance of it.
std::optional<PartnerTag> partnerTagAtCaret(const platform::TextBox &box,
                                            qsizetype distance = kPartnerSearchDistance);

// Puts the caret into the partner's name, as far into it as it was into its own, and scrolls
// it into view. False, and nothing changes, when the caret's tag has no partner.
bool jumpToPartnerTag(platform::TextBox *box);

// The closing tag that auto-closing puts in after the caret of box, or nothing.
QString closingTagAtCaret(const platform::TextBox &box);

// Marks the tag name under the caret and its partner's name in an editor. Worked out once the
// events of a caret move are through, so that a command's many steps cost one look, and after
// a change once typing pauses.
class PartnerMark : public QObject
{
    Q_OBJECT
public:
    // shown: whether marks are wanted now (read at every look; nullptr: always).
    explicit PartnerMark(platform::TextBox *box, std::function<bool()> shown = {});

    // Looks now: after the switch changed, or where the events cannot wait.
    void update();

private:
    void schedule();

    platform::TextBox *m_box;
    int m_revision = -1;
    std::function<bool()> m_shown;
    QTimer *m_timer;
};

} // namespace editor
