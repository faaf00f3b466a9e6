/*
 * Holds the one table of write entries and the small functions used to read it and to run its
 * calls. Entries come in through table() while static objects are initialised, each pushed by the
 * destructor of an Add. The probe lists say what an entry has to answer for, by a variation or by
 * a reason in notApplicable. A call made through guarded() ends as an Outcome whether it returned
 * one or threw a standard or database error; describe, probeName and entryName then put the parts
 * into words for messages.
 */
#include "WriteTable.h"

#include "platform/db/TextLengths.h"

namespace writes {

const std::vector<Probe> &allProbes() {
    static const std::vector<Probe> all{
        Probe::ChangedMeanwhile,  Probe::DeletedMeanwhile, Probe::OtherRowImage,  Probe::StateNotOffered,
        Probe::NoRight,           Probe::OtherDepartment,  Probe::PostEnded,      Probe::PostVacant,
        Probe::PostHeldByAnother, Probe::PostNotStarted,   Probe::AssignmentNotStarted, Probe::EmployeeLeft,
        Probe::EmployeeUnknown,   Probe::Superuser,        Probe::CodeMissing,    Probe::CodeWithBlanks,
        Probe::ThreeDecimals,     Probe::SameRowTwice,     Probe::LongText,       Probe::NotGbk};
    return all;
}

const std::vector<Probe> &requiredProbes() {
    // With kDeeperProbes true, all 20 probes are required; with false, the six named here drop out
    // and 14 remain. The list is built once, on the first call, and keeps the order of allProbes.
    static const std::vector<Probe> required = [] {
        std::vector<Probe> out;
        for (Probe p : allProbes())
            if (kDeeperProbes || !(p == Probe::OtherRowImage || p == Probe::NoRight || p == Probe::PostNotStarted ||
                                   p == Probe::AssignmentNotStarted || p == Probe::EmployeeUnknown ||
                                   p == Probe::Superuser))
                out.push_back(p);
        return out;
    }();
    return required;
}

QString probeName(Probe p) {
    switch (p) {
    case Probe::ChangedMeanwhile: return QStringLiteral("changed meanwhile");
    case Probe::DeletedMeanwhile: return QStringLiteral("deleted meanwhile");
    case Probe::OtherRowImage: return QStringLiteral("image of another row");
    case Probe::StateNotOffered: return QStringLiteral("state not offered");
    case Probe::NoRight: return QStringLiteral("no right");
    case Probe::OtherDepartment: return QStringLiteral("other department");
    case Probe::PostEnded: return QStringLiteral("post ended");
    case Probe::PostVacant: return QStringLiteral("post vacant");
    case Probe::PostHeldByAnother: return QStringLiteral("post held by another");
    case Probe::PostNotStarted: return QStringLiteral("post not started");
    case Probe::AssignmentNotStarted: return QStringLiteral("assignment not started");
    case Probe::EmployeeLeft: return QStringLiteral("employee left");
    case Probe::EmployeeUnknown: return QStringLiteral("employee unknown");
    case Probe::Superuser: return QStringLiteral("superuser");
    case Probe::CodeMissing: return QStringLiteral("code missing");
    case Probe::CodeWithBlanks: return QStringLiteral("code with blanks");
    case Probe::ThreeDecimals: return QStringLiteral("three decimals");
    case Probe::SameRowTwice: return QStringLiteral("same row twice");
    case Probe::LongText: return QStringLiteral("5,000 characters");
    case Probe::NotGbk: return QStringLiteral("not GBK");
    }
    return {};
}

Outcome Outcome::of(const db::WriteResult &r) {
    switch (r.kind) {
    case db::WriteResult::Kind::Done: return done();
    case db::WriteResult::Kind::ChangedMeanwhile: return {Kind::ChangedMeanwhile, r.reason};
    case db::WriteResult::Kind::Gone: return {Kind::Gone, r.reason};
    case db::WriteResult::Kind::Refused: return {Kind::Refused, r.reason};
    }
    // Reached only by a kind outside the four above. It counts as Failed, so that a result nobody
    // translated is not taken for done.
    return {Kind::Failed, QStringLiteral("unknown result")};
}

QString describe(const Outcome &o) {
    switch (o.kind) {
    case Outcome::Kind::Done: return QStringLiteral("done");
    case Outcome::Kind::ChangedMeanwhile: return QStringLiteral("changed meanwhile ") + o.message;
    case Outcome::Kind::Gone: return QStringLiteral("gone ") + o.message;
    case Outcome::Kind::Refused: return QStringLiteral("refused: ") + o.message;
    case Outcome::Kind::Failed: return QStringLiteral("FAILED: ") + o.message;
    }
    return {};
}

std::vector<Entry> &table() {
    // A function's own static is made on the first call, so the table exists before the first Add
    // pushes into it, in whatever order the source files are initialised.
    static std::vector<Entry> entries;
    return entries;
}

QString entryName(const Entry &e) {
    // With the overload "const ShownForm &", the function ns::fn reads as ns::fn(… const ShownForm
    // &).
    return e.overload.isEmpty() ? e.function : e.function + QStringLiteral("(… ") + e.overload + QStringLiteral(")");
}

Outcome guarded(const std::function<Outcome()> &call) {
    try {
        // Handlers are tried in the order they stand, so a too-long text becomes a refusal before
        // the broader ones could make it a failure.
        return call();
    } catch (const db::TextTooLongError &e) {
        return Outcome::refused(e.description());
    } catch (const db::DbError &e) {
        return {Outcome::Kind::Failed, QStringLiteral("DbError %1: %2").arg(e.number()).arg(e.description())};
    } catch (const std::exception &e) {
        return {Outcome::Kind::Failed, QString::fromUtf8(e.what())};
    }
}

const std::map<QString, QString> &notWrites() {
    static const std::map<QString, QString> m{
#include "NotWrites.inc"
    };
    return m;
}

QString longText() { return QString(5000, QChar(0x5B57)); }  // 字

}  // namespace writes
