// Shown dates follow the workstation's regional setting; where the setting is
// the bare "C" locale, the program shows them the Chinese way instead of with
// English month names.
#include "platform/ui/ChineseDesktop.h"
#include "platform/util/Dates.h"
#include "support/ChildProcesses.h"
#include "support/TestDb.h"

#include <QDir>
#include <QEventLoop>
#include <QFileSystemModel>
#include <QTemporaryDir>
#include <cstdio>

namespace {

const QDateTime kMoment(QDate(2026, 12, 14), QTime(9, 5, 7));

// Prints a shown date and date-time as this process, started as the program
// starts, shows them.
const bool kShowDateTask =
    test::registerChildTask(QStringLiteral("show-regional-date"), [](const db::Db &, const QStringList &) {
        std::fprintf(stderr, "\n%s|%s\n", qPrintable(dates::showRegionalDate(kMoment.date())),
                     qPrintable(dates::showRegional(kMoment)));
        return 0;
    });

// Prints the date the toolkit's file dialogs list beside a file last
// changed at kMoment, and the kind they list beside a folder, as this
// process, started as the program starts, shows them.
const bool kFileDialogDateTask =
    test::registerChildTask(QStringLiteral("show-file-dialog-date"), [](const db::Db &, const QStringList &) {
        QTemporaryDir dir;
        QDir(dir.path()).mkdir(QStringLiteral("folder"));
        QFile file(dir.filePath(QStringLiteral("a.pdf")));
        if (!file.open(QIODevice::WriteOnly) || !file.setFileTime(kMoment, QFileDevice::FileModificationTime))
            return 1;
        file.close();
        QFileSystemModel model;
        QEventLoop loaded;
        QObject::connect(&model, &QFileSystemModel::directoryLoaded, &loaded, &QEventLoop::quit);
        model.setRootPath(dir.path());
        loaded.exec();
        const QModelIndex name = model.index(file.fileName()), folder = model.index(dir.filePath(QStringLiteral("folder")));
        std::fprintf(stderr, "\n%s|%s\n", qPrintable(model.index(name.row(), 3, name.parent()).data().toString()),
                     qPrintable(model.index(folder.row(), 2, folder.parent()).data().toString()));
        return 0;
    });

TEST(RegionalDates, ABareLocaleTakesChineseConventionsAndARealOneStays) {
    struct Case { QLocale system; QLocale expected; };
    const Case cases[] = {
        {QLocale::c(), QLocale(QLocale::Chinese, QLocale::China)},
        {QLocale(QStringLiteral("C.UTF-8")), QLocale(QLocale::Chinese, QLocale::China)},
        {QLocale(QLocale::German, QLocale::Germany), QLocale(QLocale::German, QLocale::Germany)},
        {QLocale(QLocale::English, QLocale::UnitedStates), QLocale(QLocale::English, QLocale::UnitedStates)},
        {QLocale(QLocale::Chinese, QLocale::Taiwan), QLocale(QLocale::Chinese, QLocale::Taiwan)},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ui::regionalLocale(c.system), c.expected) << c.system.name().toStdString();
}

class RegionalDatesAtStart : public test::DbTest {};

// The variables that name the locale unset while it lives, then as they were.
class LocaleVariablesCleared {
public:
    LocaleVariablesCleared() {
        for (const QByteArray &v : kVariables) {
            if (qEnvironmentVariableIsSet(v.constData()))
                saved_.insert(v, qgetenv(v.constData()));
            qunsetenv(v.constData());
        }
    }
    ~LocaleVariablesCleared() {
        for (const QByteArray &v : kVariables)
            qunsetenv(v.constData());
        for (auto it = saved_.begin(); it != saved_.end(); ++it)
            qputenv(it.key().constData(), it.value());
    }

private:
    inline static const QList<QByteArray> kVariables{"LANG", "LC_ALL", "LC_TIME", "LC_NUMERIC", "LC_MESSAGES", "LANGUAGE"};
    QMap<QByteArray, QByteArray> saved_;
};

// The program's start-up under each setting of the environment: LANG unset,
// C and POSIX show "2026/12/14"; a real regional setting keeps its own form.
TEST_F(RegionalDatesAtStart, TheProgramShowsDatesInTheFormOfItsEnvironment) {
    struct Case { const char *lang; const char *shows; };
    const Case cases[] = {
        {nullptr, "2026/12/14|2026/12/14 09:05:07"},
        {"C", "2026/12/14|2026/12/14 09:05:07"},
        {"POSIX", "2026/12/14|2026/12/14 09:05:07"},
        {"de_DE.UTF-8", "14.12.26|14.12.26 09:05:07"},
    };
    const LocaleVariablesCleared cleared;
    for (const Case &c : cases) {
        if (c.lang)
            qputenv("LANG", c.lang);
        else
            qunsetenv("LANG");
        const auto out = test::runTogether(QStringLiteral("show-regional-date"), database()->settings(), {{}});
        EXPECT_EQ(out[0].exitCode, 0);
        const QString shown = out[0].output.trimmed().split(QLatin1Char('\n')).last();
        EXPECT_EQ(shown.toStdString(), c.shows) << (c.lang ? c.lang : "LANG unset");
    }
}

// The toolkit's own dialogs take dates from the environment itself: where it
// names no language the program names Chinese for them, so that a file
// dialog lists "2026/12/14 09:05", never "14 Dec 2026"; a language it names
// is kept. A folder is a 文件夹 whatever the environment.
TEST_F(RegionalDatesAtStart, FileDialogsListDatesInChineseWhereTheEnvironmentNamesNoLanguage) {
    struct Case { const char *variable, *value, *shows; };
    const Case cases[] = {
        {"LANG", nullptr, "2026/12/14 09:05|文件夹"},
        {"LANG", "C.UTF-8", "2026/12/14 09:05|文件夹"},
        {"LC_ALL", "POSIX", "2026/12/14 09:05|文件夹"},
        {"LANG", "de_DE.UTF-8", "14.12.26 09:05|文件夹"},
    };
    const LocaleVariablesCleared cleared;
    for (const Case &c : cases) {
        if (c.value)
            qputenv(c.variable, c.value);
        const auto out = test::runTogether(QStringLiteral("show-file-dialog-date"), database()->settings(), {{}});
        EXPECT_EQ(out[0].exitCode, 0);
        const QString shown = out[0].output.trimmed().split(QLatin1Char('\n')).last();
        EXPECT_EQ(shown.toStdString(), c.shows) << c.variable << "=" << (c.value ? c.value : "(unset)");
        qunsetenv(c.variable);
    }
}

}  // namespace
