#include "platform/links.h"
#include "platform/safewrite.h"
#include "files.h"
#include "testmain.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <unistd.h>

namespace {

const QString kLoop = QStringLiteral("シンボリックリンクが循環しています。");
const QString kTooLong = QStringLiteral("シンボリックリンクのつながりが長すぎます。");

// "name>target" for each link; the first link is the one written through.
QStringList chain(int links, const QString &end)
{
    QStringList out;
    for (int i = 0; i < links; ++i) {
        const QString name = i == 0 ? QStringLiteral("set.ini") : QStringLiteral("l%1").arg(i);
        const QString target = i + 1 == links ? end : QStringLiteral("l%1").arg(i + 1);
        out << name + u'>' + target;
    }
    return out;
}

} // namespace

class SafeWriteTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<QTemporaryDir> m_elsewhere; // the current folder, so that nothing resolves against it
    QString m_oldCwd;

    QString path(const QString &name) const { return m_dir->filePath(name); }

    QByteArray readFile(const QString &name) const
    {
        QFile in(path(name));
        return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
    }

    // Folders sub/ and deep/inner/, the folder link inner -> deep/inner, and the link
    // deep/inner/next -> ../real.ini; then the links of a row. A target starting with '/'
    // counts from the test folder.
    void makeTree(const QStringList &links)
    {
        QVERIFY(QDir(m_dir->path()).mkpath(QStringLiteral("sub")));
        QVERIFY(QDir(m_dir->path()).mkpath(QStringLiteral("deep/inner")));
        QVERIFY(::symlink("deep/inner", QFile::encodeName(path(QStringLiteral("inner"))).constData()) == 0);
        QVERIFY(::symlink("../real.ini", QFile::encodeName(path(QStringLiteral("deep/inner/next"))).constData()) == 0);
        for (const QString &link : links) {
            const QString name = link.section(u'>', 0, 0);
            QString target = link.section(u'>', 1);
            if (target.startsWith(u'/'))
                target = m_dir->path() + target;
            QVERIFY2(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(path(name)).constData()) == 0,
                     qPrintable(link));
        }
    }

    void linksStayLinks(const QStringList &links)
    {
        for (const QString &link : links)
            QVERIFY2(QFileInfo(path(link.section(u'>', 0, 0))).isSymLink(), qPrintable(link));
    }

    // Regular files anywhere in the test folder, links not followed.
    QStringList regularFiles() const
    {
        QStringList files;
        const QString root = m_dir->path() + u'/';
        for (const QString &folder : {QString(), QStringLiteral("sub/"), QStringLiteral("deep/"),
                                      QStringLiteral("deep/inner/")})
            for (const QFileInfo &info : QDir(root + folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System))
                if (!info.isSymLink())
                    files << folder + info.fileName();
        files.sort();
        return files;
    }

