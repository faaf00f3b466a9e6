#pragma once
#include "platform/workbook/SheetLayout.h"

#include <QString>

// Puts one grid into one named sheet of an .xlsx workbook. A missing file is
// created holding that sheet; an existing workbook keeps every other sheet,
// and the sheet of that name is replaced (or added after the last one).
namespace workbook {

struct WriteResult {
    enum Status { Saved, NoPath, Failed } status = Failed;
    QString error;  // why it failed, for the user
    bool ok() const { return status == Saved; }
};

WriteResult writeGrid(const ExportRequest &req);

// Whether a sheet name is one a workbook accepts; the reason when not.
bool validSheetName(const QString &name, QString &error);

}  // namespace workbook
