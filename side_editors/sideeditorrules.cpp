#include "sideeditorrules.h"

#include "markup/wrap.h"
#include "platform/codec.h"
#include "platform/lines.h"
#include "platform/readfile.h"

#include <algorithm>
#include <vector>

namespace side_editors {

qint16 wordSortKey(QStringView entry)
{
    if (entry.isEmpty())
        return 0;
    const qsizetype length = entry.size() >= 2 && entry[0].isHighSurrogate() && entry[1].isLowSurrogate() ? 2 : 1;
    const QByteArray bytes = platform::toAnsi(entry.first(length));
    if (bytes.isEmpty())
        return 0;
    if (bytes.size() == 1)
        return qint16(quint8(bytes[0]));
    return qint16(quint16((quint8(bytes[0]) << 8) | quint8(bytes[1])));
}

void SortWordLists(QStringList &entries)
{
    // Each key once, not once a comparison.
    std::vector<std::pair<qint16, qsizetype>> keyed;
    keyed.reserve(size_t(entries.size()));
    for (qsizetype i = 0; i < entries.size(); ++i)
        keyed.emplace_back(wordSortKey(entries[i]), i);
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    QStringList sorted;
    sorted.reserve(entries.size());
    for (const auto &k : keyed)
        sorted << entries[k.second];
    entries = std::move(sorted);
}

WordListFile readEditorWordList(const QString &path)
{
    WordListFile list;
    QByteArray bytes;
    if (!platform::readRegularFile(path, &bytes))
        return list;
    list.found = true;
    // Its entries go into documents: a byte it could not decode is a byte of the list, not of
    // the document it goes into, so it comes as a character.
    const QString text = platform::outsideFileText(platform::fromAnsi(bytes));
    platform::forEachLine(QStringView(text), [&](QStringView line, bool) {
        // An empty line is no word; it is passed over, not taken for a missing file.
        if (!line.isEmpty())
            list.entries << line.toString();
    });
    return list;
}

void WrapScriptSelection(platform::TextBox *editor, const QString &open, const QString &close)
{
    markup::wrapWithoutFocus(editor, open, close);
}

namespace {

// Three rows of four on each page, numbered left to right and top to bottom.
QRect keywordPlace(int index)
{
    const int onPage = index % 12;
    return QRect(120 + 1080 * (onPage % 4), 480 + 360 * (onPage / 4), 975, 255);
}

std::vector<InsertButton> makeScriptKeywords()
{
    struct Row {
        const char16_t *caption, *open, *close;
    };
    // JavaScript is case-sensitive: the inserted keywords are lower case, whatever the captions
    // say. The description is what a click inserts with nothing selected, so it cannot drift.
    static const Row rows[] = {
        {u"初期宣言", u"<Script Type=\"text/javascript\">\r\n<!--\r\n", u"\r\n//-->\r\n</Script>"},
        {u"Var", u"var", u""},
        {u"If", u"if(", u")"},
        {u"Switch", u"switch(", u")"},
        {u"For", u"for(", u")"},
        {u"Do", u"do", u" while()"},
        {u"Break", u"break", u""},
        {u"Continue", u"continue", u""},
        {u"While", u"while(", u")"},
        {u"Default", u"default", u""},
        {u"Function", u"function (){", u"}"},
        {u"Return", u"return", u""},
        {u"Click", u"onClick", u""},
        {u"Change", u"onChange", u""},
        {u"dblClick", u"ondblclick", u""},
        {u"Error", u"onError", u""},
        {u"Focus", u"onFocus", u""},
        {u"KeyDown", u"onKeyDown", u""},
        {u"KeyPress", u"onKeyPress", u""},
        {u"KeyUp", u"onKeyUp", u""},
        {u"Load", u"onLoad", u""},
        {u"Unload", u"onUnload", u""},
        {u"mouseover", u"onmouseover", u""},
        {u"mouseout", u"onmouseout", u""},
    };
    std::vector<InsertButton> buttons;
    int index = 0;
    for (const Row &r : rows) {
        const QString open = QString::fromUtf16(r.open), close = QString::fromUtf16(r.close);
        buttons.push_back({QStringLiteral("Command%1").arg(index + 1), index / 12, QString::fromUtf16(r.caption), open,
                           close, open + close, keywordPlace(index)});
        ++index;
    }
    return buttons;
}

} // namespace

std::span<const InsertButton> scriptKeywordButtons()
{
    static const std::vector<InsertButton> buttons = makeScriptKeywords();
    return buttons;
}

std::span<const InsertButton> styleButtons()
{
    // The word buttons write lower case and insert after the selection.
    static const std::vector<InsertButton> buttons = {
        {QStringLiteral("Command1"), 0, QStringLiteral("初期宣言"), QStringLiteral("<Style Type=\"text/css\">\r\n<!--\r\n"),
         QStringLiteral("\r\n-->\r\n</Style>"), QString(), QRect(480, 4920, 1095, 255)},
        {QStringLiteral("Command3"), 0, QStringLiteral("class"), QString(), QStringLiteral("class"), QString(),
         QRect(1680, 4920, 735, 255)},
        {QStringLiteral("Command4"), 0, QStringLiteral("Name"), QString(), QStringLiteral("name"), QString(),
         QRect(2520, 4920, 735, 255)},
        {QStringLiteral("Command2"), 0, QStringLiteral("ID"), QString(), QStringLiteral("id"), QString(),
         QRect(3480, 4920, 735, 255)},
    };
    return buttons;
}

} // namespace side_editors
