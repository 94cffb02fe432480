#include "app/mainwindow.h"
#include "app/options.h"
#include "editor/browse.h"
#include "editor/livepreview.h"
#include "editor/preview.h"
#include "editor/htmlcolours.h"
#include "platform/codec.h"
#include "platform/textbox.h"
#include "pixels.h"
#include "testmain.h"
#include "webview.h"
#include "windowtest.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPointer>
#include <QSignalSpy>
#include <QSplitter>
#include <QStringEncoder>
#include <QTabWidget>
#include <QTest>
#include <QToolBar>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <memory>

using testsupport::AppFixture;

namespace {

constexpr int kLoadTimeoutMs = 20000;

// What a script in the page hands back; an invalid value when the page never answered.
QVariant runScript(QWebEngineView *view, const QString &script)
{
    auto result = std::make_shared<std::pair<bool, QVariant>>(false, QVariant());
    view->page()->runJavaScript(script, [result](const QVariant &v) { *result = {true, v}; });
    QElapsedTimer clock;
    clock.start();
    while (!result->first && clock.elapsed() < kLoadTimeoutMs)
        QTest::qWait(10);
    return result->second;
}

QString innerText(QWebEngineView *view)
{
    return runScript(view, QStringLiteral("document.body ? document.body.innerText : ''")).toString().trimmed();
}

QWebEngineView *splitView(editor::Browse *b)
{
    return b && b->livePreview() ? webView(b->livePreview()->preview()) : nullptr;
}

// A page as tall as the given number of paragraphs, each with its number.
QString tallPage(int paragraphs, const QString &last = QString())
{
    QString html = QStringLiteral("<HTML><BODY>");
    for (int i = 1; i <= paragraphs; ++i)
        html += QStringLiteral("<P>%1</P>").arg(i);
    return html + last + QStringLiteral("</BODY></HTML>");
}

} // namespace

// The page beside the source: switched by the option and the menu item, following the typing.
class SplitPreviewTest : public testsupport::WindowTest
{
    Q_OBJECT
public:
    SplitPreviewTest() : WindowTest(Frame::ByTest) {}

private slots:
    void offByDefault()
    {
        app::Main *m = f.start();
        editor::Browse *b = m->browse();
        QVERIFY(!b->splitPreview());
        QVERIFY(!f.find<QSplitter>("Splitter1"));
        QVERIFY(!f.action("Split_Preview")->isChecked());
        QVERIFY(!m->options()->check(18)->isChecked());
        QCOMPARE(m->options()->check(18)->text(), QStringLiteral("プレビューを横に表示する"));
        // Typing with the split off writes no preview.
        f.typeText(QStringLiteral("<P>x</P>"));
        QTest::qWait(editor::LivePreview::kRestMs * 2);
        QVERIFY(!QFile::exists(f.path("Temp.htm")));
    }

    // Apply and the menu item show the same state and both store it; off again, the page goes.
    void optionAndMenuItemInStep()
    {
        app::Main *m = f.start();
        editor::Browse *b = m->browse();
        app::Options *o = m->options();
        f.trigger("Sub_Option");
        o->check(18)->setChecked(true);
        f.click("Options", "Command2");
        QVERIFY(b->splitPreview());
        QVERIFY(f.action("Split_Preview")->isChecked());
        QCOMPARE(f.iniValue("Option", "SplitPreview"), QStringLiteral("1"));
        auto *splitter = f.find<QSplitter>("Splitter1");
        QVERIFY(splitter);
        QCOMPARE(splitter->widget(0), static_cast<QWidget *>(b->Text1));
        QCOMPARE(splitter->widget(1)->objectName(), QStringLiteral("WebBrowser2"));
        QTRY_VERIFY_WITH_TIMEOUT(splitView(b) && splitView(b)->url().isLocalFile(), kLoadTimeoutMs);
        QCOMPARE(splitView(b)->parentWidget(), splitter->widget(1));
        // The preview tab keeps its own browser.
        QVERIFY(!webView(b->preview()));

        // The toolbar button is the menu item.
        auto *bar = f.find<QToolBar>("Toolbar1");
        QVERIFY(bar->actions().contains(f.action("Split_Preview")));
        QPointer<QWidget> view = splitView(b);
        f.trigger("Split_Preview");
        QVERIFY(!b->splitPreview());
        QVERIFY(!f.find<QSplitter>("Splitter1"));
        QVERIFY(!f.find<QWidget>("WebBrowser2"));
        QVERIFY(!view);
        QCOMPARE(b->Text1->parentWidget(), b->SSTab1->widget(0));
        QVERIFY(b->Text1->isVisible());
        QVERIFY(!o->check(18)->isChecked());
        QCOMPARE(f.iniValue("Option", "SplitPreview"), QStringLiteral("0"));
        // The editor alone leaves no preview file.
        QVERIFY(!QFile::exists(f.path("Temp.htm")));

        f.trigger("Split_Preview");
        QVERIFY(b->splitPreview());
        QVERIFY(o->check(18)->isChecked());
        QCOMPARE(f.iniValue("Option", "SplitPreview"), QStringLiteral("1"));
    }

