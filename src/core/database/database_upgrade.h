#pragma once

class Db;

// `_onUpgrade`: brings a file of an older schema version up to the current one, step by step,
// each step only under its condition on the old version, printing its console lines. It runs
// inside the caller's exclusive transaction: a failing step throws DatabaseError and the
// caller's rollback leaves the file as it was.
class DatabaseUpgrade {
public:
    static void onUpgrade(Db &db, int oldVersion, int newVersion);

private:
    static void _addPre13Tables(Db &db);                       // step 1, old < 5
    static void _addProductSupplier(Db &db);                   // step 2, old < 11
    static void _addBackupSettings(Db &db, int oldVersion);    // step 3, every upgrade
    static void _addWorkspaceColumns(Db &db);                  // step 4, old < 13
    static void _addWorkspacesTable(Db &db);                   // step 5, old < 14
    static void _addOperationLogs(Db &db);                     // step 6, old < 15
    static void _rebuildProducts(Db &db);                      // step 7, old < 16
    static void _rebuildOperationLogs(Db &db);                 // step 8, old < 17
    static void _addWorkspaceServerIds(Db &db);                // step 9, old < 18
    static void _addWorkspaceOriginsAndKeyMark(Db &db);        // step 10, old < 19
    static void _rebuildToNewShape(Db &db);                    // step 11, old < 20
};
