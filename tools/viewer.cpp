/*
 * Lets the user walk through drives and folders, shows the chosen picture fitted to a square box
 * and offers it for dragging. Changes of location go through setDirectory, which refills the
 * folder and file lists and selects the matching drive. A selected file goes to showFile, which
 * decodes it, has StretchCPU size the label from m_ownTwips and passes the file name to the
 * callback given at construction. A press on the picture starts a drag that carries this name and
 * not the image.
 */
#include "viewer.h"

#include "platform/flatlook.h"
#include "platform/geometry.h"
#include "platform/names.h"
#include "platform/seams.h"
#include "platform/twips.h"
#include "tools/viewerrules.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDrag>
#include <QFileInfo>
#include <QFrame>
#include <QImageReader>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QStorageInfo>

namespace tools {

using platform::placeTwips;
using platform::twipsToPixels;

// The receiver of a drop must look for exactly this type; the data under it is the file name in
// UTF-8.
const QString Viewer::kPictureMimeType = QStringLiteral("application/x-tagloom-viewer-picture");

namespace {

// QDir matches these without regard to case, so "PHOTO.JPG" is listed as well. They select by name
// alone; showFile judges the content.
const QStringList kPattern = {QStringLiteral("*.gif"), QStringLiteral("*.jpg"),  QStringLiteral("*.jpeg"),
                              QStringLiteral("*.bmp"), QStringLiteral("*.png"),  QStringLiteral("*.webp"),
                              QStringLiteral("*.svg")};

// The mount points a user would pick from: real devices and the root, not /proc or /sys.
QStringList mountPoints()
{
    QStringList roots{QStringLiteral("/")};
    for (const QStorageInfo &volume : QStorageInfo::mountedVolumes()) {
        if (!volume.isValid() || !volume.isReady() || !volume.device().startsWith("/dev/"))
            continue;
        const QString root = volume.rootPath();
        // A prefix test, so mounts below these, such as /boot/efi, are left out too.
        if (root.startsWith(QLatin1String("/boot")) || root.startsWith(QLatin1String("/snap")))
            continue;
        if (!roots.contains(root))
            roots << root;
    }
    // The current directory's volume is added even when the filter above dropped it, so that the
    // starting place has its own entry.
    const QString current = QStorageInfo(QDir::currentPath()).rootPath();
    if (!current.isEmpty() && !roots.contains(current))
        roots << current;
    roots.sort();
    return roots;
}

} // namespace

void ViewerPicture::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        emit pressed();
    // The signal is handled before this line runs, so the base class sees the press after
    // startDrag has finished its drag.
    QLabel::mousePressEvent(event);
}

