#pragma once
#include <QString>
#include <QVariant>

namespace db {

// What a write that can meet another workstation's change came to. Data
// functions return it; a window turns it into its message through
// kit::tellResult (core/FormKit.h). Database failures are not results: they
// travel as DbError.
struct WriteResult {
    enum class Kind {
        Done,              // written as asked
        ChangedMeanwhile,  // the row is no longer in the state it was read in
        Gone,              // the row (or its parent) no longer exists
        Refused,           // a rule said no; `reason` is the message for the user
    };

    Kind kind = Kind::Done;
    // Refused: the message for the user. ChangedMeanwhile and Gone: what met
    // the change ("经费类别“01 教学”"), when the data code knows it better
    // than its caller; empty otherwise.
    QString reason;
    QVariant value;  // what a Done write made, when the caller needs it (a new key or number)

    static WriteResult done(QVariant made = {}) { return {Kind::Done, {}, std::move(made)}; }
    static WriteResult changedMeanwhile(QString which = {}) { return {Kind::ChangedMeanwhile, std::move(which), {}}; }
    static WriteResult gone(QString which = {}) { return {Kind::Gone, std::move(which), {}}; }
    static WriteResult refused(QString why) { return {Kind::Refused, std::move(why), {}}; }

    bool isDone() const { return kind == Kind::Done; }
    explicit operator bool() const { return isDone(); }
};

// Done when a conditional UPDATE or DELETE changed the one row it named;
// otherwise the row was changed (or removed) by another workstation since it
// was read. Use gone() instead where the caller can tell the two apart.
inline WriteResult oneRowChanged(int affected) {
    return affected == 1 ? WriteResult::done() : WriteResult::changedMeanwhile();
}

// Done when an UPDATE or DELETE by ID changed its one row; otherwise the row
// is gone (another workstation deleted it).
inline WriteResult oneRowOrGone(int affected) { return affected == 1 ? WriteResult::done() : WriteResult::gone(); }

}  // namespace db
