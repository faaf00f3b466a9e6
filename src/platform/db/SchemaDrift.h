#pragma once
#include "platform/db/Db.h"
#include "platform/db/SchemaModel.h"

#include <QStringList>
#include <vector>

// PostgreSQL: where the triggers and functions the schema makes (the watch
// of changed rows and its triggers, the functions that write, the triggers
// of the kept totals and of the numbers) are not what a new database has,
// judged by what they are and not by their names: a trigger disabled
// (ALTER TABLE … DISABLE TRIGGER, a usual step of a bulk load), made again
// with another condition, timing, function or arguments; a function whose
// body, settings or security are not what its definition gives; a trigger
// of the watch that a new database does not have (an earlier shape's).
// A database with any of these lets rows change that the check of held rows
// never hears of, so a workstation may not use it until it is upgraded.
//
// What a new database has is asked of the server itself: each kind of
// definition is made once, in this session only, on a temporary table or
// as a temporary function, read back as the server keeps it (its own
// rendering of a condition, of a body) and dropped again.
namespace db {

struct SchemaDrift {
    struct Trigger {
        QString table, name;
        bool stale = false;  // no new database has it: dropped, not made again
    };
    std::vector<Trigger> triggers;
    // The definitions of the functions to make again in place (CREATE OR
    // REPLACE, so that the triggers calling them stay).
    QStringList functionStatements;
    QStringList functionNames;

    bool isEmpty() const { return triggers.empty() && functionStatements.isEmpty(); }
    // The triggers' and functions' names, the watch's counted apart (each
    // table has its own, named by what it says).
    QStringList described() const;
};

// Compares the database with the CREATE TRIGGER and CREATE FUNCTION
// statements among `statements` (every statement of the schema files, the
// watch's triggers included). Empty on SQLite.
SchemaDrift schemaDrift(const Db &db, const SchemaModel &model, const QStringList &statements);

// Drops what differs, and makes the functions again; the triggers dropped
// are then missing, and made again as every missing object is.
void dropDriftedTriggersAndRemakeFunctions(const Db &db, const SchemaDrift &drift);

// The rules (CREATE RULE) on the tables of the database's schema, as
// "table.rule": a rule writes rows at the top of a statement, where no
// trigger of the watch is asked to tell them, so the system does not know
// such a database.
QStringList rulesOnTables(const Db &db);

}  // namespace db
