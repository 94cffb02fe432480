#pragma once
// A look inside the text box for its own tests: the Qt widget and document it shows the text in,
// and where that document parts long lines into rows. Nothing in the program sees these.
#include "platform/textbox.h"

#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextDocument>
#include <algorithm>
#include <vector>

namespace testsupport {

inline QPlainTextEdit *view(const platform::TextBox &box)
{
    return box.findChild<QPlainTextEdit *>();
}

inline QTextDocument *doc(const platform::TextBox &box)
{
    return view(box)->document();
}

// The block goes on with the line of the block before it.
inline bool continuesLine(const QTextBlock &block)
{
    return block.isValid() && block.position() > 0 && platform::TextBox::isBreakFormat(block.charFormat());
}

// Document positions of the breaks between rows, in order.
inline std::vector<int> breaks(const platform::TextBox &box)
{
    std::vector<int> out;
    for (QTextBlock b = doc(box)->begin(); b.isValid(); b = b.next())
        if (continuesLine(b))
            out.push_back(b.position() - 1);
    return out;
}

// A document position as a model offset (CR LF two, a break nothing).
inline int toModelOffset(const platform::TextBox &box, int position)
{
    const std::vector<int> all = breaks(box);
    const int before = int(std::lower_bound(all.begin(), all.end(), position) - all.begin());
    const QTextBlock block = doc(box)->findBlock(position);
    const int blocksBefore = block.isValid() ? block.blockNumber() : doc(box)->blockCount() - 1;
    return position + blocksBefore - 2 * before;
}

// The same position without the breaks before it (a line end one).
inline int toPlainPosition(const platform::TextBox &box, int position)
{
    const std::vector<int> all = breaks(box);
    return position - int(std::lower_bound(all.begin(), all.end(), position) - all.begin());
}

} // namespace testsupport
