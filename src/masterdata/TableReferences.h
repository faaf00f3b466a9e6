#pragma once
#include "platform/db/Db.h"

#include <QString>
#include <QStringList>
#include <vector>

// Which tables refer to a finance subject, a fund category or a fund, and
// by which column. Each area declares the references of the tables it owns
// at start-up (its register…References()), so that master data's delete
// guards see every table, including those of areas built later, without
// master data knowing them.
namespace masterdata {

enum class Referred { Subject, Category, ResearchProject, SpecialFund, ManagedFund, QuotaPlan };

struct TableReference {
    Referred target;
    QString table;
    QString column;
    // What the user is told refers to the code ("报销单明细").
    QString description;
    // When set, only rows whose filterColumn holds filterValue refer to the
    // target (报销单表.经费类别 names a project only on project forms).
    QString filterColumn;
    QString filterValue;
};

// Adds a reference; adding the same one again changes nothing. Table and
// column names go into statement texts, so anything but letters, digits
// and '_' throws std::invalid_argument.
void registerReference(const TableReference &reference);

// The registered references to one kind of target, in the order added.
std::vector<TableReference> referencesTo(Referred target);

// What refers to `code` now: the description of each reference that finds
// a row, each description once; empty when nothing refers to it.
QStringList findReferences(const db::Db &db, Referred target, const QString &code);

// Master data's own references (subjects named as parent, the invoice
// subject mapping).
void registerMasterdataReferences();

}  // namespace masterdata
