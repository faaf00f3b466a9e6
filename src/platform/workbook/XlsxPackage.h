#pragma once
#include "platform/util/CheckedPath.h"

#include <QByteArray>
#include <QString>

// Transplants one worksheet, written alone into a fresh package by
// libxlsxwriter, into an existing .xlsx package: the sheet of the same name
// is replaced in place, or a new sheet is added after the last one. Every
// other part of the existing package stays as it was, apart from the shared
// bookkeeping parts that must name the sheet (workbook, relationships,
// content types), the style sheet (the new sheet's cell formats are appended
// to it) and a calculation chain, which is dropped for the spreadsheet
// program to rebuild.
namespace workbook {

// `freshPackage`: a package holding exactly one worksheet. `target`: the
// existing workbook, rewritten in one step when everything succeeded and
// left untouched otherwise.
bool transplantSheet(const files::CheckedPath &freshPackage, const files::CheckedPath &target, const QString &sheetName,
                     QString &error);

// What went wrong with a package, said in Chinese (libzip's own texts are
// English): by libzip's error code, and for a failure of the file itself by
// the operating system's (errno).
QString zipErrorText(int zipCode, int systemCode);

// Reads one part of a package; false when the package or the part is missing.
bool readPart(const files::CheckedPath &package, const QString &partName, QByteArray &out);

}  // namespace workbook
