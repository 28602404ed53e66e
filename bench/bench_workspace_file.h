/*
 * Builds the records in memory as one JSON object that maps each table name to an array of rows.
 * kRows drives it: its order is the order in which the tables are filled, and its counts bound the
 * ids that rows use to refer to each other. The values depend only on the row number, so every
 * call gives the same data.
 */
#pragma once

// A workspace data file's "data" of 100,000 records over the nine tables, shared by the
// benchmarks of the overwriting import and of the automatic backup.

#include "utils/json_utils.h"

#include <QString>

#include <utility>

// Rows per table of the file, 100,000 in all.
inline constexpr std::pair<const char *, int> kRows[] = {{"suppliers", 2000}, {"customers", 2000}, {"employees", 1000},
                                              {"products", 10000}, {"purchases", 20000}, {"sales", 40000},
                                              {"returns", 5000},   {"income", 10000},    {"remittance", 10000}};

// The moduli below repeat counts from kRows and must change with them: 2000 for suppliers and
// customers, 1000 for employees, 10000 for products. Otherwise rows would refer to ids or names
// that do not exist.
inline Json makeFile() {
    Json data = Json::object();
    for (const auto &[table, count] : kRows) {
        // Makes the comparisons below compare text; `==` between two C strings would compare their
        // addresses.
        const QString t = QString::fromLatin1(table);
        Json rows = Json::array();
        for (int i = 1; i <= count; ++i) {
            Json row = Json::object();
            row["id"] = i;
            row["userId"] = 1;
            if (t == "suppliers" || t == "customers" || t == "employees") {
                row["name"] = JsonUtils::toStd(QStringLiteral("名称%1").arg(i));
                row["note"] = i % 2 ? Json("备注") : Json();
            } else if (t == "products") {
                row["name"] = JsonUtils::toStd(QStringLiteral("产品%1").arg(i));
                row["description"] = nullptr;
                row["stock"] = double(i % 100);
                row["unit"] = "袋";
                // Stays within 1 to 2000: product 1 gets supplier 2, product 2000 gets supplier 1,
                // and each supplier ends up with five products.
                row["supplierId"] = i % 2000 + 1;
                row["version"] = 3;
            } else if (t == "income" || t == "remittance") {
                row[t == "income" ? "incomeDate" : "remittanceDate"] = "2024-05-01";
                row[t == "income" ? "customerId" : "supplierId"] = i % 2000 + 1;
                row["amount"] = 100.5;
                if (t == "income")
                    row["discount"] = 0.0;
                row["employeeId"] = i % 1000 + 1;
                row["paymentMethod"] = "微信转账";
                row["note"] = nullptr;
            } else {
                // Names a product by its text, not its id. Sale 1 and sale 10001 both give "产品2",
                // so the 40,000 sales use each product four times.
                row["productName"] = JsonUtils::toStd(QStringLiteral("产品%1").arg(i % 10000 + 1));
                row["quantity"] = 2.0;
                const char *date = t == "purchases" ? "purchaseDate" : t == "sales" ? "saleDate" : "returnDate";
                row[date] = "2024-05-01";
                row[t == "purchases" ? "supplierId" : "customerId"] = i % 2000 + 1;
                const char *price = t == "purchases" ? "totalPurchasePrice" : t == "sales" ? "totalSalePrice" : "totalReturnPrice";
                row[price] = 25.0;
                row["note"] = "备注";
            }
            row["created_at"] = "2024-05-01T08:00:00.000";
            rows.push_back(row);
        }
        data[table] = rows;
    }
    return data;
}

