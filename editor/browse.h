#pragma once
#include "platform/closingform.h"
#include "platform/textencoding.h"

#include <QWidget>
#include <functional>

class QKeyEvent;
class QPushButton;
class QSplitter;
class QTabWidget;
namespace editor {
struct EditorOptions;
class LivePreview;
class Preview;
}
namespace platform {
class DropFilter;
class TextBox;
}
namespace editor {
class PartnerMark;
}

namespace editor {

// The document window: the editor on the first tab, the preview on the second.
class Browse : public QWidget, public platform::ClosingForm
{
    Q_OBJECT
public:
    // options: the switches the keyboard handling reads (nullptr: all off).
    explicit Browse(const editor::EditorOptions *options, QWidget *parent = nullptr);
    ~Browse() override;

    QTabWidget *SSTab1;
    platform::TextBox *Text1;
    QWidget *WebBrowser1; // the preview's place; the browser itself is created on first use
    QPushButton *Command1;
    QPushButton *Command2;

    // The question the window asks before it closes; false keeps it open.
    bool queryUnload() override;
    void setCloseQuestion(std::function<bool()> question) { m_closeQuestion = std::move(question); }

    // Files dropped onto the window reach filesDropped while the hook is installed; the
    // window installs it when it loads. False when there was nothing to do.
    bool InstallDropHook();
    bool RemoveDropHook();
    bool dropHookInstalled() const;

    // The preview on the second tab.
    editor::Preview *preview() const { return m_preview; }
    void RefreshPreview();
    bool OpenPreviewExternally(QWidget *owner);

    // The page beside the source on the editor's tab, following the typing; off by default.
    // Off again, the browser beside goes (the plugin stays loaded).
    void setSplitPreview(bool on);
    bool splitPreview() const { return m_splitter != nullptr; }
    // While split: the splitter (Splitter1) with the editor and the browser's place
    // (WebBrowser2), and what keeps the page there up to date.
    QSplitter *splitter() const { return m_splitter; }
    editor::LivePreview *livePreview() const { return m_live; }
    // The widths of the editor and of the page beside it, in twips; empty while not split.
    QList<int> splitWidthsTwips() const;
    // Taken now when split, otherwise when the split is next shown; anything but two positive
    // widths gives both halves the same.
    void setSplitWidthsTwips(const QList<int> &widths);
    // Where the split page's file encoding comes from; the program's code page without it.
    void setEncodingSource(std::function<platform::TextEncoding()> encoding);
    // The caret to the partner of the tag whose name it is in; false when there is none.
    bool jumpToPartnerTag();
    // Shows or takes away the partner mark at once after MarkPartnerTag changed.
    void refreshPartnerMark();

    // Geometry of the resizable controls, in twips; they follow the window's size.
    struct Layout {
        int tabWidth = 9600, tabHeight = 6015;
        int textWidth = 9300, textHeight = 5200;
        int browserWidth = 9345, browserHeight = 5200;
        int command1Left = 3240, command2Left = 4800;
    };
    const Layout &layoutTwips() const { return m_layout; }

    static constexpr int kInnerWidthTwips = 9660;
    static constexpr int kInnerHeightTwips = 6225;

signals:
    // After every change of the text: the number of lines and whether the text is empty.
    void lineCountChanged(int lineCount, bool empty);
    // A function key was released in the editor (whatever modifiers were held).
    void functionKeyReleased(int key);
    // Every local file of one drop.
    void filesDropped(const QStringList &files);
    // The user moved the line between the editor and the page beside it.
    void splitMoved();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void applyLayout();
    void unload();

    bool handleKeyPress(QKeyEvent *event);
    void onTextChanged();
    void onTyped(const QString &text);

    const editor::EditorOptions *m_state;
    platform::DropFilter *m_drops = nullptr;
    editor::Preview *m_preview = nullptr;
    QWidget *m_editPage = nullptr;
    QSplitter *m_splitter = nullptr;
    editor::LivePreview *m_live = nullptr;
    QList<int> m_splitTwips;
    std::function<platform::TextEncoding()> m_encoding;
    editor::PartnerMark *m_partnerMark = nullptr;
    std::function<bool()> m_closeQuestion;
    Layout m_layout;
    bool m_unloaded = false;
};

} // namespace editor