private slots:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        m_elsewhere = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid() && m_elsewhere->isValid());
        m_oldCwd = QDir::currentPath();
        QVERIFY(QDir::setCurrent(m_elsewhere->path()));
    }
    void cleanup()
    {
        QDir::setCurrent(m_oldCwd);
        m_elsewhere.reset();
        m_dir.reset();
    }

    // A loop, however it is spelt, and a chain longer than the system follows, fail before anything is written.
    void linkLoopsWriteNothing_data()
    {
        QTest::addColumn<QStringList>("links");
        QTest::addColumn<QString>("reason");
        QTest::newRow("link to itself") << QStringList{"set.ini>set.ini"} << kLoop;
        QTest::newRow("two links in a ring") << QStringList{"set.ini>other", "other>set.ini"} << kLoop;
        QTest::newRow("ring after a chain") << QStringList{"set.ini>a", "a>b", "b>c", "c>b"} << kLoop;
        QTest::newRow("ring through a linked folder")
            << QStringList{"set.ini>inner/back", "deep/inner/back>../../set.ini"} << kLoop;
        QTest::newRow("ring of absolute targets") << QStringList{"set.ini>/sub/x", "sub/x>/set.ini"} << kLoop;
        QTest::newRow("41 links") << chain(41, QStringLiteral("end.ini")) << kTooLong;
    }
    void linkLoopsWriteNothing()
    {
        QFETCH(QStringList, links);
        QFETCH(QString, reason);
        makeTree(links);
        const QStringList before = regularFiles();
        QString error;
        QVERIFY(!platform::writeFileSafely(path(QStringLiteral("set.ini")), "new", platform::LinkPolicy::WriteThrough,
                                           &error));
        QCOMPARE(error, reason);
        QCOMPARE(regularFiles(), before);
        linksStayLinks(links);
        QCOMPARE(platform::resolveLinks(path(QStringLiteral("set.ini"))), QString());
    }

    // Relative targets count from the folder the link is in, as the system resolves them.
    void linksAreFollowed_data()
    {
        QTest::addColumn<QStringList>("links");
        QTest::addColumn<QString>("written");
        QTest::newRow("target beside the link") << QStringList{"sub/set.ini>real.ini"} << "sub/real.ini";
        QTest::newRow("target in the parent folder") << QStringList{"sub/set.ini>../real.ini"} << "real.ini";
        QTest::newRow("parent of a linked folder") << QStringList{"inner/set.ini>../real.ini"} << "deep/real.ini";
        QTest::newRow("relative links across folders") << QStringList{"sub/set.ini>../inner/next"} << "deep/real.ini";
        QTest::newRow("absolute target") << QStringList{"sub/set.ini>/deep/real.ini"} << "deep/real.ini";
        QTest::newRow("40 links") << chain(40, QStringLiteral("end.ini")) << "end.ini";
    }
    void linksAreFollowed()
    {
        QFETCH(QStringList, links);
        QFETCH(QString, written);
        makeTree(links);
        const QString first = path(links.constFirst().section(u'>', 0, 0));
        QString error;
        QVERIFY2(platform::writeFileSafely(first, "new", platform::LinkPolicy::WriteThrough, &error),
                 qPrintable(error));
        QCOMPARE(regularFiles(), QStringList{written});
        QCOMPARE(readFile(written), QByteArray("new"));
        linksStayLinks(links);
        QCOMPARE(QFileInfo(platform::resolveLinks(first)).canonicalFilePath(),
                 QFileInfo(path(written)).canonicalFilePath());

        // Written again, the file the chain reached is replaced, not a link.
        QVERIFY(platform::writeFileSafely(first, "again", platform::LinkPolicy::WriteThrough));
        QCOMPARE(regularFiles(), QStringList{written});
        QCOMPARE(readFile(written), QByteArray("again"));
        linksStayLinks(links);
    }

    // Replacing never follows, so even a loop just becomes the new file.
    void replacingTakesTheLinksPlace()
    {
        makeTree({QStringLiteral("set.ini>set.ini")});
        QString error;
        QVERIFY2(
            platform::writeFileSafely(path(QStringLiteral("set.ini")), "new", platform::LinkPolicy::Replace, &error),
            qPrintable(error));
        QVERIFY(!QFileInfo(path(QStringLiteral("set.ini"))).isSymLink());
        QCOMPARE(readFile(QStringLiteral("set.ini")), QByteArray("new"));
    }

    void noLinkResolvesToItself()
    {
        QCOMPARE(platform::resolveLinks(QString()), QString());
        QVERIFY(QDir(m_dir->path()).mkpath(QStringLiteral("sub")));
        const QString plain = path(QStringLiteral("sub/plain.txt"));
        const QString realFolder = QFileInfo(path(QStringLiteral("sub"))).canonicalFilePath();
        QCOMPARE(platform::resolveLinks(plain), realFolder + QStringLiteral("/plain.txt"));
        testsupport::writeBytes(plain, "x");
        QCOMPARE(platform::resolveLinks(plain), QFileInfo(plain).canonicalFilePath());
        // Relative to the current folder.
        QVERIFY(QDir::setCurrent(path(QStringLiteral("sub"))));
        QCOMPARE(platform::resolveLinks(QStringLiteral("plain.txt")), QFileInfo(plain).canonicalFilePath());
    }
};

TAGLOOM_TEST(SafeWriteTest)
#include "tst_safewrite.moc"
