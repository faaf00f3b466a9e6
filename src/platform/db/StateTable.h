#pragma once
#include "platform/db/Image.h"

#include <QDate>
#include <QSqlRecord>
#include <QString>
#include <algorithm>
#include <functional>
#include <initializer_list>
#include <optional>
#include <utility>
#include <vector>

// One state table per record that has states: which action each state
// allows, written once beside the record's data functions. Every write on the
// record, and on the rows under it, asks it through holdFor() below, so an
// action reaches only the states a window offers it in, whoever calls it.
namespace db {

template <class State, class Action>
class StateTable {
public:
    struct Row {
        State state;
        std::vector<Action> allowed;
    };
    StateTable(std::initializer_list<Row> rows) : rows_(rows) {}

    bool allows(State state, Action action) const {
        for (const Row &r : rows_)
            if (r.state == state)
                return std::find(r.allowed.begin(), r.allowed.end(), action) != r.allowed.end();
        return false;
    }
    // Every state, in the order written (each state once).
    std::vector<State> states() const {
        std::vector<State> out;
        for (const Row &r : rows_)
            out.push_back(r.state);
        return out;
    }
    // The states in which the action is not offered.
    std::vector<State> statesRefusing(Action action) const {
        std::vector<State> out;
        for (const Row &r : rows_)
            if (!allows(r.state, action))
                out.push_back(r.state);
        return out;
    }

private:
    std::vector<Row> rows_;
};

// How a record's state is read, and what a refused action is told.
template <class State, class Action>
struct RecordStates {
    const StateTable<State, Action> *table = nullptr;
    // Columns the state is read from, besides those of the window's image.
    QStringList stateColumns;
    // The state of a stored row (holding the image's and the state columns)
    // on the server's date `today`.
    std::function<State(const QSqlRecord &stored, const QDate &today)> stateOf;
    // The refusal of `action` in `state`, naming the record.
    std::function<QString(State state, Action action)> refusal;
};

// The record held for an action: locked, found, in a state that allows the
// action, and as the window read it. `today` is the server's date, for the
// states that depend on it (a contract in force from its effective date).
template <class State, class Action>
struct HeldFor {
    std::optional<WriteResult> refusal;
    QSqlRecord stored;
    State state{};
    // The write's hold (Held.h), when it stands.
    std::optional<Held> held = std::nullopt;
    explicit operator bool() const { return !refusal; }
};

namespace detail {
template <class State, class Action>
HeldFor<State, Action> stateOfHeld(const RecordStates<State, Action> &states, const HoldOutcome &held, Action action,
                                   const QDate &today) {
    HeldFor<State, Action> out;
    out.stored = held.stored;
    if (held.refusal && held.refusal->kind == WriteResult::Kind::Gone) {
        out.refusal = held.refusal;
        return out;
    }
    out.state = states.stateOf(held.stored, today);
    // A state that no longer allows the action is said as such, even when
    // the record also changed meanwhile: reloading would not make it allowed.
    if (!states.table->allows(out.state, action))
        out.refusal = WriteResult::refused(states.refusal(out.state, action));
    else if (held.refusal)
        out.refusal = held.refusal;
    if (!out.refusal)
        out.held = held.held;
    return out;
}
}  // namespace detail

// Holds the record of the image for the action: gone, refused in a state
// that does not offer it, changed meanwhile, or held.
template <class State, class Action, RecordKind K>
HeldFor<State, Action> holdFor(const Db &db, const RecordStates<State, Action> &states, const Image<K> &asRead,
                               Action action, Lock lock, const QDate &today, const QString &which = {}) {
    return detail::stateOfHeld(states, holdAsRead(db, asRead, lock, which, states.stateColumns), action, today);
}

// The same for a record acted on from a list: gone, refused in a state that
// does not offer the action, or held; nothing of it is compared.
template <class State, class Action, RecordKind K>
HeldFor<State, Action> holdFor(const Db &db, const RecordStates<State, Action> &states, const ListHandle<K> &listed,
                               Action action, Lock lock, const QDate &today, const QString &which = {}) {
    return detail::stateOfHeld(states, holdListed(db, listed, lock, which, states.stateColumns), action, today);
}

}  // namespace db
