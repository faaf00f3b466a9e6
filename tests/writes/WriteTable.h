// The table of every public data function that writes, and the probes the
// battery runs over each. Each area's file adds its functions to the one
// table (writes_<area>.cpp); Battery.cpp runs the probe checklist over every
// entry on the database the tests run on, and Coverage.cpp fails when a
// write function of the sources is missing from the table.
#pragma once
#include "World.h"

#include "platform/db/DbError.h"
#include "platform/db/WriteResult.h"

#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace writes {

// The probe checklist, run over every write.
enum class Probe {
    ChangedMeanwhile,  // another workstation changed the row the write writes (or a row under it) after the window read it
    DeletedMeanwhile,  // … or deleted it
    OtherRowImage,     // the image of another row (of another record, for a row under a record)
    StateNotOffered,   // each state the action is not offered in
    NoRight,           // the acting post no longer grants the window's right
    OtherDepartment,   // a user of another department
    PostEnded,         // the acting post has ended
    PostVacant,        // nobody holds the acting post now
    PostHeldByAnother, // the acting post went to someone else
    PostNotStarted,    // the acting post starts tomorrow
    AssignmentNotStarted,  // the actor's assignment to the post starts tomorrow
    EmployeeLeft,      // the acting employee has left
    EmployeeUnknown,   // the acting employee is no longer in the archive
    Superuser,         // the superuser, logged in as such, where the act is not his
    CodeMissing,       // a code that does not exist
    CodeWithBlanks,    // a code with blanks around it (or inside it)
    ThreeDecimals,     // an amount with three decimals
    SameRowTwice,      // the same row twice in one call
    LongText,          // 5,000 characters
    NotGbk,            // a character GBK cannot hold, where a file receives it
};
const std::vector<Probe> &allProbes();
// Whether every entry must say how the probes of the acting user (no right,
// not started, unknown, the superuser) and of another row's image run: true
// once every area's writes take the acting user the log-in makes and the
// record's own image.
inline constexpr bool kDeeperProbes = true;
// The probes every entry says how it runs or why it does not apply.
const std::vector<Probe> &requiredProbes();
QString probeName(Probe p);

// What a call came to, whatever the function returns.
struct Outcome {
    enum class Kind { Done, ChangedMeanwhile, Gone, Refused, Failed } kind = Kind::Done;
    QString message;  // a refusal's reason, a failure's error
    static Outcome of(const db::WriteResult &r);
    static Outcome done() { return {}; }
    static Outcome refused(QString why) { return {Kind::Refused, std::move(why)}; }
    bool isDone() const { return kind == Kind::Done; }
};
QString describe(const Outcome &o);

// What a probe expects: a refusal that writes nothing (the default), or a
// sound result that `check` confirms (a code stored without its blanks).
struct Variation {
    QString label;
    std::function<void(World &, void *)> alter;  // makes the probe's world after the arrange
    std::function<void(World &, void *)> check;  // empty: refused, nothing written
};

// One write function with its fixture and its probes, type-erased.
struct Entry {
    QString function;  // qualified as declared: "contracts::reg::updateContract"
    QString area;
    QString record;    // the table it writes first
    // Of a function declared more than once: a text of its parameters found
    // in the one declaration the act calls ("const ShownForm &"), so that
    // every overload is an entry of its own and each names its own.
    QString overload;
    std::function<std::shared_ptr<void>(World &)> arrange;
    std::function<Outcome(World &, void *)> act;
    std::function<void(World &, void *)> checkDone;  // what the plain call must have written (optional)
    std::vector<std::pair<Probe, Variation>> variations;
    std::vector<std::pair<Probe, QString>> notApplicable;  // a probe that has no meaning here, and why
};

// The one table.
std::vector<Entry> &table();
// An entry's name in messages: the function, and the overload it calls.
QString entryName(const Entry &e);

// Functions that are not writes of a workstation although their names read
// so, or scopes that guard what is no workstation's write (the administrator's
// tool making a database), each with why (NotWrites.inc).
const std::map<QString, QString> &notWrites();

// Builds an entry over its own case type `Ctx` (what the arrange made and the
// act and probes use), and adds it to the table when it goes out of scope:
//   const bool added = writes::add<MyCase>("ns::fn", "area", "表")
//       .arrange(...).act(...).probe(Probe::..., "label", ...).na(Probe::..., "why");
template <class Ctx>
class Add {
public:
    Add(QString function, QString area, QString record) {
        e_.function = std::move(function);
        e_.area = std::move(area);
        e_.record = std::move(record);
    }
    ~Add() { table().push_back(std::move(e_)); }
    Add(const Add &) = delete;

