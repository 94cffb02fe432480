#pragma once
#include <QString>
#include <QStringList>
#include <vector>

namespace generators {

// One button of the script page and the lines it writes.
struct ScriptSnippet {
    QString button; // object name
    QString caption;
    int topTwips;
    QStringList lines;
};

// The six snippets in button order.
const std::vector<ScriptSnippet> &scriptSnippets();

// The snippet's lines joined by CR LF, no line end after the last.
QString snippetText(const ScriptSnippet &snippet);

} // namespace generators