Viewer::Viewer(std::function<void(const QString &)> setImageName, QWidget *parent)
    : QWidget(parent), m_setImageName(std::move(setImageName))
{
    setObjectName(platform::names::kViewer);
    setWindowTitle(QStringLiteral("イメージビューア"));
    setFixedSize(twipsToPixels(kInnerWidthTwips), twipsToPixels(kInnerHeightTwips));

    Drive1 = new QComboBox(this);
    Drive1->setObjectName(QStringLiteral("Drive1"));
    placeTwips(Drive1, 120, 120, 1935, 300);
    Dir1 = new QListWidget(this);
    Dir1->setObjectName(QStringLiteral("Dir1"));
    placeTwips(Dir1, 120, 480, 1935, 1140);
    File1 = new QListWidget(this);
    File1->setObjectName(QStringLiteral("File1"));
    placeTwips(File1, 120, 1680, 1935, 1170);

    Picture1 = new QFrame(this);
    Picture1->setObjectName(QStringLiteral("Picture1"));
    placeTwips(Picture1, 2160, 120, kBoxTwips, kBoxTwips);
    Picture1->hide();
    Image1 = new ViewerPicture(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    placeTwips(Image1, 2160, 120, kBoxTwips, kBoxTwips);

    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    QFont sizeFont(QStringLiteral("ＭＳ Ｐゴシック"));
    sizeFont.setPointSizeF(9.75);
    sizeFont.setBold(true);
    Label1->setFont(sizeFont);
    Label1->move(twipsToPixels(2280), twipsToPixels(1320));
    Check1 = new QCheckBox(QStringLiteral("Altの追加"), this);
    Check1->setObjectName(QStringLiteral("Check1"));
    placeTwips(Check1, 2160, 1680, 1215, 255);
    Label2 = new QLabel(QStringLiteral("Altに追加する文字"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->move(twipsToPixels(2160), twipsToPixels(2040));
    Label2->adjustSize();
    Text1 = new QLineEdit(this);
    Text1->setObjectName(QStringLiteral("Text1"));
    placeTwips(Text1, 2160, 2280, 1455, 270);
    // Matches the unchecked Check1; from then on the toggled connection keeps the two in step.
    Text1->setEnabled(false);
    Command1 = new QPushButton(QStringLiteral("閉じる"), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    placeTwips(Command1, 2400, 2640, 975, 255);

    // QComboBox emits activated for a user's choice and not for setCurrentIndex, so setDirectory
    // can select a drive without calling driveChosen again.
    connect(Drive1, &QComboBox::activated, this, &Viewer::driveChosen);
    connect(Dir1, &QListWidget::itemActivated, this, &Viewer::folderChosen);
    // The selection, by mouse or by the arrow keys, shows the picture: one load for each change.
    connect(File1, &QListWidget::itemSelectionChanged, this, &Viewer::fileChosen);
    connect(Check1, &QCheckBox::toggled, Text1, &QLineEdit::setEnabled);
    connect(Image1, &ViewerPicture::pressed, this, &Viewer::startDrag);
    connect(Command1, &QPushButton::clicked, this, &Viewer::closeWindow);

    // Load step; the lists start at the current directory.
    platform::setFlatLook(Command1);
    platform::setFlatLook(Text1);
    // The drives must be there first, because setDirectory looks for the matching entry among
    // them.
    fillDrives();
    setDirectory(QDir::currentPath());
}

void Viewer::fillDrives()
{
    Drive1->clear();
    Drive1->addItems(mountPoints());
}

bool Viewer::setDirectory(const QString &path)
{
    // Checked before anything changes: on false the lists and m_directory are as they were.
    const QFileInfo info(path);
    if (!info.isDir() || !info.isReadable())
        return false;
    // With links resolved, the folder chain and the drive comparison below work on the real
    // location.
    const QString dir = info.canonicalFilePath();
    QDir qdir(dir);
    // Folders from the root down to this one, then its subfolders a step further in.
    QStringList chain;
    // Climbs to the root and prepends each folder. For /home/a the chain is "/", "/home",
    // "/home/a", indented by 0, 2 and 4 spaces, and its subfolders get 6.
    for (QDir up(dir);; ) {
        chain.prepend(up.absolutePath());
        if (up.isRoot() || !up.cdUp())
            break;
    }
    Dir1->clear();
    int depth = 0;
    for (const QString &folder : std::as_const(chain)) {
        // The file name of the root is empty, so the root shows its path instead.
        const QString name = QDir(folder).isRoot() ? folder : QFileInfo(folder).fileName();
        auto *item = new QListWidgetItem(QString(depth * 2, QLatin1Char(' ')) + name, Dir1);
        // The visible text is indented and holds just the last name; folderChosen needs the full
        // path stored here.
        item->setData(Qt::UserRole, folder);
        ++depth;
    }
    // Must come before the subfolders are added: at this point the last row is the folder itself.
    Dir1->setCurrentRow(Dir1->count() - 1);
    for (const QString &sub : qdir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase)) {
        auto *item = new QListWidgetItem(QString(depth * 2, QLatin1Char(' ')) + sub, Dir1);
        item->setData(Qt::UserRole, qdir.filePath(sub));
    }
    m_directory = dir;
    File1->clear();
    File1->addItems(qdir.entryList(kPattern, QDir::Files, QDir::Name | QDir::IgnoreCase));

    const QString root = QStorageInfo(dir).rootPath();
    int best = -1;
    // The longest matching entry wins: for /home/a, "/home" is preferred to "/", which is a prefix
    // of every path.
    for (int i = 0; i < Drive1->count(); ++i)
        if (dir.startsWith(Drive1->itemText(i)) && (best < 0 || Drive1->itemText(i).size() > Drive1->itemText(best).size()))
            best = i;
    if (best < 0 && !root.isEmpty()) {
        Drive1->addItem(root);
        best = Drive1->count() - 1;
    }
    // When nothing matched and no root could be added, best is still -1, which leaves the box
    // without a selection.
    Drive1->setCurrentIndex(best);
    return true;
}

void Viewer::driveChosen(int index)
{
    // A drive that is not ready leaves the folders as they were.
    if (!setDirectory(Drive1->itemText(index)))
        setDirectory(m_directory);
}

void Viewer::folderChosen(QListWidgetItem *item)
{
    // The path is copied out of the item before setDirectory clears Dir1, which deletes the item.
    if (item)
        setDirectory(item->data(Qt::UserRole).toString());
}

void Viewer::fileChosen()
{
    // A change that leaves nothing selected keeps the present picture.
    if (const QList<QListWidgetItem *> chosen = File1->selectedItems(); !chosen.isEmpty())
        showFile(chosen.first()->text());
}

void Viewer::showFile(const QString &fileName)
{
    const QString path = QDir(m_directory).filePath(fileName);
    const QFileInfo info(path);
    QImageReader reader(path);
    // The extension does not count, so a PNG named .jpg still loads.
    reader.setDecideFormatFromContent(true);
    // A large picture is decoded straight to the size it is shown at: read whole, one of some
    // 33 megapixels already passes the reader's memory limit.
    const QSize own = reader.size();
    // Where the reader cannot tell the size in advance, the picture is decoded whole and its size
    // taken from the result.
    if (own.isValid()) {
        const QSizeF ownTwips(platform::pixelsToTwips(own.width()), platform::pixelsToTwips(own.height()));
        const tools::PictureFit fit = tools::fitPicture(ownTwips, QSizeF(kBoxTwips, kBoxTwips));
        if (fit.stretch) {
            // The size StretchCPU gives the picture, in device pixels.
            const QSize box(std::max(1, twipsToPixels(fit.size.width())), std::max(1, twipsToPixels(fit.size.height())));
            // Widget sizes are in logical pixels: at a device pixel ratio of 2, a box of 100 by 50
            // is decoded to 200 by 100 and stays sharp.
            reader.setScaledSize((QSizeF(box) * devicePixelRatioF()).toSize());
        }
    }
    const QImage image = info.isFile() ? reader.read() : QImage();
    // Returning here leaves the previous picture, its name and its size text in place.
    if (image.isNull()) {
        platform::messageBox(this, QStringLiteral("画像ファイルの指定が間違っています"), platform::MsgIcon::Warning);
        return;
    }
    Image1->setPixmap(QPixmap::fromImage(image));
    m_hasPicture = true;
    // Every picture starts from its own size; the previous one's fit does not carry over.
    const QSize pixels = own.isValid() ? own : image.size();
    // Taken from the file's own size where it is known: the decoded image may already be reduced,
    // and fitting that would give the wrong measure.
    m_ownTwips = QSizeF(platform::pixelsToTwips(pixels.width()), platform::pixelsToTwips(pixels.height()));
    StretchCPU();
    m_imageName = info.fileName();
    // Calling an empty std::function throws, so a viewer built without a callback skips this.
    if (m_setImageName)
        m_setImageName(m_imageName);
    Label1->setText(tools::kilobytesText(info.size()));
    Label1->adjustSize();
}

void Viewer::StretchCPU()
{
    // Relies on m_ownTwips, which showFile sets just before. The label is given at least one pixel
    // each way, so a very thin picture does not vanish.
    const tools::PictureFit fit = tools::fitPicture(m_ownTwips, QSizeF(kBoxTwips, kBoxTwips));
    Image1->setScaledContents(fit.stretch);
    m_shownTwips = fit.size;
    // The top-left corner stays; only the size follows the picture.
    Image1->resize(std::max(1, twipsToPixels(fit.size.width())), std::max(1, twipsToPixels(fit.size.height())));
}

bool Viewer::isStretched() const
{
    return Image1->hasScaledContents();
}

QMimeData *Viewer::createDragData() const
{
    // Without a loaded picture there is nothing to drag, and startDrag gives up on the null
    // result.
    if (!m_hasPicture)
        return nullptr;
    auto *data = new QMimeData;
    data->setData(kPictureMimeType, m_imageName.toUtf8());
    return data;
}

void Viewer::startDrag()
{
    QMimeData *data = createDragData();
    if (!data)
        return;
    auto *drag = new QDrag(this);
    // The drag takes ownership of the data; until this call it belongs to startDrag.
    drag->setMimeData(data);
    // The preview is the label as shown, brought to fit 48 by 48: a shape of 2 to 1 becomes 48 by
    // 24.
    drag->setPixmap(Image1->grab().scaled(48, 48, Qt::KeepAspectRatio));
    // Returns when the drag has ended. The QDrag is not deleted here, since Qt disposes of it
    // afterwards.
    drag->exec(Qt::CopyAction);
}

void Viewer::closeWindow()
{
    // In an MDI area the sub-window around the viewer is what must close; closing just the viewer
    // would leave its frame behind.
    if (auto *window = qobject_cast<QMdiSubWindow *>(parentWidget()))
        window->close();
    else
        close();
}

} // namespace tools
