/*
 * Tests the file writer platform::writeFileSafely, together with platform::resolveLinks and
 * platform::systemErrorText, on real files in temporary folders. init() gives each test row fresh
 * folders and points the current folder and the XDG state and cache variables at them, and
 * cleanup() puts the process back. A test builds files and links, calls the writer, then compares
 * text, inodes, modes and links, and the list of files left over, with what it expects. Work that
 * needs another user or a private mount runs in a forked child, which reports through a pipe as a
 * string where empty means success. Tests that lack root, ACLs or a mount namespace are skipped.
 */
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
#include <functional>
#include <grp.h>
#include <memory>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

// The texts are compared whole, so a new wording in the program has to be made here as well.
const QString kLoop = QStringLiteral("シンボリックリンクが循環しています。");
const QString kNotAllowed = QStringLiteral("書き込みが許可されていません。");
const QString kTooLong = QStringLiteral("シンボリックリンクのつながりが長すぎます。");

// "name>target" for each link; the first link is the one written through.
QStringList chain(int links, const QString &end)
{
    // chain(3, "end.ini") gives "set.ini>l1", "l1>l2" and "l2>end.ini": the last link alone points
    // at end, and the others point at the next number.
    QStringList out;
    for (int i = 0; i < links; ++i) {
        const QString name = i == 0 ? QStringLiteral("set.ini") : QStringLiteral("l%1").arg(i);
        const QString target = i + 1 == links ? end : QStringLiteral("l%1").arg(i + 1);
        out << name + u'>' + target;
    }
    return out;
}

const QString kNoSpace = QStringLiteral("ディスクの空き容量が足りません。");
// The name under which Linux hands out a file's access ACL as an extended attribute.
const char *const kAcl = "system.posix_acl_access";
// The "user." prefix matters: a file's owner may set such attributes without being root.
const char *const kNote = "user.note";

// Another user and the one that writes, neither of them root.
constexpr uid_t kOwner = 1001;
// Both numbers serve as user and as group ID. They go straight to the kernel, so no account with
// them has to exist.
constexpr uid_t kWriter = 1002;

struct stat statOf(const QString &path)
{
    // Zeroed first, so a failed stat shows as zero fields instead of random ones. stat follows
    // links, so for a link the result describes the file reached.
    struct stat st {};
    ::stat(QFile::encodeName(path).constData(), &st);
    return st;
}

QByteArray attribute(const QString &path, const char *name)
{
    // A missing attribute and one longer than 4096 bytes both make getxattr fail and come back
    // empty, so callers can read empty as "not there" for the short values used here.
    QByteArray value(4096, '\0');
    const ssize_t n = ::getxattr(QFile::encodeName(path).constData(), name, value.data(), size_t(value.size()));
    return n < 0 ? QByteArray() : value.left(n);
}

// An access ACL as the kernel takes it: the owner rw, the named user kWriter r, group r, mask r,
// others nothing; the mode it goes with is 0640.
QByteArray aclGivingTheWriterRead()
{
    QByteArray acl;
    // Adds the low byte first, as the attribute format wants it on any machine: put(2, 4) appends
    // 02 00 00 00.
    const auto put = [&](quint32 value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            acl += char((value >> (8 * i)) & 0xff);
    };
    put(2, 4); // version
    // Fills the ID field of entries that name no particular user or group.
    const quint32 none = 0xffffffffu;
    // Each row is tag, permissions, ID. The kernel takes the entries in this order only, and a
    // named user makes the mask entry compulsory. The mask is what shows as the group bits of the
    // mode, hence 6, 4, 0 for 0640. With the version the whole value is 4 + 5 * 8 = 44 bytes.
    const quint32 entries[][3] = {{0x01, 6, none}, {0x02, 4, kWriter}, {0x04, 4, none}, {0x10, 4, none}, {0x20, 0, none}};
    for (const auto &e : entries) {
        put(e[0], 2);
        put(e[1], 2);
        put(e[2], 4);
    }
    return acl;
}