    // Stored on, the next start shows the split, also in a document window opened again.
    void storedOnAtStart()
    {
        f.writeIni(QStringLiteral("[Option]\nSplitPreview=1\n"));
        app::Main *m = f.start();
        QVERIFY(m->browse()->splitPreview());
        QVERIFY(f.action("Split_Preview")->isChecked());
        QVERIFY(m->options()->check(18)->isChecked());
        QTRY_VERIFY_WITH_TIMEOUT(splitView(m->browse()) && splitView(m->browse())->url().isLocalFile(), kLoadTimeoutMs);
        f.closeForm("Browse");
        f.trigger("Browser");
        QTRY_VERIFY(m->browse());
        QVERIFY(m->browse()->splitPreview());
    }

    void pageFollowsTheTyping_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("codec");
        // A new document is in the program's code page; an opened one keeps the encoding it was read in.
        QTest::newRow("new document") << QByteArray() << QStringLiteral("<P>ぷれびゅー</P>")
                                      << QStringLiteral("windows-31j");
        QTest::newRow("UTF-8 file") << QByteArray("<META charset=\"UTF-8\"><P>\xED\x95\x9C\xEA\xB5\xAD</P>")
                                    << QString() << QStringLiteral("UTF-8");
    }

    void pageFollowsTheTyping()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, before);
        QFETCH(QString, codec);
        f.writeIni(QStringLiteral("[Option]\nSplitPreview=1\n"));
        if (!file.isEmpty())
            f.writeFile(QStringLiteral("page.htm"), file);
        app::Main *m = f.start(file.isEmpty() ? QString() : f.path(QStringLiteral("page.htm")));
        editor::Browse *b = m->browse();
        if (!before.isEmpty())
            f.setEditor(before);
        const QString shown = before.isEmpty() ? QStringLiteral("한국") : QStringLiteral("ぷれびゅー");
        QTRY_VERIFY_WITH_TIMEOUT(splitView(b) && innerText(splitView(b)) == shown, kLoadTimeoutMs);
        QTRY_VERIFY_WITH_TIMEOUT(!b->livePreview()->isRendering(), kLoadTimeoutMs);

        QSignalSpy rendered(b->livePreview(), &editor::LivePreview::rendered);
        f.pressKey(Qt::Key_End, Qt::ControlModifier);
        f.typeText(QStringLiteral("<P>typed</P>"));
        // Nothing is rendered while the text has not rested.
        QVERIFY(rendered.isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(!rendered.isEmpty(), kLoadTimeoutMs);
        QCOMPARE(innerText(splitView(b)), shown + QStringLiteral("\n\ntyped"));
        // One burst of typing, one render.
        QTest::qWait(editor::LivePreview::kRestMs * 2);
        QCOMPARE(rendered.size(), 1);
        QCOMPARE(rendered.first().first().toBool(), true);
        // The file the page came from is in the document's encoding.
        QStringEncoder encoder(codec.toLatin1().constData());
        QVERIFY(encoder.isValid());
        const QByteArray expected = encoder.encode(b->Text1->text() + QStringLiteral("\r\n"));
        QCOMPARE(f.readFile(QStringLiteral("Temp.htm")), expected);
        QCOMPARE(splitView(b)->url(), QUrl::fromLocalFile(f.path(QStringLiteral("Temp.htm"))));
    }

    // A page scrolled down stays where it was when it is rendered again.
    void scrollPositionKept()
    {
        f.writeIni(QStringLiteral("[Option]\nSplitPreview=1\n"));
        app::Main *m = f.start();
        editor::Browse *b = m->browse();
        f.setEditor(tallPage(300));
        QTRY_VERIFY_WITH_TIMEOUT(splitView(b) && innerText(splitView(b)).endsWith(QStringLiteral("300")), kLoadTimeoutMs);
        QTRY_VERIFY_WITH_TIMEOUT(!b->livePreview()->isRendering(), kLoadTimeoutMs);
        QWebEngineView *view = splitView(b);
        runScript(view, QStringLiteral("window.scrollTo(0, 1500)"));
        QTRY_COMPARE_WITH_TIMEOUT(runScript(view, QStringLiteral("window.scrollY")).toInt(), 1500, kLoadTimeoutMs);
        QTRY_COMPARE_WITH_TIMEOUT(qRound(view->page()->scrollPosition().y()), 1500, kLoadTimeoutMs);

        QSignalSpy rendered(b->livePreview(), &editor::LivePreview::rendered);
        f.setEditor(tallPage(300, QStringLiteral("<P>end</P>")));
        QTRY_VERIFY_WITH_TIMEOUT(!rendered.isEmpty(), kLoadTimeoutMs);
        QCOMPARE(innerText(view).right(3), QStringLiteral("end"));
        QCOMPARE(runScript(view, QStringLiteral("window.scrollY")).toInt(), 1500);
        // The preview tab's own page still opens at its top.
        b->SSTab1->setCurrentIndex(1);
        QTRY_VERIFY_WITH_TIMEOUT(webView(b->preview()) && innerText(webView(b->preview())).endsWith(QStringLiteral("end")),
                                 kLoadTimeoutMs);
        QCOMPARE(runScript(webView(b->preview()), QStringLiteral("window.scrollY")).toInt(), 0);
    }

    // Asked again while a render runs, the page is rendered once more after it, not once a request.
    void rendersAreNotQueued()
    {
        f.writeIni(QStringLiteral("[Option]\nSplitPreview=1\n"));
        app::Main *m = f.start();
        editor::Browse *b = m->browse();
        QTRY_VERIFY_WITH_TIMEOUT(splitView(b) && !b->livePreview()->isRendering(), kLoadTimeoutMs);
        QSignalSpy rendered(b->livePreview(), &editor::LivePreview::rendered);
        for (int i = 1; i <= 5; ++i) {
            f.setEditor(QStringLiteral("<P>render %1</P>").arg(i));
            b->livePreview()->renderNow();
            QVERIFY(b->livePreview()->isRendering());
        }
        QTRY_COMPARE_WITH_TIMEOUT(rendered.size(), 2, kLoadTimeoutMs);
        QTRY_VERIFY_WITH_TIMEOUT(!b->livePreview()->isRendering(), kLoadTimeoutMs);
        QTest::qWait(editor::LivePreview::kRestMs * 2);
        QCOMPARE(rendered.size(), 2);
        QCOMPARE(innerText(splitView(b)), QStringLiteral("render 5"));
    }

    // A large document: typing goes on while its page is written and rendered.
    void largeDocumentKeepsTyping()
    {
        f.writeIni(QStringLiteral("[Option]\nSplitPreview=1\n"));
        app::Main *m = f.start();
        editor::Browse *b = m->browse();
        QTRY_VERIFY_WITH_TIMEOUT(splitView(b) && !b->livePreview()->isRendering(), kLoadTimeoutMs);
        QString big;
        const QString line = QStringLiteral("<P>0123456789 abcdefghij ぷれびゅー</P>\r\n");
        while (big.size() < 10 * 1024 * 1024 / 2)
            big += line;
        f.setEditor(big + QStringLiteral("<P>last</P>"));
        b->livePreview()->renderNow();
        QVERIFY(b->livePreview()->isRendering());
        // The editor takes keys while the render runs.
        f.pressKey(Qt::Key_End, Qt::ControlModifier);
        f.typeText(QStringLiteral("!"));
        QVERIFY(b->Text1->text().endsWith(QStringLiteral("<P>last</P>!")));
        // The render running goes on, and the one the key asked for follows it.
        QVERIFY(b->livePreview()->isRendering());
        QSignalSpy rendered(b->livePreview(), &editor::LivePreview::rendered);
        QTRY_COMPARE_WITH_TIMEOUT(rendered.size(), 2, 120000);
        // The page's end only: reading the whole of it back would take longer than the render.
        QCOMPARE(runScript(splitView(b), QStringLiteral("document.body.textContent.slice(-6)")).toString(),
                 QStringLiteral("last!\n"));
    }

    void closingWhileRendering_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("split off") << QStringLiteral("off");
        QTest::newRow("document window") << QStringLiteral("window");
        QTest::newRow("program") << QStringLiteral("program");
    }

    // Whatever goes while a page is being written or loaded leaves no preview file behind.
    void closingWhileRendering()
    {
        QFETCH(QString, how);
        f.writeIni(QStringLiteral("[Option]\nSplitPreview=1\n"));
        app::Main *m = f.start();
        editor::Browse *b = m->browse();
        QTRY_VERIFY_WITH_TIMEOUT(splitView(b) && !b->livePreview()->isRendering(), kLoadTimeoutMs);
        f.setEditor(QString(2 * 1024 * 1024, QLatin1Char('x')));
        b->livePreview()->renderNow();
        QVERIFY(b->livePreview()->isRendering());
        f.defaultAnswer = platform::MsgResult::No; // do not save the changed document
        if (how == QLatin1String("off")) {
            f.trigger("Split_Preview");
            QVERIFY(!b->livePreview());
        } else if (how == QLatin1String("window")) {
            f.closeForm("Browse");
            f.closeMain();
        } else {
            QVERIFY(f.closeMain());
        }
        QTest::qWait(editor::LivePreview::kRestMs * 2);
        QVERIFY(!QFile::exists(f.path("Temp.htm")));
        QCOMPARE(QDir(f.dir()).entryList({QStringLiteral("Temp*")}, QDir::Files | QDir::Hidden), QStringList());
    }

    // The widths of the two sides are kept with the other window places.
    void splitWidthsStored()
    {
        f.writeIni(QStringLiteral("[Option]\nSplitPreview=1\n"));
        app::Main *m = f.start();
        QSplitter *splitter = m->browse()->splitter();
        QVERIFY(splitter);
        // At first both sides get half.
        QVERIFY(qAbs(splitter->sizes().at(0) - splitter->sizes().at(1)) <= splitter->handleWidth() + 1);
        const int total = splitter->sizes().at(0) + splitter->sizes().at(1);
        splitter->setSizes({total / 4, total - total / 4});
        const QList<int> set = splitter->sizes();
        QVERIFY(f.closeMain());
        QCOMPARE(f.iniValue("Form_Section", "SplitEditorWidth").toInt(), set.at(0) * 15);
        QCOMPARE(f.iniValue("Form_Section", "SplitPreviewWidth").toInt(), set.at(1) * 15);

        m = f.start();
        QCOMPARE(m->browse()->splitter()->sizes(), set);
    }

    // The frame with the page beside the source, for a person to look at; the pixels show the
    // markup in colour on the one side and the page drawn on the other.
    void screenshot()
    {
        f.writeIni(QStringLiteral("[Option]\nSplitPreview=1\n"));
        app::Main *m = f.start();
        editor::Browse *b = m->browse();
        m->resize(1100, 800);
        f.setEditor(QStringLiteral("<HTML><BODY>\r\n<H1>見出し</H1>\r\n<P>本文の<B>太字</B>です。</P>\r\n</BODY></HTML>"));
        QTRY_VERIFY_WITH_TIMEOUT(splitView(b) && innerText(splitView(b)).contains(QStringLiteral("見出し")), kLoadTimeoutMs);
        QTest::qWait(300);
        const QImage shot = m->grab().toImage();
        QVERIFY(!shot.isNull());
        QVERIFY(shot.save(testsupport::picturePath(QStringLiteral("split-preview.png"))));

        const auto count = [](const QImage &image, const QColor &colour) { return testsupport::pixelsNear(image, colour); };
        platform::TextBox *e = f.editor();
        const QImage source = e->grab().toImage();
        const QColor tag = editor::HtmlPalette::forEditor(e->backColor(), e->foreColor()).of(editor::TokenKind::TagName);
        QVERIFY(tag != e->foreColor());
        QVERIFY2(count(source, tag) > 30, "tags in their colour");
        QVERIFY2(count(source, e->foreColor()) > 30, "text in the text colour");
        // The page: its heading drawn in black on white, at the right of the editor.
        QWidget *page = splitView(b);
        QVERIFY(page->mapTo(m, QPoint(0, 0)).x() > e->mapTo(m, QPoint(e->width() - 1, 0)).x());
        QTRY_VERIFY_WITH_TIMEOUT(count(page->grab().toImage(), Qt::black) > 100, kLoadTimeoutMs);
    }
};

TAGLOOM_TEST(SplitPreviewTest)
#include "tst_splitpreview.moc"
