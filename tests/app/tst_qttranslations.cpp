#include "app/qttranslations.h"
#include "childtest.h"
#include "fixture.h"
#include "platform/seams.h"
#include "platform/textbox.h"
#include "testmain.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPrinter>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>

namespace {

const char kPackage[] = "qt6-translations-l10n";

// Hiragana, katakana or a kanji: the text is Japanese, whatever words Qt's catalogue chose.
bool readsJapanese(const QString &text)
{
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if ((u >= 0x3040 && u <= 0x30FF) || (u >= 0x4E00 && u <= 0x9FFF))
            return true;
    }
    return false;
}

QString qtBaseCatalogue()
{
    return QDir(QLibraryInfo::path(QLibraryInfo::TranslationsPath)).filePath(QStringLiteral("qtbase_ja.qm"));
}

// Runs check on the next modal window or popup menu once it is open, then closes it, so that
// the call that opens it (and waits in its own event loop) returns.
void whenOpen(bool popup, std::function<void(QWidget *)> check)
{
    auto *poll = new QTimer;
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, [poll, popup, check = std::move(check)] {
        QWidget *w = popup ? QApplication::activePopupWidget() : QApplication::activeModalWidget();
        if (!w || !w->isVisible())
            return;
        poll->stop();
        poll->deleteLater();
        check(w);
        w->close();
    });
    poll->start();
}

QStringList buttonTexts(QWidget *w)
{
    QStringList texts;
    for (const QAbstractButton *b : w->findChildren<QAbstractButton *>())
        if (b->isVisible() && !b->text().isEmpty())
            texts << b->text();
    return texts;
}

QStringList actionTexts(const QMenu *menu)
{
    QStringList texts;
    for (const QAction *a : menu->actions())
        if (!a->isSeparator())
            texts << a->text();
    return texts;
}

QString lang()
{
    return qEnvironmentVariable("LANG").section(QLatin1Char('.'), 0, 0);
}

void save(QWidget *w, const char *what)
{
    const QString name = QStringLiteral("qt-ja-%1-%2.png").arg(lang(), QLatin1String(what));
    QVERIFY(w->grab().save(testsupport::picturePath(name)));
}

} // namespace

// Qt's own buttons, dialogs and context menus speak Japanese once the program has installed
// Qt's catalogues, under any system locale. Each locale runs in a process of its own, as the
// program would start, since an installed catalogue stays for the life of the process.
class QtTranslationsTest : public QObject
{
    Q_OBJECT

    static bool inChild() { return qEnvironmentVariableIsSet("TAGLOOM_QT_TRANSLATIONS_CHILD"); }

    // Runs the current row in a fresh process with LANG set; true in that process.
    bool inFreshProcess(const QString &langValue)
    {
        if (inChild())
            return true;
        if (!QFileInfo(qtBaseCatalogue()).isFile()) {
            const QByteArray why = QStringLiteral("%1 is missing: install the package %2 (scripts/install-deps does)")
                                       .arg(qtBaseCatalogue(), QLatin1String(kPackage))
                                       .toLocal8Bit();
            [&] { QFAIL(why.constData()); }();
            return false;
        }
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char *name : {"LC_ALL", "LC_MESSAGES", "LANGUAGE"})
            env.remove(QLatin1String(name));
        env.insert(QStringLiteral("LANG"), langValue);
        env.insert(QStringLiteral("TAGLOOM_QT_TRANSLATIONS_CHILD"), QStringLiteral("1"));
        env.insert(QStringLiteral("TAGLOOM_TEST_CLASS"), QStringLiteral("QtTranslationsTest"));
        testsupport::runTestChild(env,
                                  {QStringLiteral("%1:%2").arg(QLatin1String(QTest::currentTestFunction()),
                                                               QLatin1String(QTest::currentDataTag()))},
                                  120000);
        return false;
    }

