#include "platform/settings/AppSettings.h"

#include <QDir>
#include <QSettings>
#include <QFileInfo>
#include <atomic>
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

// Watches a folder and notes the permission bits of every file the moment it
// appears there, while the settings are written (and written anew) under an
// ordinary umask.
TEST(Settings, FileIsOwnerOnlyFromItsFirstByte) {
    const QString path = settings::filePath();
    const QString folder = QFileInfo(path).absolutePath();
    QFile::remove(path);
    ASSERT_TRUE(QDir().mkpath(folder));
    const mode_t previousMask = ::umask(022);

    const int fd = inotify_init1(IN_NONBLOCK);
    ASSERT_GE(fd, 0);
    ASSERT_GE(inotify_add_watch(fd, QFile::encodeName(folder).constData(), IN_CREATE | IN_MOVED_TO), 0);
    std::atomic<bool> stop{false};
    std::vector<mode_t> seen;
    std::thread watcher([&] {
        alignas(inotify_event) char buf[4096];
        // One more read once told to stop: on a busy machine this thread may
        // first run after the writes, and the last file is still there then.
        for (bool last = false; !last;) {
            last = stop;
            const ssize_t n = read(fd, buf, sizeof buf);  // spins: a moment is all there is to see
            for (ssize_t i = 0; i < n;) {
                const auto *e = reinterpret_cast<const inotify_event *>(buf + i);
                struct stat st {};
                if (e->len > 0 && ::stat((QFile::encodeName(folder) + '/' + e->name).constData(), &st) == 0)
                    seen.push_back(st.st_mode);
                i += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
            }
        }
    });

    settings::DbConfig c;
    c.dbname = QStringLiteral("/tmp/x.db");
    c.pwd = QStringLiteral("database password");
    for (int i = 0; i < 20; ++i) {
        QFile::remove(path);
        settings::write(c, QStringLiteral("单位"));
    }
    usleep(50000);
    stop = true;
    watcher.join();
    close(fd);
    ::umask(previousMask);

    ASSERT_FALSE(seen.empty());
    for (const mode_t m : seen)
        EXPECT_EQ(m & 077, 0u) << std::oct << m;
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(settings::readDbConfig().pwd, QStringLiteral("database password"));
}

}  // namespace
