#pragma once
#include "platform/db/Db.h"
#include "platform/db/SchemaModel.h"

#include <QStringList>

// PostgreSQL: the triggers of the schema's watch (db/schema/008_row_watch.pg.sql),
// made from the schema's tables: on every table that holds records, one
// that tells this program's session each row changed inside a trigger, a
// foreign key's action or a function that writes, naming the table's
// identity column and the columns a row added to it is checked by (what it
// stands under and what stands under it), and one that tells a TRUNCATE.
// Each is named after what it says, so that a table whose identity or
// records change gets triggers of new names, which the upgrade makes as it
// makes every object the schema declares and the database lacks.
namespace db {

// The CREATE TRIGGER statements, in the order of the tables' names.
QStringList rowWatchTriggers(const SchemaModel &model);

// Drops the watch's triggers on the tables of `model` that `made` (what
// rowWatchTriggers gives) does not make: those of an earlier shape of the
// table. Run by the upgrade after it made what the schema declares.
void dropStaleRowWatch(const Db &db, const SchemaModel &model, const QStringList &made);

// The name of the trigger a statement of rowWatchTriggers makes.
QString rowWatchTriggerName(const QString &statement);

}  // namespace db