private slots:
    void qtTextsReadJapanese_data()
    {
        QTest::addColumn<QString>("lang");
        QTest::newRow("C.UTF-8") << "C.UTF-8";
        QTest::newRow("ja_JP.UTF-8") << "ja_JP.UTF-8";
    }
    void qtTextsReadJapanese()
    {
        QFETCH(QString, lang);
        if (!inFreshProcess(lang))
            return;
        QCOMPARE(qEnvironmentVariable("LANG"), lang);
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "&Yes"), QStringLiteral("&Yes"));
        const QStringList loaded = app::installQtTranslations();
        QVERIFY2(loaded.contains(qtBaseCatalogue()), qPrintable(loaded.join(QLatin1Char(' '))));
        QVERIFY(readsJapanese(QCoreApplication::translate("QPlatformTheme", "&Yes")));

        // A question with Yes, No and Cancel, as the program's message seam shows it.
        QStringList answers;
        whenOpen(false, [&](QWidget *w) {
            save(w, "messagebox");
            auto *box = qobject_cast<QMessageBox *>(w);
            QVERIFY(box);
            for (const auto button : {QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel})
                answers << box->button(button)->text();
        });
        platform::messageBox(nullptr, QStringLiteral("変更を保存しますか?"), platform::MsgIcon::Question,
                             platform::MsgButtons::YesNoCancel);
        QCOMPARE(answers.size(), 3);
        for (const QString &text : answers)
            QVERIFY2(readsJapanese(text), qPrintable(text));

        // Save As: the labels, the buttons and the file name's own context menu.
        QStringList dialogTexts;
        whenOpen(false, [&](QWidget *w) {
            save(w, "saveas");
            for (const char *label : {"lookInLabel", "fileNameLabel", "fileTypeLabel"}) {
                auto *l = w->findChild<QLabel *>(QLatin1String(label));
                QVERIFY2(l, label);
                dialogTexts << l->text();
            }
            dialogTexts << buttonTexts(w->findChild<QDialogButtonBox *>());
            auto *name = w->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
            QVERIFY(name);
            std::unique_ptr<QMenu> menu(name->createStandardContextMenu());
            dialogTexts << actionTexts(menu.get());
        });
        platform::FileDialogRequest request;
        request.kind = platform::FileDialogRequest::Save;
        request.title = QStringLiteral("名前を付けて保存");
        request.filter = QStringLiteral("HTML ファイル (*.htm;*.html)|*.htm;*.html");
        platform::fileDialog(nullptr, request);
        QVERIFY(dialogTexts.size() >= 5);
        for (const QString &text : dialogTexts)
            QVERIFY2(readsJapanese(text), qPrintable(text));

        // The print dialog.
        QStringList printTexts;
        whenOpen(false, [&](QWidget *w) {
            save(w, "print");
            printTexts << w->windowTitle() << buttonTexts(w->findChild<QDialogButtonBox *>());
        });
        QPrinter printer;
        platform::printDialog(nullptr, &printer);
        QVERIFY(printTexts.size() >= 3);
        for (const QString &text : printTexts)
            QVERIFY2(readsJapanese(text), qPrintable(text));

        // The side editors' text boxes show Qt's own edit menu.
        platform::TextBox box;
        box.resize(300, 200);
        box.setText(QStringLiteral("<p>text</p>"));
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        QStringList menuTexts;
        whenOpen(true, [&](QWidget *w) {
            save(w, "contextmenu");
            auto *menu = qobject_cast<QMenu *>(w);
            QVERIFY(menu);
            menuTexts = actionTexts(menu);
        });
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(20, 20), box.mapToGlobal(QPoint(20, 20)));
        QCoreApplication::sendEvent(&box, &event);
        QVERIFY(menuTexts.size() >= 5);
        for (const QString &text : menuTexts)
            QVERIFY2(readsJapanese(text), qPrintable(text));
    }

    // Without Qt's catalogues (or with a broken one) the program starts as before, in English
    // where Qt draws, and says nothing about it.
    void missingOrBrokenCataloguesChangeNothing_data()
    {
        QTest::addColumn<QByteArray>("contents"); // of qtbase_ja.qm; empty: no file
        QTest::newRow("no catalogue") << QByteArray();
        QTest::newRow("not a catalogue") << QByteArray("this is not a catalogue\n");
    }
    void missingOrBrokenCataloguesChangeNothing()
    {
        if (inChild())
            QSKIP("runs in the test's own process");
        QFETCH(QByteArray, contents);
        QTemporaryDir folder;
        if (!contents.isEmpty()) {
            QFile file(QDir(folder.path()).filePath(QStringLiteral("qtbase_ja.qm")));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(contents);
        }
        static QStringList said;
        said.clear();
        const QtMessageHandler previous = qInstallMessageHandler(
            [](QtMsgType, const QMessageLogContext &, const QString &text) { said << text; });
        const QStringList loaded = app::installQtTranslations(folder.path());
        qInstallMessageHandler(previous);
        QVERIFY(loaded.isEmpty());
        QVERIFY2(said.isEmpty(), qPrintable(said.join(QLatin1Char('\n'))));
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "&Yes"), QStringLiteral("&Yes"));
        QMessageBox box;
        box.setStandardButtons(QMessageBox::Yes);
        QCOMPARE(box.button(QMessageBox::Yes)->text(), QStringLiteral("&Yes"));
    }
};

TAGLOOM_TEST(QtTranslationsTest)
#include "tst_qttranslations.moc"
