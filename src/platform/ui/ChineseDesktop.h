#pragma once
#include <QLocale>

class QApplication;

// The program speaks Simplified Chinese whatever the desktop's locale.
namespace ui {

// The faces the windows and printouts name ("宋体", "微软雅黑") and the
// default face map to the Simplified Chinese faces of the CJK fonts, on
// screen and in print. Without this the font matcher takes the Japanese
// face: some characters get Japanese shapes, and a printed PDF reads back
// as Kangxi radicals instead of the characters printed.
void useChineseFaces(QApplication &app);

// Loads the toolkit's own Chinese translation, so that standard dialog
// buttons read 确定/是/否/取消, and the names of kinds of entries in file
// dialogs it lacks (文件夹). False when the translation is not installed.
bool loadToolkitTranslation(QApplication &app);

// The conventions of shown dates: those of the workstation's regional
// setting, except where it names none (the bare "C" locale of containers and
// fresh machines, LANG unset, C or POSIX), whose English month names
// ("14 Dec 2026") the program replaces with Chinese conventions.
QLocale regionalLocale(const QLocale &system);

// Makes regionalLocale(QLocale::system()) what every QLocale() gives.
void useRegionalConventions();

// All three, for the program and for the tests.
void setUpChineseDesktop(QApplication &app);

// Called first in main, before anything reads the locale (the toolkit reads
// the environment once): where the environment names
// no language (LC_ALL and LANG unset, empty, C or POSIX), it names Simplified
// Chinese, so that what the toolkit takes from the environment itself (the
// dates of the file dialogs' lists) is Chinese as well. A language the
// environment names is kept.
void nameChineseWhereTheEnvironmentNamesNoLanguage();

// The faces the names map to.
inline constexpr const char *kSerifFace = "Noto Serif CJK SC";
inline constexpr const char *kSansFace = "Noto Sans CJK SC";

}  // namespace ui
