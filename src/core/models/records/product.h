#pragma once

#include "models/records/product_unit.h"
#include "utils/json_utils.h"

#include <QString>

#include <optional>

class Row;

// One product: the goods the shop buys, sells and takes back. Sales, purchases and returns
// name it by `name`; their stock moves raise `version`.
struct Product {
    qint64 id = 0;
    qint64 userId = 0;
    QString name;
    std::optional<QString> description;
    double stock = 0;
    ProductUnit unit = ProductUnit::kilogram;
    std::optional<qint64> supplierId;
    qint64 version = 1;
    std::optional<QString> createdAt;
    std::optional<QString> updatedAt;

    // Server data: "id", "userId" (else "user_id") and "name" required; "supplierId" (else
    // "supplier_id"); no stock reads 0, no unit or an unknown one "公斤", no version 1.
    // Throws JsonTypeError on a missing required value or a value of the wrong type.
    static Product fromJson(const Json &json);
    // A local row, under its column names alone.
    static Product fromRow(const Row &row);
    // The ten keys in order, nulls included, the unit as its display text.
    Json toJson() const;

    bool operator==(const Product &) const = default;
};

// The body of createProduct.
struct ProductCreate {
    QString name;
    std::optional<QString> description;
    double stock = 0;
    ProductUnit unit = ProductUnit::kilogram;
    std::optional<qint64> supplierId;

    // "name", "description" (when given), "stock", "unit", "supplierId" (when given).
    Json toJson() const;
};

// The body of updateProduct: the whole product but for the description, which none leaves as
// stored. `version` is the one read with the product; `syncSupplier` moves the product's
// purchases from the old supplier to the new one when the supplier changes.
struct ProductUpdate {
    QString name;
    std::optional<QString> description;
    double stock = 0;
    ProductUnit unit = ProductUnit::kilogram;
    std::optional<qint64> supplierId;
    qint64 version = 1;
    bool syncSupplier = false;
    // The stock the form showed: a stock equal to it is the one the books hold (a server's
    // residue, a sum past the typed bound), sent back as it is without the typed rule. Not sent.
    std::optional<double> shownStock;

    // The keys in the order of the fields; "description" and "supplierId" only when given.
    Json toJson() const;
};
