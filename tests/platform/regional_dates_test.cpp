// Shown dates follow the workstation's regional setting; where the setting is
// the bare "C" locale, the program shows them the Chinese way instead of with
// English month names.
#include "platform/ui/ChineseDesktop.h"
#include "platform/util/Dates.h"
#include "support/ChildProcesses.h"
#include "support/TestDb.h"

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
    const QList<QByteArray> variables{"LANG", "LC_ALL", "LC_TIME", "LC_NUMERIC", "LC_MESSAGES", "LANGUAGE"};
    QMap<QByteArray, QByteArray> saved;
    for (const QByteArray &v : variables) {
        if (qEnvironmentVariableIsSet(v.constData()))
            saved.insert(v, qgetenv(v.constData()));
        qunsetenv(v.constData());
    }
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
    qunsetenv("LANG");
    for (auto it = saved.begin(); it != saved.end(); ++it)
        qputenv(it.key().constData(), it.value());
}

}  // namespace
