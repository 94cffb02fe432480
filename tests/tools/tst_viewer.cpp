#include "platform/textbox.h"
#include "testmain.h"
#include "tools/viewer.h"
#include "tools/viewerrules.h"
#include "windowtest.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QTest>

namespace {

// A 1 x 1 GIF: Qt reads GIF but does not write it.
const QByteArray kGif = QByteArray::fromHex("47494638396101000100800000000000ffffff21f90401000000002c00000000010001000002024401003b");

void writePicture(const QString &path, int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(40, 120, 200));
    QVERIFY(image.save(path));
}

void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

} // namespace

class ViewerTest : public testsupport::WindowTest
{
    Q_OBJECT
    QString pictures;

    tools::Viewer *openViewer()
    {
        f.click(QStringLiteral("Tool"), QStringLiteral("Command1"));
        return f.find<tools::Viewer>(QStringLiteral("Viewer"));
    }
    void drop(const QMimeData *data, QPoint at = QPoint(2, 2))
    {
        QWidget *target = f.editor()->viewport();
        QDragEnterEvent enter(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent dropEvent(QPointF(at), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &dropEvent);
        QVERIFY(dropEvent.isAccepted());
    }

    // The pictures, in the current directory, where the viewer's lists start.
    void afterStart() override
    {
        pictures = f.path(QStringLiteral("pictures"));
        QVERIFY(QDir().mkpath(pictures + QStringLiteral("/sub")));
        writePicture(pictures + QStringLiteral("/large.bmp"), 200, 200);
        writePicture(pictures + QStringLiteral("/small.jpg"), 10, 10);
        writePicture(pictures + QStringLiteral("/tall.jpeg"), 33, 200);
        writePicture(pictures + QStringLiteral("/fits.bmp"), 73, 73);
        writePicture(pictures + QStringLiteral("/photo.jpg"), 40, 30);
        writePicture(pictures + QStringLiteral("/notes.png"), 5, 5);
        writeBytes(pictures + QStringLiteral("/dot.gif"), kGif);
        writeBytes(pictures + QStringLiteral("/x.gif"), "no picture here");
        writeBytes(pictures + QStringLiteral("/readme.txt"), "text");
        writePicture(pictures + QStringLiteral("/UPPER.BMP"), 4, 4);
        QDir::setCurrent(pictures);
    }
    void beforeEach() override
    {
        f.closeForm(QStringLiteral("Viewer"));
        f.messages.clear();
    }

private slots:
    void kilobytes_data()
    {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("0") << qint64(0) << ".KB";
        QTest::newRow("51") << qint64(51) << ".KB";
        QTest::newRow("52 rounds up") << qint64(52) << ".1KB";
        QTest::newRow("512") << qint64(512) << ".5KB";
        QTest::newRow("1024") << qint64(1024) << "1.KB";
        QTest::newRow("1536") << qint64(1536) << "1.5KB";
        QTest::newRow("12500") << qint64(12500) << "12.2KB";
        QTest::newRow("1126400") << qint64(1126400) << "1100.KB";
    }
    void kilobytes()
    {
        QFETCH(qint64, bytes);
        QFETCH(QString, text);
        QCOMPARE(tools::kilobytesText(bytes), text);
    }

    void fitRule_data()
    {
        QTest::addColumn<QSizeF>("picture");
        QTest::addColumn<QSizeF>("shown");
        QTest::addColumn<bool>("stretch");
        QTest::newRow("wide") << QSizeF(2000, 1000) << QSizeF(1095, 547.5) << true;
        QTest::newRow("tall") << QSizeF(500, 3000) << QSizeF(182.5, 1095) << true;
        QTest::newRow("large both ways keeps proportions") << QSizeF(3000, 2000) << QSizeF(1095, 730) << true;
        QTest::newRow("square large") << QSizeF(3000, 3000) << QSizeF(1095, 1095) << true;
        QTest::newRow("small") << QSizeF(500, 500) << QSizeF(500, 500) << false;
        QTest::newRow("exactly the box") << QSizeF(1095, 1095) << QSizeF(1095, 1095) << false;
        QTest::newRow("one side exactly") << QSizeF(1095, 500) << QSizeF(1095, 500) << false;
        QTest::newRow("one side exact, other too long") << QSizeF(1095, 2190) << QSizeF(547.5, 1095) << true;
    }
    void fitRule()
    {
        QFETCH(QSizeF, picture);
        QFETCH(QSizeF, shown);
        QFETCH(bool, stretch);
        const tools::PictureFit fit = tools::fitPicture(picture, QSizeF(1095, 1095));
        QCOMPARE(fit.size, shown);
        QCOMPARE(fit.stretch, stretch);
    }

    void listsStartAtTheCurrentDirectory()
    {
        tools::Viewer *v = openViewer();
        QVERIFY(v);
        QCOMPARE(v->directory(), QFileInfo(pictures).canonicalFilePath());
        QStringList files;
        for (int i = 0; i < v->File1->count(); ++i)
            files << v->File1->item(i)->text();
        QCOMPARE(files, (QStringList{"dot.gif", "fits.bmp", "large.bmp", "photo.jpg", "small.jpg", "tall.jpeg",
                                     "UPPER.BMP", "x.gif"}));
        QVERIFY(!v->Dir1->findItems(QStringLiteral("sub"), Qt::MatchEndsWith).isEmpty());
        QVERIFY(v->Drive1->count() > 0);
        QVERIFY(v->directory().startsWith(v->Drive1->currentText()));
        QVERIFY(v->Label1->text().isEmpty());
        QVERIFY(!v->Check1->isChecked());
        QVERIFY(!v->Text1->isEnabled());
        v->Check1->click();
        QVERIFY(v->Text1->isEnabled());
        // A folder that is not there changes nothing.
        QVERIFY(!v->setDirectory(pictures + QStringLiteral("/missing")));
        QCOMPARE(v->directory(), QFileInfo(pictures).canonicalFilePath());
        // Into a subfolder, by its entry.
        QListWidgetItem *sub = v->Dir1->findItems(QStringLiteral("sub"), Qt::MatchEndsWith).value(0);
        emit v->Dir1->itemActivated(sub);
        QCOMPARE(v->directory(), QFileInfo(pictures + QStringLiteral("/sub")).canonicalFilePath());
        QCOMPARE(v->File1->count(), 0);
    }

    // Each picture is fitted on its own: a large one before does not stretch a small one.
    void sequenceOfPictures_data()
    {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QList<QSizeF>>("shown");
        QTest::addColumn<QList<bool>>("stretched");
        QTest::newRow("large, small, tall, just fitting")
            << QStringList{"large.bmp", "small.jpg", "tall.jpeg", "fits.bmp", "large.bmp"}
            << QList<QSizeF>{{1095, 1095}, {150, 150}, {495 * 1095.0 / 3000, 1095}, {1095, 1095}, {1095, 1095}}
            << QList<bool>{true, false, true, false, true};
    }
    void sequenceOfPictures()
    {
        QFETCH(QStringList, files);
        QFETCH(QList<QSizeF>, shown);
        QFETCH(QList<bool>, stretched);
        tools::Viewer *v = openViewer();
        for (int i = 0; i < files.size(); ++i) {
            QListWidgetItem *item = v->File1->findItems(files[i], Qt::MatchExactly).value(0);
            QVERIFY(item);
            const QRect r = v->File1->visualItemRect(item);
            QTest::mouseClick(v->File1->viewport(), Qt::LeftButton, {}, r.center());
            QVERIFY(f.messages.isEmpty());
            QCOMPARE(f.main()->state().ViewerImageName, files[i]);
            QVERIFY(qAbs(v->pictureTwips().width() - shown[i].width()) < 0.01);
            QVERIFY(qAbs(v->pictureTwips().height() - shown[i].height()) < 0.01);
            QCOMPARE(v->isStretched(), stretched[i]);
            // Never over the size label below the box, and from the same corner.
            QVERIFY(v->Image1->geometry().bottom() <= v->Picture1->geometry().bottom());
            QVERIFY(v->Image1->geometry().right() <= v->Picture1->geometry().right());
            QCOMPARE(v->Image1->pos(), v->Picture1->pos());
            QCOMPARE(v->Label1->text(), tools::kilobytesText(QFileInfo(pictures + u'/' + files[i]).size()));
        }
        QVERIFY(v->grab().save(testsupport::picturePath("tagloom-viewer.png")));
    }

    void gifLoads()
    {
        tools::Viewer *v = openViewer();
        v->showFile(QStringLiteral("dot.gif"));
        QVERIFY(f.messages.isEmpty());
        QVERIFY(v->hasPicture());
        QCOMPARE(f.main()->state().ViewerImageName, QStringLiteral("dot.gif"));
    }

    void notAPicture()
    {
        tools::Viewer *v = openViewer();
        v->showFile(QStringLiteral("photo.jpg"));
        const QString size = v->Label1->text();
        const QSize picture = v->Image1->size();
        v->showFile(QStringLiteral("x.gif"));
        QCOMPARE(f.messages.size(), 1);
        QCOMPARE(f.messages[0].request.text, QStringLiteral("画像ファイルの指定が間違っています"));
        QCOMPARE(f.messages[0].request.icon, platform::MsgIcon::Warning);
        QCOMPARE(f.messages[0].request.title, QStringLiteral("Tagloom"));
        QCOMPARE(f.main()->state().ViewerImageName, QStringLiteral("photo.jpg"));
        QCOMPARE(v->Label1->text(), size);
        QCOMPARE(v->Image1->size(), picture);
        QVERIFY(v->hasPicture());
    }

    void dropInsertsAtTheSelection_data()
    {
        QTest::addColumn<bool>("withAlt");
        QTest::addColumn<QString>("alt");
        QTest::addColumn<QString>("result");
        QTest::newRow("no alternative text") << false << "logo" << "123abc<IMG SRC=\"photo.jpg\">";
        QTest::newRow("alternative text") << true << "logo" << "123abc<IMG SRC=\"photo.jpg\" ALT=\"logo\">";
        QTest::newRow("empty alternative text") << true << "" << "123abc<IMG SRC=\"photo.jpg\" ALT=\"\">";
    }
    void dropInsertsAtTheSelection()
    {
        QFETCH(bool, withAlt);
        QFETCH(QString, alt);
        QFETCH(QString, result);
        tools::Viewer *v = openViewer();
        v->showFile(QStringLiteral("photo.jpg"));
        v->Check1->setChecked(withAlt);
        v->Text1->setText(alt);
        f.setEditor(QStringLiteral("123abc"), 3, 3);
        std::unique_ptr<QMimeData> data(v->createDragData());
        QVERIFY(data);
        // Let go over the start of the text: the tag still goes to the selection.
        drop(data.get(), QPoint(1, 1));
        QCOMPARE(f.editorText(), result);
        QCOMPARE(f.editor()->selStart(), result.size());
        QCOMPARE(f.editor()->selLength(), 0);
    }

    void noDragWithoutPicture()
    {
        tools::Viewer *v = openViewer();
        QVERIFY(!v->hasPicture());
        QVERIFY(!v->createDragData());
        // Pressing on the empty box starts nothing.
        QTest::mousePress(v->Image1, Qt::LeftButton, {}, QPoint(5, 5));
        QTest::mouseRelease(v->Image1, Qt::LeftButton, {}, QPoint(5, 5));
        v->showFile(QStringLiteral("x.gif"));
        QVERIFY(!v->createDragData());
    }
};

TAGLOOM_TEST(ViewerTest)
#include "tst_viewer.moc"
