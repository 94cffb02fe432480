/*
 * Builds the palette from the rows of paletteControls(), one widget for each, and connects it to
 * its work. Markup buttons and lists end in wrap(), which acts on the editor current at that
 * moment; window buttons are bound to shared actions, and check boxes read and write flags that
 * live with their owner. Frames are collected by name while the rows are read, so a frame's row
 * must come before the rows placed in it. The public pointers are filled last, by object name.
 */
#include "tool.h"

#include "markup/palettetable.h"
#include "markup/wrap.h"
#include "platform/actions.h"
#include "platform/choicecombo.h"
#include "platform/flatlook.h"
#include "platform/geometry.h"
#include "platform/names.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHash>
#include <QIcon>
#include <QLabel>
#include <QPushButton>

namespace markup {

using markup::PaletteControl;
using markup::PaletteFlag;
using markup::PaletteKind;

namespace {

QPushButton *makeButton(const PaletteControl &row, QWidget *parent)
{
    auto *button = new QPushButton(row.caption, parent);
    button->setFocusPolicy(Qt::NoFocus); // a click leaves the focus where the user types
    return button;
}

} // namespace

Tool::Tool(ToolLinks links, QWidget *parent) : QWidget(parent), m_links(std::move(links))
{
    setObjectName(platform::names::kTool);
    setWindowTitle(QStringLiteral("ツールバー"));

    QHash<QString, QWidget *> containers;
    QFont buttonFont(QStringLiteral("ＭＳ Ｐゴシック"), 9, QFont::Bold);
    for (const PaletteControl &row : markup::paletteControls()) {
        // A row whose container is not in the hash, because it names none or one not made yet,
        // lands on the palette itself.
        QWidget *holder = containers.value(row.container, this);
        QWidget *control = nullptr;
        switch (row.kind) {
        case PaletteKind::Frame: {
            auto *frame = new QGroupBox(holder);
            containers.insert(row.name, frame);
            control = frame;
            break;
        }
        case PaletteKind::WindowButton: {
            QPushButton *button = makeButton(row, holder);
            platform::setFlatLook(button);
            // bind also sets the enabled state from the action. Without a collection the button
            // has nothing to run and is greyed.
            if (m_links.actions)
                m_links.actions->bind(button, row.action);
            else
                button->setEnabled(false);
            control = button;
            break;
        }
        case PaletteKind::PictureButton:
        case PaletteKind::TextButton: {
            QPushButton *button = makeButton(row, holder);
            if (row.kind == PaletteKind::PictureButton) {
                button->setIcon(QIcon(row.picture));
                button->setIconSize(QSize(16, 16));
                button->setAccessibleName(row.toolTip); // a picture has no caption to read out
            } else {
                button->setFont(buttonFont);
            }
            // The lambda holds its own copies of both texts, so a click does not depend on the
            // table row.
            connect(button, &QPushButton::clicked, this, [this, open = row.open, close = row.close] { wrap(open, close); });
            control = button;
            break;
        }
        case PaletteKind::List: {
            auto *combo = new platform::ChoiceCombo(holder);
            combo->setEditText(row.caption);
            // The texts depend on the entry chosen, so they are worked out at each choice, from a
            // copy of the row.
            connect(combo, &platform::ChoiceCombo::chosen, this, [this, row](const QString &entry) {
                const auto [open, close] = markup::listMarkup(row, entry);
                wrap(open, close);
            });
            control = combo;
            break;
        }
        case PaletteKind::Switch: {
            auto *check = new QCheckBox(row.caption, holder);
            check->setFocusPolicy(Qt::NoFocus);
            // A row with neither flag gets an empty ToolFlag: its box starts clear and toggling it
            // changes nothing else.
            const ToolFlag flag = row.flag == PaletteFlag::AddBrOnEnter     ? m_links.addBrOnEnter
                                  : row.flag == PaletteFlag::AddNbspOnSpace ? m_links.addNbspOnSpace
                                                                            : ToolFlag();
            // A palette made anew shows the flag as the user left it.
            check->setChecked(flag.get && flag.get());
            // Connected after setChecked, so showing the stored value does not call set.
            connect(check, &QCheckBox::toggled, this, [set = flag.set](bool on) {
                if (set)
                    set(on);
            });
            control = check;
            break;
        }
        case PaletteKind::LineCount:
            control = new QLabel(row.caption, holder);
            break;
        }
        // The lookups after the loop depend on this name.
        control->setObjectName(row.name);
        if (!row.toolTip.isEmpty())
            control->setToolTip(row.toolTip);
        platform::placeTwips(control, row.left, row.top, row.width, row.height);
    }

    // findChild also searches inside the frames and matches both type and name. A pointer is null
    // when the table has no such row, so renaming a row there breaks the member here.
    Combo1 = findChild<QComboBox *>(QStringLiteral("Combo1"));
    Combo4 = findChild<QComboBox *>(QStringLiteral("Combo4"));
    Combo2 = findChild<QComboBox *>(QStringLiteral("Combo2"));
    Check1 = findChild<QCheckBox *>(QStringLiteral("Check1"));
    Check2 = findChild<QCheckBox *>(QStringLiteral("Check2"));
    Label1 = findChild<QLabel *>(QStringLiteral("Label1"));
}

void Tool::wrap(const QString &open, const QString &close) const
{
    // The editor is asked for at each use, since the document's window may have closed meanwhile;
    // WrapSelection accepts the null that then comes back.
    if (m_links.editor)
        markup::WrapSelection(m_links.editor(), open, close);
}

} // namespace markup
