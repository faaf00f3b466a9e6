#pragma once
#include "platform/db/Db.h"

#include <QDate>

namespace test {

// Inserts the organisation rows a test needs: one department category "DC"
// and one post category "PC" are made at once.
class OrgBuilder {
public:
    explicit OrgBuilder(const db::Db &db);

    void department(const QString &code, const QString &name, const QString &parent = QString(),
                    const QDate &ended = QDate());
    // A post with a holder gives him an assignment to it in force (not his
    // main one); assign() replaces it.
    void post(const QString &code, const QString &name, const QString &dept, const QString &holder = QString());
    void employee(const QString &no, const QString &name, const QString &password, const QDate &left = QDate());
    // The employee's one assignment to the post, replacing any he had.
    void assign(const QString &employee, const QString &post, bool main, const QDate &ended = QDate());
    void grant(const QString &group, const QString &post, bool granted = true);
    void privilege(const QString &group, const QString &formName, bool enabled);

private:
    db::Db db_;
};

}  // namespace test