    // The overload the act calls, by a text of its parameters.
    Add &overload(QString parameters) {
        e_.overload = std::move(parameters);
        return *this;
    }
    Add &arrange(std::function<void(World &, Ctx &)> f) {
        e_.arrange = [f](World &w) {
            auto c = std::make_shared<Ctx>();
            f(w, *c);
            return std::shared_ptr<void>(c);
        };
        return *this;
    }
    Add &act(std::function<Outcome(World &, Ctx &)> f) {
        e_.act = [f](World &w, void *c) { return f(w, *static_cast<Ctx *>(c)); };
        return *this;
    }
    Add &checkDone(std::function<void(World &, Ctx &)> f) {
        e_.checkDone = erase(f);
        return *this;
    }
    // A probe whose call must be refused and write nothing.
    Add &probe(Probe p, QString label, std::function<void(World &, Ctx &)> alter) {
        e_.variations.push_back({p, {std::move(label), erase(alter), {}}});
        return *this;
    }
    // A probe whose sound result is a write that `check` confirms.
    Add &sound(Probe p, QString label, std::function<void(World &, Ctx &)> alter,
               std::function<void(World &, Ctx &)> check) {
        e_.variations.push_back({p, {std::move(label), erase(alter), erase(check)}});
        return *this;
    }
    // The acting-user probes on the acting user the case keeps in `actor`:
    // his standing taken away after he logged in (the post ended, vacant,
    // given to another, not started, his assignment not started, he left or
    // is gone from the archive), the post's grants withdrawn (unless the act
    // needs standing alone: `right` false, said with na()), and the superuser
    // in his place (unless the act is his: `superuser` true, said with
    // sound() or na()).
    struct ActorProbes {
        bool right = true;
        bool superuser = false;
    };
    Add &actor(Actor Ctx::*actor, ActorProbes o = {}) {
        for (const auto &[p, label] : std::vector<std::pair<Probe, const char *>>{
                 {Probe::PostEnded, "岗位已终止"},
                 {Probe::PostVacant, "岗位无人"},
                 {Probe::PostHeldByAnother, "岗位已交他人"},
                 {Probe::PostNotStarted, "岗位明天才设立"},
                 {Probe::AssignmentNotStarted, "明天才到岗"},
                 {Probe::EmployeeLeft, "员工已离职"},
                 {Probe::EmployeeUnknown, "员工已不在档案中"}}) {
            const bool deeper = p == Probe::PostNotStarted || p == Probe::AssignmentNotStarted || p == Probe::EmployeeUnknown;
            if (!deeper || kDeeperProbes)
                probe(p, QString::fromUtf8(label), [actor, p](World &w, Ctx &c) { w.unseat(c.*actor, p); });
        }
        if (!kDeeperProbes)
            return *this;
        if (o.right)
            probe(Probe::NoRight, QString::fromUtf8("岗位没有该权限"),
                  [actor](World &w, Ctx &c) { w.unseat(c.*actor, Probe::NoRight); });
        if (!o.superuser)
            probe(Probe::Superuser, QString::fromUtf8("超级用户"), [actor](World &w, Ctx &c) { c.*actor = w.superuser(); });
        return *this;
    }
    Add &na(Probe p, QString why) {
        e_.notApplicable.push_back({p, std::move(why)});
        return *this;
    }
    // Several probes that have no meaning here for one reason.
    Add &na(std::initializer_list<Probe> ps, const QString &why) {
        for (Probe p : ps)
            na(p, why);
        return *this;
    }

private:
    static std::function<void(World &, void *)> erase(std::function<void(World &, Ctx &)> f) {
        return [f](World &w, void *c) { f(w, *static_cast<Ctx *>(c)); };
    }
    Entry e_;
};

// Runs a call, turning what it throws into an outcome: a text too long for
// its column is a refusal (the windows say it as one), any other database
// error a failure.
Outcome guarded(const std::function<Outcome()> &call);

// 5,000 characters, for the long-text probe.
QString longText();

// A text of the source, for the entries' names, labels and reasons.
inline QString u(const char *text) {
    return QString::fromUtf8(text);
}

// Why a probe does not apply, said alike by every area's entries.
inline const QString kNoAmount = QStringLiteral("takes no amount");
inline const QString kNoFile = QStringLiteral("no file receives it");
inline const QString kOneRow = QStringLiteral("writes one row");

}  // namespace writes

// Texts in failure messages read as texts.
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }
