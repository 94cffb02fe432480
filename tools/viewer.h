#pragma once
#include <QLabel>
#include <QSizeF>
#include <QWidget>
#include <functional>

class QCheckBox;
class QComboBox;
class QFrame;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QMimeData;
class QPushButton;

namespace tools {

// The picture of the viewer; pressing the mouse on it starts dragging it.
class ViewerPicture : public QLabel
{
    Q_OBJECT
public:
    using QLabel::QLabel;

signals:
    void pressed();

protected:
    void mousePressEvent(QMouseEvent *event) override;
};

// The image viewer: drives, folders and picture files, the chosen picture fitted into a small
// box with its size, and the picture to drag onto the editor for an image tag.
class Viewer : public QWidget
{
    Q_OBJECT
public:
    // The MIME type of the dragged picture; the editor inserts the tag when it is dropped.
    static const QString kPictureMimeType;
    static constexpr int kInnerWidthTwips = 3705;
    static constexpr int kInnerHeightTwips = 3000;
    static constexpr int kBoxTwips = 1095;

    // setImageName receives the bare file name of every picture loaded.
    explicit Viewer(std::function<void(const QString &)> setImageName, QWidget *parent = nullptr);

    QComboBox *Drive1;
    QListWidget *Dir1;
    QListWidget *File1;
    ViewerPicture *Image1;
    QFrame *Picture1;
    QLabel *Label1;  // the file size
    QCheckBox *Check1; // add an alternative text
    QLabel *Label2;
    QLineEdit *Text1; // the alternative text
    QPushButton *Command1; // close

    QString directory() const { return m_directory; }
    // False (and nothing changes) for a folder that cannot be read.
    bool setDirectory(const QString &path);
    // Loads a picture of the folder shown; a file that is not one is reported and the picture
    // shown before stays.
    void showFile(const QString &fileName);
    // Fits the loaded picture into the display box.
    void StretchCPU();
    bool hasPicture() const { return m_hasPicture; }
    // The picture's size in twips as shown, and whether it is drawn scaled.
    QSizeF pictureTwips() const { return m_shownTwips; }
    bool isStretched() const;

    // The data of a drag of the picture; nullptr while there is no picture to drag.
    QMimeData *createDragData() const;

private:
    void fillDrives();
    void driveChosen(int index);
    void folderChosen(QListWidgetItem *item);
    void fileChosen();
    void startDrag();
    void closeWindow();

    std::function<void(const QString &)> m_setImageName;
    QString m_directory;
    QString m_imageName;
    bool m_hasPicture = false;
    QSizeF m_ownTwips;
    QSizeF m_shownTwips;
};

} // namespace tools
