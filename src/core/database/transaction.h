#pragma once

#include <QString>

class Db;

// A scoped transaction on a `Db`: BEGIN in the constructor, COMMIT by `commit()`, ROLLBACK in
// the destructor unless committed. Use it inside one database job, so that no other job can
// run while the transaction is open:
//
//   auto job = [id, name](Db &d) {
//       Transaction t(d);
//       d.exec("UPDATE ...", {...});
//       d.insert("INSERT ...", {...});
//       t.commit();
//   };
//   co_await helper.run(job);
//
// (`DatabaseHelper::transaction` does exactly this around a job.) Transactions do not nest:
// beginning one while another is open throws DatabaseError.
class Transaction {
public:
    enum class Mode { Deferred, Immediate, Exclusive };

    // Throws DatabaseError when BEGIN fails (for example when the file is locked).
    explicit Transaction(Db &db, Mode mode = Mode::Immediate);
    // Rolls back when not committed; never throws.
    ~Transaction();

    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

    // Throws DatabaseError when COMMIT fails; the transaction is then rolled back by the
    // destructor.
    void commit();

private:
    Db &_db;
    bool _committed = false;
};

// A scoped savepoint inside an open transaction: SAVEPOINT in the constructor, RELEASE by
// `release()`, and in the destructor, unless released, ROLLBACK TO and RELEASE, which undo the
// statements since the savepoint alone and leave the transaction open for the rest:
//
//   Savepoint s(d, "audit_log");
//   try {
//       d.insert("INSERT ...", {...});
//       s.release();
//   } catch (const DatabaseError &) { ... } // the insert is undone, the caller's work stands
//
// `name` is a fixed identifier from code. Outside a transaction it throws DatabaseError: a
// savepoint there would open (and its release commit) a transaction of its own.
class Savepoint {
public:
    Savepoint(Db &db, const char *name);
    // Rolls back to the savepoint when not released; never throws.
    ~Savepoint();

    Savepoint(const Savepoint &) = delete;
    Savepoint &operator=(const Savepoint &) = delete;

    void release();

private:
    Db &_db;
    QString _name;
    bool _released = false;
};
