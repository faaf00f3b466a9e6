#include "platform/ui/ChineseDesktop.h"

#include <QApplication>
#include <QFont>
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
    QFont font = app.font();
    font.setFamilies({sans});
    app.setFont(font);
}

bool loadToolkitTranslation(QApplication &app) {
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

void setUpChineseDesktop(QApplication &app) {
    useChineseFaces(app);
    loadToolkitTranslation(app);
    useRegionalConventions();
}

}  // namespace ui
