#include "editor/browse.h"
#include "editor/preview.h"
#include "fixture.h"
#include "platform/textbox.h"
#include "testmain.h"

#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineView>

using testsupport::AppFixture;

namespace {
QString pageText(QWebEngineView *view)
{
    QString text;
    bool done = false;
    view->page()->toPlainText([&](const QString &t) {
        text = t;
        done = true;
    });
    QElapsedTimer clock;
    clock.start();
    while (!done && clock.elapsed() < 20000)
        QTest::qWait(20);
    return text;
}
} // namespace

// The preview as the document window offers it: its tab, its buttons and the keys.
class PreviewFlowTest : public QObject
{
    Q_OBJECT
private slots:
    void tabSwitchAndButtons()
    {
        AppFixture f;
        Main *m = f.start();
        Browse *b = m->browse();
        QVERIFY(!b->preview()->view());
        // The preview tab with an empty editor: a file of just CR LF, an empty page.
        b->SSTab1->setCurrentIndex(1);
        QCOMPARE(f.readFile("Temp.htm"), QByteArray("\r\n"));
        QVERIFY(b->preview()->view());
        QTRY_VERIFY_WITH_TIMEOUT(b->preview()->view()->url().isLocalFile(), 20000);
        // Back on the editor tab the file is gone; the preview tab again shows the newest text.
        b->SSTab1->setCurrentIndex(0);
        QVERIFY(!QFile::exists(f.path("Temp.htm")));
        f.setEditor(QStringLiteral("<P>ぷれびゅー</P>"));
        QSignalSpy loaded(b->preview()->view(), &QWebEngineView::loadFinished);
        b->SSTab1->setCurrentIndex(1);
        QTRY_VERIFY_WITH_TIMEOUT(!loaded.isEmpty(), 20000);
        QCOMPARE(pageText(b->preview()->view()).trimmed(), QStringLiteral("ぷれびゅー"));
        // 更新 rewrites and reloads.
        f.setEditor(QStringLiteral("<P>second</P>"));
        loaded.clear();
        b->Command1->click();
        QTRY_VERIFY_WITH_TIMEOUT(!loaded.isEmpty(), 20000);
        QCOMPARE(pageText(b->preview()->view()).trimmed(), QStringLiteral("second"));
        // ブラウザ hands the file to the system's browser.
        b->Command2->click();
        QCOMPARE(f.opened.size(), 1);
        QVERIFY(f.opened.constFirst().toLocalFile().endsWith(QStringLiteral("/Temp.htm")));
    }

    void functionKeysFromTheEditor()
    {
        AppFixture f;
        Main *m = f.start();
        Browse *b = m->browse();
        f.setEditor(QStringLiteral("<P>F1</P>"));
        f.pressKey(Qt::Key_F1);
        QVERIFY(b->preview()->view());
        QCOMPARE(b->SSTab1->currentIndex(), 0);
        QCOMPARE(f.readFile("Temp.htm"), QByteArray("<P>F1</P>\r\n"));
        f.pressKey(Qt::Key_F2);
        QCOMPARE(f.opened.size(), 1);
    }
};

TAGLOOM_TEST(PreviewFlowTest)
#include "tst_previewflow.moc"
