#pragma once
#include <QPixmap>
#include <QWidget>
#include <array>
#include <functional>
#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
namespace platform {
class TextBox;
}

namespace generators {

// The Easy series window: frame-set layouts, the table builder and script snippets, one page each.
class RakuSerease : public QWidget
{
    Q_OBJECT
public:
    // editor: the document's editor at the moment of a click, nullptr when there is none to write into.
    explicit RakuSerease(std::function<platform::TextBox *()> editor, QWidget *parent = nullptr);

    QTabWidget *SSTab1;
    QPushButton *Command2; // close
    // Page "フレーム".
    std::array<QLabel *, 5> layoutImages{};        // in option order: Image1, Image3, Image2, Image4, Image5
    std::array<QRadioButton *, 5> layoutOptions{}; // Option1..Option5
    QPushButton *Command1;
    // Page "テーブル".
    QLineEdit *Text1, *Text2, *Text3, *Text4, *Text5, *Text6;
    QPushButton *Command3;
    // Page "JavaScript ": Command4..Command9 in snippet order.
    std::vector<QPushButton *> snippetButtons;

    static constexpr int kInnerWidthTwips = 4110;
    static constexpr int kInnerHeightTwips = 4440;

    // A drawing of layout index (0-based) at the given size: black lines on white.
    static QPixmap layoutPicture(int index, QSize size);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void insertFrameLayout();
    void insertTable();
    void insertSnippet(int index);
    void closeWindow();
    // Controls of a page are placed in twips from the tab control's corner, not the page's.
    void placeOnPage(QWidget *control, int left, int top, int width, int height);
    void placePageControls();

    struct PagePlace {
        QWidget *control;
        QRect twips;
    };
    std::vector<PagePlace> m_pagePlaces;
    std::function<platform::TextBox *()> m_editor;
};

} // namespace generators