// Runs body in a child process, as uid and gid when they are not 0 (which needs root), and gives
// back what it returned: empty when everything held, else what went wrong.
QString inChild(const std::function<QString()> &body, uid_t uid = 0, gid_t gid = 0)
{
    // The pipe must exist before the fork so that both processes hold its ends.
    int fds[2];
    if (::pipe(fds) != 0)
        return QStringLiteral("no pipe");
    // A change of user or mount namespace cannot be taken back, so it is made in a copy of the
    // process that ends right after.
    const pid_t pid = ::fork();
    if (pid < 0)
        return QStringLiteral("no fork");
    if (pid == 0) {
        ::close(fds[0]);
        // The body runs only when every requested change of identity worked. Otherwise it would
        // run as root and pass for the wrong reason.
        QString result;
        // The group goes first, because after setuid the process has no right left to change it.
        // Clearing the extra groups keeps root's memberships from granting access the test means
        // to deny.
        if (gid != 0 && (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0))
            result = QStringLiteral("setgid failed");
        else if (uid != 0 && ::setuid(uid) != 0)
            result = QStringLiteral("setuid failed");
        else
            result = body();
        // Memory is no longer shared after the fork, so the text has to travel through the pipe as
        // bytes.
        const QByteArray out = result.toUtf8();
        // The child leaves with _exit. Returning would carry on the test run in a second process,
        // whose destructors would delete the temporary folders the parent still uses.
        if (::write(fds[1], out.constData(), size_t(out.size())) < 0)
            ::_exit(2);
        ::_exit(0);
    }
    ::close(fds[1]);
    // The parent closes its own write end before reading: read gives 0 only when no process holds
    // one open, and the loop below would otherwise wait for ever.
    QByteArray got;
    char buffer[4096];
    ssize_t n;
    // A read broken off by a signal is tried again. Reading to the end before waitpid also keeps a
    // child with a long message from blocking on a full pipe while the parent waits for it.
    while ((n = ::read(fds[0], buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR))
        if (n > 0)
            got.append(buffer, n);
    ::close(fds[0]);
    // Collects the child so that no zombie stays behind, again trying anew after a signal.
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A child that crashed has sent nothing, which would look like success. Only a normal end with
    // exit code 0 lets the text count.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return QStringLiteral("the child process ended abnormally");
    return QString::fromUtf8(got);
}

// Gives an empty string when the user can open the file and finds the expected bytes. The uid is
// used as the group too, so the reader belongs to no other group.
QString readsAs(uid_t uid, const QString &path, const QByteArray &expected)
{
    return inChild(
        [&] {
            // Opening inside the child is the point: the kernel then checks permissions for that
            // user, while root could open the file whatever its mode.
            QFile in(path);
            if (!in.open(QIODevice::ReadOnly))
                return QStringLiteral("uid %1 cannot open %2").arg(uid).arg(path);
            return in.readAll() == expected ? QString() : QStringLiteral("uid %1 reads other bytes").arg(uid);
        },
        uid, uid);
}

} // namespace

// Qt Test calls init() and cleanup() around each data row, so the members hold the state of one
// row. The folders are held by pointer because a QTemporaryDir creates its folder when constructed
// and deletes it when destroyed, and both moments have to be chosen.
class SafeWriteTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<QTemporaryDir> m_elsewhere; // the current folder, so that nothing resolves against it
    std::unique_ptr<QTemporaryDir> m_state;     // $XDG_STATE_HOME, where copies go when the folder takes none
    // Set only when folderWithAttributes() falls back to the build folder. It has to outlive that
    // call, as the path handed out lies inside it.
    std::unique_ptr<QTemporaryDir> m_onBuildDisk;
    QString m_oldCwd;
    // Null stands for a variable that was not set at all, which cleanup() must tell apart from one
    // set to nothing.
    QByteArray m_oldState;
    QByteArray m_oldCache;

    QString path(const QString &name) const { return m_dir->filePath(name); }

    // A file that cannot be opened reads as empty, just like an empty one. Tests that expect empty
    // text therefore need a second check that the file is there.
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
        // The folders come before the row's links, since rows place links inside sub/ and
        // deep/inner/. A QVERIFY that fails in this helper leaves only the helper; the calling
        // test goes on, though marked as failed.
        QVERIFY(QDir(m_dir->path()).mkpath(QStringLiteral("sub")));
        QVERIFY(QDir(m_dir->path()).mkpath(QStringLiteral("deep/inner")));
        // A link's target is stored as plain text and counts from the link's own folder, not from
        // the current one.
        QVERIFY(::symlink("deep/inner", QFile::encodeName(path(QStringLiteral("inner"))).constData()) == 0);
        QVERIFY(::symlink("../real.ini", QFile::encodeName(path(QStringLiteral("deep/inner/next"))).constData()) == 0);
        for (const QString &link : links) {
            // The text is cut at the first '>': "sub/x>/set.ini" gives the name sub/x and the
            // target /set.ini, which then becomes set.ini in the test folder.
            const QString name = link.section(u'>', 0, 0);
            QString target = link.section(u'>', 1);
            if (target.startsWith(u'/'))
                target = m_dir->path() + target;
            // symlink does not ask whether the target exists, so the links of a ring can be made
            // one after the other, in any order.
            QVERIFY2(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(path(name)).constData()) == 0,
                     qPrintable(link));
        }
    }

    void linksStayLinks(const QStringList &links)
    {
        // isSymLink looks at the link itself, so it also answers for links in a loop or with
        // nothing at their end.
        for (const QString &link : links)
            QVERIFY2(QFileInfo(path(link.section(u'>', 0, 0))).isSymLink(), qPrintable(link));
    }

    // Regular files anywhere in the test folder, links not followed.
    QStringList regularFiles() const
    {
        // The names are relative to the test folder, such as "deep/real.ini". Hidden files are
        // listed too, so that a temporary file with a leading dot does not go unnoticed.
        QStringList files;
        const QString root = m_dir->path() + u'/';
        // The folders are a fixed list without recursion. A test that writes into another folder
        // has to add it here, or leftovers there go unseen. A folder that does not exist simply
        // adds nothing.
        for (const QString &folder : {QString(), QStringLiteral("sub/"), QStringLiteral("deep/"),
                                      QStringLiteral("deep/inner/")})
            for (const QFileInfo &info : QDir(root + folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System))
                if (!info.isSymLink())
                    files << folder + info.fileName();
        // Sorted over all folders, so an expected list with more than one name must be sorted as
        // well.
        files.sort();
        return files;
    }

    // Copies of old contents left behind in the state or cache folder.
    QStringList leftCopies() const
    {
        QStringList left;
        // These paths match the values init() gives to XDG_STATE_HOME and XDG_CACHE_HOME, and must
        // change along with them. Folders that were not created count as empty.
        for (const QString &folder : {QStringLiteral("state/tagloom"), QStringLiteral("cache/tagloom")})
            for (const QString &name : QDir(m_state->filePath(folder)).entryList(QDir::Files | QDir::Hidden))
                left << folder + u'/' + name;
        return left;
    }

    // A folder whose file system takes user attributes and ACLs: the temporary folder's, else the
    // build folder's (tmpfs may have none); empty when neither does.
    QString folderWithAttributes()
    {
        // Tries both kinds of attribute on a real file, because the file system's answer is the
        // only reliable one and it may take one kind but not the other.
        const auto takesAttributes = [](const QString &folder) {
            const QString probe = testsupport::writeBytes(folder + QStringLiteral("/probe"), "p");
            const QByteArray name = QFile::encodeName(probe);
            const QByteArray acl = aclGivingTheWriterRead();
            const bool ok = ::setxattr(name.constData(), kNote, "v", 1, 0) == 0
                            && ::setxattr(name.constData(), kAcl, acl.constData(), size_t(acl.size()), 0) == 0;
            // Removed again because ownerModeAndAttributesAreKept() expects its own file to be the
            // only one in the folder.
            QFile::remove(probe);
            return ok;
        };
        if (takesAttributes(m_dir->path()))
            return m_dir->path();
        // Kept in the member and not in a local variable, which would delete the folder on return.
        // Qt puts random letters in place of XXXXXX, so test runs side by side do not collide.
        m_onBuildDisk = std::make_unique<QTemporaryDir>(QStringLiteral(TAGLOOM_BINARY_DIR "/tst_safewrite-XXXXXX"));
        if (m_onBuildDisk->isValid() && takesAttributes(m_onBuildDisk->path()))
            return m_onBuildDisk->path();
        return QString();
    }

