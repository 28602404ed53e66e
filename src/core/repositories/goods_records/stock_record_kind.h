#pragma once

// What sets sales, purchases and returns apart in storage: table, texts, party and the stock
// rule, and which server errors each form maps.
//
// Like every table of kinds (`PartyKind`, `MoneyRecordKind`), each kind is one static value
// written with designated initializers, and its callbacks are plain function pointers to free
// functions of the table's file: a kind holds no state and captures nothing.

#include "models/audit_log.h"
#include "models/records/stock_record.h"

#include <QString>

#include <optional>

struct StockRecordKind {
    // The stock shortfall of one move: the end of the message "库存不足，当前库存：<stock>…"
    // when the stock does not cover the move, else none.
    using StockTest = std::optional<QString> (*)(double stock, double amount);

    // Which server errors a form turns into the stock errors.
    struct ServerMapping {
        bool insufficientStock; // 400 whose message contains "库存不足"
        bool versionConflict;   // 409
    };

    QString table; // also the server collection
    QString noun;  // "销售记录"
    QString logNoun; // "销售", for "记录销售创建日志失败: "
    EntityType entityType;
    const StockRecordKeys *keys;
    QString partyTable; // "customers"
    QString partyNoun;  // "客户"
    bool partyZeroIsNone; // purchases: supplier 0 is no supplier, never looked up, stored null
    QString sortKey; // of the list order "<sortKey> DESC, id DESC"
    // The stock moves by `stockSign` × quantity while the record exists.
    double stockSign;

    StockTest createTest;      // amount: the quantity
    StockTest updateTest;      // amount: new quantity − stored quantity, same product
    StockTest moveStoredTest;  // amount: the stored quantity, taken off the stored product
    StockTest moveNewTest;     // amount: the new quantity, put on the new product
    StockTest deleteTest;      // amount: the stored quantity

    ServerMapping createMapping;
    ServerMapping updateMapping;
    ServerMapping deleteMapping;

    static const StockRecordKind &sales();
    static const StockRecordKind &purchases();
    static const StockRecordKind &returns();

    // "获取" + noun + "列表失败", "创建" + noun + "失败", ...
    QString listFailureText() const;
    // "获取" + noun + "失败": the read of one record.
    QString readFailureText() const;
    QString createFailureText() const;
    QString updateFailureText() const;
    QString deleteFailureText() const;
};
