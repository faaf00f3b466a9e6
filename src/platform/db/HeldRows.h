#pragma once
#include "platform/db/GuardedWrite.h"
#include "platform/db/RecordCheck.h"

#include <QString>
#include <QStringList>
#include <source_location>

// A write touches only rows it held. Inside a guarded write, an UPDATE or
// DELETE is of a table whose records that write held (its kind's hold, or
// the hold of the record the rows stand under), and an INSERT of rows under
// a record is under a record it held; a table that holds no record says so
// in its definition ("-- not a record: <reason>", SchemaModel.h). Which
// tables are kinds, and which kind's rows stand under which, follows from
// the kinds themselves: each registers when its images or handles are made.
// A table that is neither a kind nor declared no record is written by
// nobody's guard. The database layer checks each write statement as the
// guard of writes says (WriteGuard: the tests refuse, the program does
// nothing).
namespace db {

using ShapeOf = const RecordShape &(*)();

// Registers a kind by its shape's function, with its parent's for a row
// under a record (nullptr otherwise). Nothing of the shape is read here: the
// schema is read once the program runs.
bool registerKind(ShapeOf shape, ShapeOf parent);

template <class K>
constexpr ShapeOf parentShapeOf() {
    if constexpr (requires { typename K::Parent; })
        return &K::Parent::shape;
    else
        return nullptr;
}

// Made once per kind when any image or handle of it is made in the program.
template <RecordKind K>
struct KindRegistration {
    static inline const bool done = registerKind(&K::shape, parentShapeOf<K>());
};

// What a hold calls once it holds a record of `shape`: the open guarded
// write may now change that table's rows and write rows under it.
void noteHeld(const RecordShape &shape);
// The same for a row a write locked (RowLock.h) by its table.
void noteHeldTable(const QString &table);

// Called by the database layer with each statement: refuses (or notes) a
// write of the program's code inside a guarded write that held neither the
// table's records nor the records its rows stand under, and any write of a
// table that is no kind and not declared as no record.
void checkWriteIsHeld(const QString &sql, const std::source_location &where);

// What the check does, apart from the guard of writes (a run that lists the
// writes of unheld rows while it still refuses unguarded writes); by
// default what the guard of writes does.
void setHeldRowsGuard(WriteGuard guard);

// The table a write statement writes (INSERT/REPLACE INTO t, UPDATE t,
// DELETE FROM t), or empty for any other statement.
QString writtenTable(const QString &sql);

// What this run met: "where: table (why)" for each write the check refused
// or noted, each once; and the same, forgotten after.
QStringList unheldWrites();
QStringList takeUnheldWrites();

}  // namespace db