private slots:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        m_elsewhere = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid() && m_elsewhere->isValid());
        // Noted before the change, for cleanup() to return to.
        m_oldCwd = QDir::currentPath();
        QVERIFY(QDir::setCurrent(m_elsewhere->path()));
        m_state = std::make_unique<QTemporaryDir>();
        QVERIFY(m_state->isValid());
        // Other users write there in some tests.
        QVERIFY(::chmod(QFile::encodeName(m_state->path()).constData(), 0777) == 0);
        // The old values are read before they are overwritten. Neither the state nor the cache
        // folder exists yet, so a copy found there later comes from the test itself. Forked
        // children inherit both variables.
        m_oldState = qgetenv("XDG_STATE_HOME");
        m_oldCache = qgetenv("XDG_CACHE_HOME");
        qputenv("XDG_STATE_HOME", QFile::encodeName(m_state->filePath(QStringLiteral("state"))));
        qputenv("XDG_CACHE_HOME", QFile::encodeName(m_state->filePath(QStringLiteral("cache"))));
    }
    void cleanup()
    {
        // Leaves m_elsewhere before it is deleted; the process would otherwise stand in a folder
        // that no longer exists.
        QDir::setCurrent(m_oldCwd);
        qputenv("XDG_STATE_HOME", m_oldState);
        qputenv("XDG_CACHE_HOME", m_oldCache);
        // Putting back a null value leaves the variable set but empty, so one that was missing
        // before has to be unset as well.
        if (m_oldState.isNull())
            qunsetenv("XDG_STATE_HOME");
        if (m_oldCache.isNull())
            qunsetenv("XDG_CACHE_HOME");
        m_state.reset();
        // Empty for most tests, in which case reset() does nothing.
        m_onBuildDisk.reset();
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
        // The ring b, c does not contain set.ini, so comparing each step with the starting link
        // alone would not find it.
        QTest::newRow("ring after a chain") << QStringList{"set.ini>a", "a>b", "b>c", "c>b"} << kLoop;
        // inner leads to deep/inner, so set.ini reaches deep/inner/back, and ../../set.ini from
        // there is the first link again. The two spellings of the folder differ, so comparing
        // paths as text would not show the ring.
        QTest::newRow("ring through a linked folder")
            << QStringList{"set.ini>inner/back", "deep/inner/back>../../set.ini"} << kLoop;
        QTest::newRow("ring of absolute targets") << QStringList{"set.ini>/sub/x", "sub/x>/set.ini"} << kLoop;
        // Linux follows at most 40 links in one lookup, so 41 is the first number too many. The
        // row "40 links" of linksAreFollowed covers the other side of the limit. The reason must
        // differ from that of a loop.
        QTest::newRow("41 links") << chain(41, QStringLiteral("end.ini")) << kTooLong;
    }
    void linkLoopsWriteNothing()
    {
        QFETCH(QStringList, links);
        QFETCH(QString, reason);
        makeTree(links);
        // makeTree() makes folders and links only, so this list is empty and even a forgotten
        // temporary file makes the later comparison fail.
        const QStringList before = regularFiles();
        QString error;
        QVERIFY(!platform::writeFileSafely(path(QStringLiteral("set.ini")), "new", platform::LinkPolicy::WriteThrough,
                                           &error));
        QCOMPARE(error, reason);
        QCOMPARE(regularFiles(), before);
        linksStayLinks(links);
        // An empty string is how resolveLinks is expected to report a chain without an end.
        QCOMPARE(platform::resolveLinks(path(QStringLiteral("set.ini"))), QString());
    }

    // Relative targets count from the folder the link is in, as the system resolves them.
    void linksAreFollowed_data()
    {
        // No target exists when the first write starts, so each row also asks that a link pointing
        // at nothing gets its file created at the far end.
        QTest::addColumn<QStringList>("links");
        QTest::addColumn<QString>("written");
        QTest::newRow("target beside the link") << QStringList{"sub/set.ini>real.ini"} << "sub/real.ini";
        QTest::newRow("target in the parent folder") << QStringList{"sub/set.ini>../real.ini"} << "real.ini";
        // The link really lies in deep/inner, so its parent is deep. Shortening
        // "inner/../real.ini" as text would wrongly give real.ini in the test folder.
        QTest::newRow("parent of a linked folder") << QStringList{"inner/set.ini>../real.ini"} << "deep/real.ini";
        // Two steps: ../inner/next from sub is deep/inner/next, and that link's ../real.ini counts
        // from deep/inner, which ends at deep/real.ini.
        QTest::newRow("relative links across folders") << QStringList{"sub/set.ini>../inner/next"} << "deep/real.ini";
        QTest::newRow("absolute target") << QStringList{"sub/set.ini>/deep/real.ini"} << "deep/real.ini";
        QTest::newRow("40 links") << chain(40, QStringLiteral("end.ini")) << "end.ini";
    }
    void linksAreFollowed()
    {
        QFETCH(QStringList, links);
        QFETCH(QString, written);
        makeTree(links);
        // The first link of a row is the one written through; the others only lead onwards.
        const QString first = path(links.constFirst().section(u'>', 0, 0));
        QString error;
        QVERIFY2(platform::writeFileSafely(first, "new", platform::LinkPolicy::WriteThrough, &error),
                 qPrintable(error));
        // Exactly one regular file may exist: neither a temporary file nor a new file in place of
        // a link.
        QCOMPARE(regularFiles(), QStringList{written});
        QCOMPARE(readFile(written), QByteArray("new"));
        linksStayLinks(links);
        // Both sides are made canonical, since the temporary folder may itself be reached through
        // a link. This works only now that the file exists, as Qt gives an empty canonical path
        // for a missing one.
        QCOMPARE(QFileInfo(platform::resolveLinks(first)).canonicalFilePath(),
                 QFileInfo(path(written)).canonicalFilePath());

        // Written again, the file the chain reached is replaced, not a link.
        QVERIFY(platform::writeFileSafely(first, "again", platform::LinkPolicy::WriteThrough));
        // The second write meets an existing target, unlike the first, which had to create it.
        QCOMPARE(regularFiles(), QStringList{written});
        QCOMPARE(readFile(written), QByteArray("again"));
        linksStayLinks(links);
    }

    // Replacing never follows, so even a loop just becomes the new file.
    void replacingTakesTheLinksPlace()
    {
        // The same link to itself is refused under WriteThrough in linkLoopsWriteNothing; the
        // policy alone makes the difference.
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
        // Choosing Replace must not become a way round the refusal when the name is a plain file.
        QTest::addColumn<bool>("replace");
        QTest::newRow("0444") << 0444 << false;
        QTest::newRow("0400") << 0400 << false;
        // Execute bits do not count as permission to write.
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
        // A refused write must not leave a temporary file beside the target either.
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
        // Writing through has to be tried first, since the Replace call below removes the link it
        // depends on.
        QVERIFY(!platform::writeFileSafely(path(QStringLiteral("doc.html")), "new", platform::LinkPolicy::WriteThrough,
                                           &error));
        QCOMPARE(error, kNotAllowed);
        QCOMPARE(readFile(QStringLiteral("real.html")), QByteArray("old"));
        QVERIFY(QFileInfo(path(QStringLiteral("doc.html"))).isSymLink());
        QVERIFY2(platform::writeFileSafely(path(QStringLiteral("doc.html")), "new", platform::LinkPolicy::Replace, &error),
                 qPrintable(error));
        QVERIFY(!QFileInfo(path(QStringLiteral("doc.html"))).isSymLink());
        QCOMPARE(readFile(QStringLiteral("doc.html")), QByteArray("new"));
        // Replacing the link must leave the file it pointed to as it was.
        QCOMPARE(readFile(QStringLiteral("real.html")), QByteArray("old"));
    }

    void writableTargetKeepsItsMode_data()
    {
        QTest::addColumn<int>("mode");
        QTest::newRow("0644") << 0644;
        QTest::newRow("0600") << 0600;
        // Its owner may write this file but not read it, so saving must not depend on reading the
        // old text.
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

    // A folder that takes no new file: a file in it that may be written is written where it is;
    // a new name there is refused as a read-only file is.
    void lockedFolderIsWrittenInPlace()
    {
        QVERIFY(QDir(m_dir->path()).mkpath(QStringLiteral("sub")));
        const QString target = testsupport::writeBytes(path(QStringLiteral("sub/doc.html")), "old");
        // The inode shows how the file was written: text written into the old file keeps the
        // number, a new file renamed over it brings another.
        const ino_t inode = statOf(target).st_ino;
        QString error;
        // Both start with the value that fails the checks, so a call that did not happen cannot
        // pass.
        bool saved = false;
        bool created = true;
        {
            // Only the two writes run while the guard lives. Their results are carried out of the
            // block and checked afterwards.
            testsupport::ReadOnlyFolder locked(path(QStringLiteral("sub")));
            if (!locked.isActive())
                QSKIP("The folder cannot be made read-only here.");
            saved = platform::writeFileSafely(target, "new", platform::LinkPolicy::WriteThrough, &error);
            created = platform::writeFileSafely(path(QStringLiteral("sub/other.html")), "x",
                                                platform::LinkPolicy::WriteThrough, &error);
        }
        QVERIFY2(saved, qPrintable(error));
        QVERIFY(!created);
        // The second call reused the variable, so this is the reason for the refused new name.
        QCOMPARE(error, kNotAllowed);
        QCOMPARE(readFile(QStringLiteral("sub/doc.html")), QByteArray("new"));
        QCOMPARE(statOf(target).st_ino, inode);
        // Looks for hidden files too, since a failed attempt to make a new file could leave one.
        QCOMPARE(QDir(path(QStringLiteral("sub"))).entryList(QDir::Files | QDir::Hidden), QStringList{"doc.html"});
        // A copy of the old text kept during the write must be gone once the write has succeeded.
        QCOMPARE(leftCopies(), QStringList());
    }

    // Every name of a file shows the new text, and no copy is left behind.
    void hardLinksStayLinked_data()
    {
        QTest::addColumn<QStringList>("names"); // the first is written
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QByteArray>("after");
        QTest::addColumn<bool>("throughSymlink");
        QTest::newRow("two names, longer text") << QStringList{"a.htm", "b.htm"} << QByteArray("old")
                                                << QByteArray("the new text") << false;
        // Shorter text shows whether the file is cut to length: "new" written over "the old text"
        // without that would read "new old text".
        QTest::newRow("two names, shorter text") << QStringList{"a.htm", "b.htm"} << QByteArray("the old text")
                                                 << QByteArray("new") << false;
        QTest::newRow("three names, one in another folder")
            << QStringList{"a.htm", "b.htm", "sub/c.htm"} << QByteArray("old") << QByteArray("new") << false;
        // An unreadable file also reads as empty here, so in this row the inode and link count
        // prove that the file still exists.
        QTest::newRow("emptied") << QStringList{"a.htm", "b.htm"} << QByteArray("old") << QByteArray() << false;
        QTest::newRow("written through a symbolic link")
            << QStringList{"a.htm", "b.htm"} << QByteArray("old") << QByteArray("new") << true;
        // 3 << 19 is 1,572,864 bytes and 5 << 19 is 2,621,440, that is 1.5 and 2.5 MiB. Both are
        // too large for a small buffer, and neither is a whole number of mebibytes, so copying in
        // large blocks ends with a partial one.
        QTest::newRow("a megabyte and more") << QStringList{"a.htm", "b.htm"} << QByteArray(3 << 19, 'o')
                                             << QByteArray(5 << 19, 'n') << false;
    }
    void hardLinksStayLinked()
    {
        QFETCH(QStringList, names);
        QFETCH(QByteArray, before);
        QFETCH(QByteArray, after);
        QFETCH(bool, throughSymlink);
        QVERIFY(QDir(m_dir->path()).mkpath(QStringLiteral("sub")));
        const QString first = testsupport::writeBytes(path(names.constFirst()), before);
        for (const QString &name : names.mid(1))
            QVERIFY(::link(QFile::encodeName(first).constData(), QFile::encodeName(path(name)).constData()) == 0);
        // Taken after the links are made, so st_nlink already counts all the names.
        const struct stat old = statOf(first);
        QString written = first;
        if (throughSymlink) {
            written = path(QStringLiteral("link.htm"));
            QVERIFY(::symlink(QFile::encodeName(first).constData(), QFile::encodeName(written).constData()) == 0);
        }
        QString error;
        QVERIFY2(platform::writeFileSafely(written, after, platform::LinkPolicy::WriteThrough, &error),
                 qPrintable(error));
        // Renaming a new file over the first name would give that name another inode and leave the
        // others with the old text and one link fewer. Checking each name catches both.
        for (const QString &name : names) {
            QCOMPARE(readFile(name), after);
            const struct stat now = statOf(path(name));
            QCOMPARE(now.st_ino, old.st_ino);
            QCOMPARE(now.st_nlink, old.st_nlink);
            QCOMPARE(now.st_mode, old.st_mode);
        }
        // regularFiles() sorts its result and leaves out link.htm, which is a symbolic link, so
        // the row's names alone must match.
        QStringList all = names;
        all.sort();
        QCOMPARE(regularFiles(), all);
        QCOMPARE(leftCopies(), QStringList());
    }

    // Replacing is for files of the program's own, where a link of any kind is not followed.
    void replacingBreaksAHardLink()
    {
        const QString first = testsupport::writeBytes(path(QStringLiteral("a.htm")), "old");
        QVERIFY(::link(QFile::encodeName(first).constData(), QFile::encodeName(path(QStringLiteral("b.htm"))).constData()) == 0);
        // The opposite of hardLinksStayLinked: a.htm becomes a file of its own, and b.htm goes on
        // naming the old one.
        QVERIFY(platform::writeFileSafely(first, "new", platform::LinkPolicy::Replace));
        QCOMPARE(readFile(QStringLiteral("a.htm")), QByteArray("new"));
        QCOMPARE(readFile(QStringLiteral("b.htm")), QByteArray("old"));
    }

    // A save keeps the file's owner, group, mode, attributes and ACL: root saving another user's
    // file leaves it theirs, and those it grants can still read it.
    void ownerModeAndAttributesAreKept_data()
    {
        QTest::addColumn<int>("uid");
        QTest::addColumn<int>("gid");
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("note");
        QTest::addColumn<bool>("acl");
        QTest::newRow("another owner, 0640, an attribute and an ACL") << int(kOwner) << int(kOwner) << 0640 << true << true;
        QTest::newRow("another owner, 0600") << int(kOwner) << int(kOwner) << 0600 << false << false;
        QTest::newRow("another group, 0664") << -1 << int(kOwner) << 0664 << false << false;
        // The set-ID bits are easily lost, as Linux clears them when an executable file changes
        // owner or is written by an ordinary user. A save has to put them back last.
        QTest::newRow("set-user-ID") << int(kOwner) << int(kOwner) << 04755 << false << false;
        QTest::newRow("set-group-ID") << int(kOwner) << int(kOwner) << 02775 << true << false;
        QTest::newRow("own file, an ACL") << -1 << -1 << 0640 << false << true;
        QTest::newRow("own file, an attribute") << -1 << -1 << 0644 << true << false;
    }
    void ownerModeAndAttributesAreKept()
    {
        QFETCH(int, uid);
        QFETCH(int, gid);
        QFETCH(int, mode);
        QFETCH(bool, note);
        QFETCH(bool, acl);
        // -1: the test's own
        if (uid < 0)
            uid = int(::geteuid());
        // Both IDs are filled in before the check below, which compares them with the test's own.
        if (gid < 0)
            gid = int(::getegid());
        const bool root = ::geteuid() == 0;
        // Without root only the rows on the user's own file can run.
        if (!root && (uid_t(uid) != ::geteuid() || gid_t(gid) != ::getegid()))
            QSKIP("Giving a file to another user needs root.");
        const QString folder = folderWithAttributes();
        if (folder.isEmpty())
            QSKIP("No file system here takes user attributes and ACLs.");
        // Qt makes a temporary folder for its owner alone. Without this, the other users in
        // readsAs() could not even reach the file, whatever its own permissions say.
        QVERIFY(::chmod(QFile::encodeName(folder).constData(), 0755) == 0);
        const QString target = testsupport::writeBytes(folder + QStringLiteral("/doc.htm"), "old");
        const QByteArray name = QFile::encodeName(target);
        // The order matters: chown clears the set-ID bits of an executable file, so 04755 set
        // earlier would end as 0755. The ACL comes after chmod, which would otherwise rewrite its
        // mask.
        QVERIFY(::chown(name.constData(), uid_t(uid), gid_t(gid)) == 0);
        QVERIFY(::chmod(name.constData(), mode_t(mode)) == 0);
        if (note)
            QVERIFY(::setxattr(name.constData(), kNote, "keep me", 7, 0) == 0);
        if (acl) {
            const QByteArray value = aclGivingTheWriterRead();
            QVERIFY(::setxattr(name.constData(), kAcl, value.constData(), size_t(value.size()), 0) == 0);
        }
        const struct stat old = statOf(target);
        const QByteArray oldAcl = attribute(target, kAcl);
        // Makes sure of the starting point: the ACL was really stored, and rows without one did
        // not get one from the folder.
        QCOMPARE(oldAcl.isEmpty(), !acl);

        QString error;
        QVERIFY2(platform::writeFileSafely(target, "new", platform::LinkPolicy::WriteThrough, &error), qPrintable(error));
        const struct stat now = statOf(target);
        QFile in(target);
        QVERIFY(in.open(QIODevice::ReadOnly));
        QCOMPARE(in.readAll(), QByteArray("new"));
        QCOMPARE(now.st_uid, old.st_uid);
        QCOMPARE(now.st_gid, old.st_gid);
        QCOMPARE(int(now.st_mode & 07777), mode);
        // A second name for the file would mean that a temporary link was left behind.
        QCOMPARE(now.st_nlink, nlink_t(1));
        // In rows without the attribute this asks that the save did not add one.
        QCOMPARE(attribute(target, kNote), note ? QByteArray("keep me") : QByteArray());
        QCOMPARE(attribute(target, kAcl), oldAcl);
        // Lists the folder directly, because it may be the one on the build disk, which
        // regularFiles() does not look at.
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{"doc.htm"});
        // Skipped for uid 0, which inChild() takes as "do not change user", and for a mode that
        // gives the owner no right to read.
        if (root && uid != 0 && (mode & 0400))
            QCOMPARE(readsAs(uid_t(uid), target, "new"), QString());
        // kWriter is neither the owner nor in the group, and 0640 gives others nothing, so only
        // the ACL's named entry can let it read.
        if (root && acl)
            QCOMPARE(readsAs(kWriter, target, "new"), QString());
    }

    // A user who may not give the new file the old one's owner or group, or may not make a file
    // in the folder, has the file written where it is: owner, group, mode and inode stay.
    void anotherUsersFileIsWrittenInPlace_data()
    {
        QTest::addColumn<int>("uid");
        QTest::addColumn<int>("gid");
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("folderWritable");
        QTest::addColumn<bool>("inPlace");
        // The writer could make a new file in this folder, but it would belong to the writer, and
        // only root may give a file away.
        QTest::newRow("another owner's file that all may write")
            << int(kOwner) << int(kOwner) << 0666 << true << true;
        // A user may hand a file only to a group they belong to, and inChild() leaves the writer
        // with kWriter alone.
        QTest::newRow("own file of a group the writer is not in")
            << int(kWriter) << int(kOwner) << 0664 << true << true;
        QTest::newRow("own file in a folder the writer may not write")
            << int(kWriter) << int(kWriter) << 0644 << false << true;
        QTest::newRow("another owner's file in a folder the writer may not write")
            << int(kOwner) << int(kOwner) << 0666 << false << true;
        // The counterpart to the other rows: nothing stands in the way of a new file here, so the
        // inode has to change.
        QTest::newRow("own file in an own folder: replaced") << int(kWriter) << int(kWriter) << 0640 << true << false;
    }
    void anotherUsersFileIsWrittenInPlace()
    {
        QFETCH(int, uid);
        QFETCH(int, gid);
        QFETCH(int, mode);
        QFETCH(bool, folderWritable);
        QFETCH(bool, inPlace);
        if (::geteuid() != 0)
            QSKIP("Writing as another user needs root.");
        // The folder belongs to root, as the test does, so its bits for others decide whether the
        // writer may make files in it: 0777 allows it, 0755 does not.
        QVERIFY(::chmod(QFile::encodeName(m_dir->path()).constData(), folderWritable ? 0777 : 0755) == 0);
        const QString target = testsupport::writeBytes(path(QStringLiteral("doc.htm")), "the old text");
        const QByteArray name = QFile::encodeName(target);
        QVERIFY(::chown(name.constData(), uid_t(uid), gid_t(gid)) == 0);
        QVERIFY(::chmod(name.constData(), mode_t(mode)) == 0);
        const struct stat old = statOf(target);
        // The error text is put into the returned string because a variable set in the child stays
        // unknown to the parent.
        const QString failed = inChild(
            [&] {
                QString error;
                return platform::writeFileSafely(target, "new", platform::LinkPolicy::WriteThrough, &error)
                           ? QString()
                           : QStringLiteral("not saved: ") + error;
            },
            kWriter, kWriter);
        QCOMPARE(failed, QString());
        const struct stat now = statOf(target);
        QCOMPARE(readFile(QStringLiteral("doc.htm")), QByteArray("new"));
        QCOMPARE(now.st_uid, old.st_uid);
        QCOMPARE(now.st_gid, old.st_gid);
        QCOMPARE(int(now.st_mode & 07777), mode);
        // Compares two truth values, so the row fails as well when a file that should be replaced
        // was written in place.
        QCOMPARE(now.st_ino == old.st_ino, inPlace);
        QCOMPARE(regularFiles(), QStringList{"doc.htm"});
        QCOMPARE(leftCopies(), QStringList());
    }

    // A full disk: the file, and every other name of it, keeps its old text; nothing is left
    // over. On a small tmpfs in a mount namespace of its own.
    void fullDiskLosesNothing_data()
    {
        QTest::addColumn<bool>("linked");
        QTest::addColumn<bool>("filled"); // no room even for the copy of the old text
        QTest::addColumn<bool>("userFoldersFull"); // nor in the state and cache folders
        QTest::newRow("one name") << false << false << false;
        QTest::newRow("one name, disk filled") << false << true << false;
        QTest::newRow("two names") << true << false << false;
        QTest::newRow("two names, disk filled") << true << true << false;
        QTest::newRow("two names, no room for a copy anywhere") << true << true << true;
    }
    void fullDiskLosesNothing()
    {
        QFETCH(bool, linked);
        QFETCH(bool, filled);
        QFETCH(bool, userFoldersFull);
        if (::geteuid() != 0)
            QSKIP("A file system of its own needs root.");
        const QString disk = path(QStringLiteral("disk"));
        QVERIFY(QDir().mkpath(disk));
        const QByteArray before(1000, 'o');
        // The mount is made in the child so that it vanishes with the child's namespace, without
        // any unmounting. QSKIP would not reach the parent from there, so the child returns the
        // word SKIP instead.
        const QString result = inChild([&]() -> QString {
            // The order matters: first a namespace of its own, then all mounts made private, and
            // only then the new one. A shared mount would pass the small disk on to the rest of
            // the system.
            if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0
                || ::mount("tst_safewrite", QFile::encodeName(disk).constData(), "tmpfs", 0, "size=64k") != 0)
                return QStringLiteral("SKIP");
            // Moves the state and cache folders onto the small disk as well. Only the child's
            // environment changes, so cleanup() has nothing more to restore.
            if (userFoldersFull) {
                qputenv("XDG_STATE_HOME", QFile::encodeName(disk + QStringLiteral("/state")));
                qputenv("XDG_CACHE_HOME", QFile::encodeName(disk + QStringLiteral("/cache")));
            }
            const QString a = testsupport::writeBytes(disk + QStringLiteral("/a.htm"), before);
            const QString b = disk + QStringLiteral("/b.htm");
            if (linked && ::link(QFile::encodeName(a).constData(), QFile::encodeName(b).constData()) != 0)
                return QStringLiteral("no link");
            // Built in the order of the names, a, b, filler, because entryList sorts by name and
            // the lists are compared as they stand.
            QStringList expected{QStringLiteral("a.htm")};
            if (linked)
                expected << QStringLiteral("b.htm");
            if (filled) {
                // Unbuffered, so that a write fails as soon as the disk is full. With a buffer the
                // blocks would be accepted first and the loop would end too late.
                QFile filler(disk + QStringLiteral("/filler"));
                if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
                    return QStringLiteral("no filler");
                const QByteArray block(512, 'f');
                while (filler.write(block) == block.size()) {
                }
                filler.close();
                expected << QStringLiteral("filler");
            }
            QString error;
            // 200,000 bytes cannot fit on a disk of 64 KiB, so success would be wrong in each row,
            // filled or not.
            if (platform::writeFileSafely(a, QByteArray(200000, 'n'), platform::LinkPolicy::WriteThrough, &error))
                return QStringLiteral("written on a full disk");
            if (error != kNoSpace)
                return QStringLiteral("reason: ") + error;
            // Where there are two names, both are read: the old text has to survive under each of
            // them.
            for (const QString &name : linked ? QStringList{a, b} : QStringList{a}) {
                QFile in(name);
                if (!in.open(QIODevice::ReadOnly) || in.readAll() != before)
                    return QStringLiteral("the old text of %1 is gone").arg(name);
            }
            if (statOf(a).st_nlink != (linked ? 2u : 1u))
                return QStringLiteral("links changed");
            // Only files are listed, so folders made for state or cache on this disk do not
            // disturb the comparison.
            const QStringList files = QDir(disk).entryList(QDir::Files | QDir::Hidden);
            if (files != expected)
                return QStringLiteral("files left: ") + files.join(u' ');
            return QString();
        });
        if (result == QLatin1String("SKIP"))
            QSKIP("No mount namespace here.");
        QCOMPARE(result, QString());
        // Where the state folder was not moved, the child wrote to the same one the parent sees,
        // so a copy it left there shows up here.
        QCOMPARE(leftCopies(), QStringList());
    }

    // Failures the system reports come out in Japanese.
    void failuresGiveJapaneseReasons_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("reason");
        // The usual Linux file systems allow 255 bytes in a name, so 300 letters are refused.
        QTest::newRow("name too long") << QString(300, u'a') << QStringLiteral("ファイル名が長すぎます。");
        // The writer must name the folder as the missing thing. The general text for ENOENT, in
        // systemErrorText_data, leaves open whether a file or a folder is meant.
        QTest::newRow("folder missing") << QStringLiteral("none/doc.html") << QStringLiteral("フォルダが見つかりません。");
        QTest::newRow("a folder of that name") << QStringLiteral("sub") << QStringLiteral("同じ名前のフォルダがあります。");
    }
    void failuresGiveJapaneseReasons()
    {
        QFETCH(QString, name);
        QFETCH(QString, reason);
        // Needed by the row that tries to write to the name of an existing folder.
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
        // The number is part of the text, so an error without a wording of its own can still be
        // looked up.
        QTest::newRow("unknown") << 9999 << QStringLiteral("ファイルの操作でエラーが起きました（エラー番号 9999）。");
        // A real error code, but one without its own wording, gets the same general text as an
        // unknown number.
        QTest::newRow("EDOM") << EDOM << QStringLiteral("ファイルの操作でエラーが起きました（エラー番号 %1）。").arg(EDOM);
    }
    void systemErrorText()
    {
        QFETCH(int, code);
        QFETCH(QString, text);
        QCOMPARE(platform::systemErrorText(code), text);
        // At this point text equals the result, so this also asks that the C library's own message
        // is not mixed into it.
        QVERIFY(!text.contains(QString::fromLocal8Bit(std::strerror(code))));
    }

    void noLinkResolvesToItself()
    {
        QCOMPARE(platform::resolveLinks(QString()), QString());
        QVERIFY(QDir(m_dir->path()).mkpath(QStringLiteral("sub")));
        const QString plain = path(QStringLiteral("sub/plain.txt"));
        // The file does not exist yet and so has no canonical path. The expected value is built
        // from that of its folder, which does exist.
        const QString realFolder = QFileInfo(path(QStringLiteral("sub"))).canonicalFilePath();
        QCOMPARE(platform::resolveLinks(plain), realFolder + QStringLiteral("/plain.txt"));
        // From here on the same path is resolved with the file in place, and the answer must be of
        // the same form.
        testsupport::writeBytes(plain, "x");
        QCOMPARE(platform::resolveLinks(plain), QFileInfo(plain).canonicalFilePath());
        // Relative to the current folder.
        QVERIFY(QDir::setCurrent(path(QStringLiteral("sub"))));
        QCOMPARE(platform::resolveLinks(QStringLiteral("plain.txt")), QFileInfo(plain).canonicalFilePath());
    }
};

// Q_OBJECT in a source file needs the generated .moc included after the class, so that include has
// to stay at the end.
TAGLOOM_TEST(SafeWriteTest)
#include "tst_safewrite.moc"
