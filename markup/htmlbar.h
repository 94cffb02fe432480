#pragma once
#include <QHash>
#include <QWidget>
#include <array>
#include <functional>

class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QTabWidget;

namespace markup {
struct TagBarButton;
struct TagBarTexts;
}
namespace platform {
class TextBox;
}

namespace markup {

// The tag bar: buttons on four tabs and two labels that explain the button under the pointer.
class HTMLBar : public QWidget
{
    Q_OBJECT
public:
    // The editor the buttons write into; nullptr (or no provider) while there is none.
    using EditorProvider = std::function<platform::TextBox *()>;
    explicit HTMLBar(EditorProvider editor = {}, QWidget *parent = nullptr);

    QTabWidget *SSTab1;
    QLabel *Label1; // the tag text of the button under the pointer
    QLabel *Label2; // its description
    QComboBox *Combo1;      // the type that INPUT writes
    QRadioButton *Option1;  // FRAME writes rows
    QRadioButton *Option2;  // FRAME writes cols
    // Command62 .. Command73: the twelve user tags.
    std::array<QPushButton *, 12> userTagButtons{};

    // Any button of the bar by its name, nullptr for another name.
    QPushButton *button(const QString &name) const;
    // Slot 1..12; other slots do nothing.
    QPushButton *userTagButton(int slot) const;
    // The caption is what the button inserts; it is shown as typed, with no access key.
    void setUserTagCaption(int slot, const QString &caption);

    static constexpr int kDesignWidthTwips = 8805;
    static constexpr int kDesignHeightTwips = 2145;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    markup::TagBarTexts textsOf(const markup::TagBarButton &row, const QPushButton *button) const;
    void insert(const markup::TagBarButton &row, const QPushButton *button);
    void pointAt(const markup::TagBarButton &row, const QPushButton *button);
    void setTagText(const QString &text);
    void setDescription(const QString &text);

    EditorProvider m_editor;
    QHash<const QObject *, const markup::TagBarButton *> m_rows;
    QHash<QString, QPushButton *> m_buttons;
};

} // namespace markup
