/*
 * Gives a Qt application Chinese faces and toolkit texts, and Chinese date conventions where the
 * system names none. setUpChineseDesktop applies these to state the whole process shares: font
 * substitutions, installed translators and the default QLocale. The environment step stands apart
 * and needs no QApplication, so it can run before one exists.
 */
#include "platform/ui/ChineseDesktop.h"

#include <QApplication>
#include <QFont>
#include <QHash>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace ui {

void useChineseFaces(QApplication &app) {
    const QString serif = QString::fromLatin1(kSerifFace);
    const QString sans = QString::fromLatin1(kSansFace);
    for (const QString &name : {QStringLiteral("宋体"), QStringLiteral("新宋体"), QStringLiteral("SimSun"),
                                QStringLiteral("NSimSun")})
        QFont::insertSubstitution(name, serif);
    for (const QString &name : {QStringLiteral("微软雅黑"), QStringLiteral("Microsoft YaHei"), QStringLiteral("黑体"),
                                QStringLiteral("SimHei")})
        QFont::insertSubstitution(name, sans);
    // Only the family is replaced; the size and weight stay those the application font already
    // had.
    QFont font = app.font();
    font.setFamilies({sans});
    app.setFont(font);
}

namespace {

// The names the file dialogs give kinds of entries, which the toolkit's
// Chinese translation lacks.
class FileKindNames : public QTranslator {
public:
    using QTranslator::QTranslator;
    // This translator loads no file, so the base class would call it empty, and installTranslator
    // reports failure for an empty translator.
    bool isEmpty() const override { return false; }
    QString translate(const char *context, const char *source, const char * = nullptr, int = -1) const override {
        if (qstrcmp(context, "QAbstractFileIconProvider") != 0)
            return QString();
        static const QHash<QByteArray, QString> names{
            {"Folder", QStringLiteral("文件夹")}, {"Drive", QStringLiteral("驱动器")},
            {"File", QStringLiteral("文件")},     {"Shortcut", QStringLiteral("快捷方式")},
            {"Alias", QStringLiteral("替身")},    {"Unknown", QStringLiteral("未知")},
        };
        // An unknown name gives a null string, on which Qt goes on to the next translator.
        return names.value(QByteArray(source));
    }
};

}  // namespace

bool loadToolkitTranslation(QApplication &app) {
    // Qt asks the translator installed last first, so these names only fill what qtbase leaves
    // out. They stay installed even when qtbase cannot be loaded.
    QApplication::installTranslator(new FileKindNames(&app));
    auto *translator = new QTranslator(&app);
    const QString dir = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    if (!translator->load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qtbase"), QStringLiteral("_"),
                          dir)) {
        delete translator;
        return false;
    }
    return QApplication::installTranslator(translator);
}

QLocale regionalLocale(const QLocale &system) {
    if (system.language() == QLocale::C)
        return QLocale(QLocale::Chinese, QLocale::China);
    return system;
}

void useRegionalConventions() { QLocale::setDefault(regionalLocale(QLocale::system())); }

namespace {

bool namesALanguage(const char *variable) {
    const QByteArray v = qgetenv(variable);
    // C.UTF-8 counts as no language, zh_CN.UTF-8 as one.
    return !(v.isEmpty() || v == "C" || v == "POSIX" || v.startsWith("C.") || v.startsWith("POSIX."));
}

}  // namespace

void nameChineseWhereTheEnvironmentNamesNoLanguage() {
    static const QByteArray chinese("zh_CN.UTF-8");
    // LC_ALL, where set, stands for every kind of convention; LANG for the
    // kinds no variable of their own names.
    if (qEnvironmentVariableIsEmpty("LC_ALL")) {
        if (!namesALanguage("LANG"))
            qputenv("LANG", chinese);
    } else if (!namesALanguage("LC_ALL")) {
        // With LC_ALL=C and LANG=de_DE the C setting wins, so LC_ALL itself has to be replaced.
        qputenv("LC_ALL", chinese);
    }
}

void setUpChineseDesktop(QApplication &app) {
    useChineseFaces(app);
    loadToolkitTranslation(app);
    useRegionalConventions();
}

}  // namespace ui
