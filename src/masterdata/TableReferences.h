#pragma once
#include "platform/db/Db.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

// Which tables refer to a finance subject, a fund category or a fund, and
// by which column. Each area declares the references of the tables it owns
// in its own …References.cpp, as the program starts: the build keeps that
// declaration in every program that links the area (cmake/Tessaly.cmake,
// KEEP), so master data's delete guards see every table of the areas a
// program has, those built later included, without master data knowing them.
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

// Master data's own references to one kind of target (a subject named as
// parent, the invoice subject mapping) and those the areas declared, in
// that order.
std::vector<TableReference> referencesTo(Referred target);

// What refers to `code` now: the description of each reference that finds
// a row, each description once; empty when nothing does. Nothing when no
// area has declared references to this kind of target (a program linking
// none of them): whether the code is in use cannot be told, and a delete
// guard must refuse.
std::optional<QStringList> findReferences(const db::Db &db, Referred target, const QString &code);

// A delete guard's refusal when findReferences cannot tell.
inline const QString kUseUnknownMessage = QStringLiteral("无法确认是否仍有数据在使用，不能删除。");

}  // namespace masterdata
