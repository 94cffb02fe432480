#include "platform/links.h"
#include "platform/safewrite.h"
#include "files.h"
#include "fixture.h"
#include "testmain.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <cerrno>
#include <cstring>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString kLoop = QStringLiteral("シンボリックリンクが循環しています。");
const QString kNotAllowed = QStringLiteral("書き込みが許可されていません。");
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

    // The rename needs only the folder, so a read-only file would be replaced without this;
    // for root too, which may write any file but one that nobody may write.
    void readOnlyTargetIsRefused_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("replace");
        QTest::newRow("0444") << 0444 << false;
        QTest::newRow("0400") << 0400 << false;
        QTest::newRow("0555") << 0555 << false;
        QTest::newRow("0000") << 0000 << false;
        QTest::newRow("0444, link policy replace") << 0444 << true;
    }
    void readOnlyTargetIsRefused()
    {
        QFETCH(int, mode);
        QFETCH(bool, replace);
        const QString target = testsupport::writeBytes(path(QStringLiteral("doc.html")), "old");
        QVERIFY(::chmod(QFile::encodeName(target).constData(), mode_t(mode)) == 0);
        QString error;
        QVERIFY(!platform::writeFileSafely(target, "new",
                                           replace ? platform::LinkPolicy::Replace : platform::LinkPolicy::WriteThrough,
                                           &error));
        QCOMPARE(error, kNotAllowed);
        ::chmod(QFile::encodeName(target).constData(), 0644);
        QCOMPARE(readFile(QStringLiteral("doc.html")), QByteArray("old"));
        QCOMPARE(regularFiles(), QStringList{QStringLiteral("doc.html")});
        ::chmod(QFile::encodeName(target).constData(), mode_t(mode));
        struct stat st {};
        QVERIFY(::stat(QFile::encodeName(target).constData(), &st) == 0);
        QCOMPARE(int(st.st_mode & 07777), mode);
    }

    void linkToReadOnlyFile()
    {
        const QString real = testsupport::writeBytes(path(QStringLiteral("real.html")), "old");
        QVERIFY(::chmod(QFile::encodeName(real).constData(), 0444) == 0);
        QVERIFY(::symlink("real.html", QFile::encodeName(path(QStringLiteral("doc.html"))).constData()) == 0);
        // Written through, the file reached is refused; replaced, the link itself goes.
        QString error;
        QVERIFY(!platform::writeFileSafely(path(QStringLiteral("doc.html")), "new", platform::LinkPolicy::WriteThrough,
                                           &error));
        QCOMPARE(error, kNotAllowed);
        QCOMPARE(readFile(QStringLiteral("real.html")), QByteArray("old"));
        QVERIFY(QFileInfo(path(QStringLiteral("doc.html"))).isSymLink());
        QVERIFY2(platform::writeFileSafely(path(QStringLiteral("doc.html")), "new", platform::LinkPolicy::Replace, &error),
                 qPrintable(error));
        QVERIFY(!QFileInfo(path(QStringLiteral("doc.html"))).isSymLink());
        QCOMPARE(readFile(QStringLiteral("doc.html")), QByteArray("new"));
        QCOMPARE(readFile(QStringLiteral("real.html")), QByteArray("old"));
    }

    void writableTargetKeepsItsMode_data()
    {
        QTest::addColumn<int>("mode");
        QTest::newRow("0644") << 0644;
        QTest::newRow("0600") << 0600;
        QTest::newRow("0200, write only") << 0200;
        QTest::newRow("0664") << 0664;
    }
    void writableTargetKeepsItsMode()
    {
        QFETCH(int, mode);
        const QString target = testsupport::writeBytes(path(QStringLiteral("doc.html")), "old");
        QVERIFY(::chmod(QFile::encodeName(target).constData(), mode_t(mode)) == 0);
        QString error;
        QVERIFY2(platform::writeFileSafely(target, "new", platform::LinkPolicy::WriteThrough, &error), qPrintable(error));
        ::chmod(QFile::encodeName(target).constData(), 0644);
        QCOMPARE(readFile(QStringLiteral("doc.html")), QByteArray("new"));
        ::chmod(QFile::encodeName(target).constData(), mode_t(mode));
        struct stat st {};
        QVERIFY(::stat(QFile::encodeName(target).constData(), &st) == 0);
        QCOMPARE(int(st.st_mode & 07777), mode);
    }

    // A folder that takes no new file gives the same reason as a read-only file.
    void readOnlyFolderGivesTheSameReason()
    {
        QVERIFY(QDir(m_dir->path()).mkpath(QStringLiteral("sub")));
        const QString target = testsupport::writeBytes(path(QStringLiteral("sub/doc.html")), "old");
        QString error;
        {
            testsupport::ReadOnlyFolder locked(path(QStringLiteral("sub")));
            if (!locked.isActive())
                QSKIP("The folder cannot be made read-only here.");
            QVERIFY(!platform::writeFileSafely(target, "new", platform::LinkPolicy::WriteThrough, &error));
        }
        QCOMPARE(error, kNotAllowed);
        QCOMPARE(readFile(QStringLiteral("sub/doc.html")), QByteArray("old"));
        QCOMPARE(QDir(path(QStringLiteral("sub"))).entryList(QDir::Files | QDir::Hidden), QStringList{"doc.html"});
    }

    // Failures the system reports come out in Japanese.
    void failuresGiveJapaneseReasons_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("reason");
        QTest::newRow("name too long") << QString(300, u'a') << QStringLiteral("ファイル名が長すぎます。");
        QTest::newRow("folder missing") << QStringLiteral("none/doc.html") << QStringLiteral("フォルダが見つかりません。");
        QTest::newRow("a folder of that name") << QStringLiteral("sub") << QStringLiteral("同じ名前のフォルダがあります。");
    }
    void failuresGiveJapaneseReasons()
    {
        QFETCH(QString, name);
        QFETCH(QString, reason);
        QVERIFY(QDir(m_dir->path()).mkpath(QStringLiteral("sub")));
        QString error;
        QVERIFY(!platform::writeFileSafely(path(name), "new", platform::LinkPolicy::WriteThrough, &error));
        QCOMPARE(error, reason);
        QCOMPARE(regularFiles(), QStringList());
    }

    void systemErrorText_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("text");
        QTest::newRow("EACCES") << EACCES << kNotAllowed;
        QTest::newRow("EPERM") << EPERM << kNotAllowed;
        QTest::newRow("ENOSPC") << ENOSPC << QStringLiteral("ディスクの空き容量が足りません。");
        QTest::newRow("EDQUOT") << EDQUOT << QStringLiteral("ディスクの使用量が割り当ての上限に達しました。");
        QTest::newRow("EROFS") << EROFS << QStringLiteral("読み取り専用のドライブです。");
        QTest::newRow("ENAMETOOLONG") << ENAMETOOLONG << QStringLiteral("ファイル名が長すぎます。");
        QTest::newRow("ENOENT") << ENOENT << QStringLiteral("ファイルまたはフォルダが見つかりません。");
        QTest::newRow("EISDIR") << EISDIR << QStringLiteral("同じ名前のフォルダがあります。");
        QTest::newRow("EIO") << EIO << QStringLiteral("ディスクの読み書きでエラーが起きました。");
        QTest::newRow("EXDEV") << EXDEV << QStringLiteral("別のドライブへは名前を変えて移せません。");
        QTest::newRow("ELOOP") << ELOOP << kLoop;
        QTest::newRow("unknown") << 9999 << QStringLiteral("ファイルの操作でエラーが起きました（エラー番号 9999）。");
        QTest::newRow("EDOM") << EDOM << QStringLiteral("ファイルの操作でエラーが起きました（エラー番号 %1）。").arg(EDOM);
    }
    void systemErrorText()
    {
        QFETCH(int, code);
        QFETCH(QString, text);
        QCOMPARE(platform::systemErrorText(code), text);
        QVERIFY(!text.contains(QString::fromLocal8Bit(std::strerror(code))));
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
