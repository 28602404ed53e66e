#pragma once

// The record an edit form opened right now would hold: the stored one, read through its own
// repository, or a bare one of that id when there is none (for the cases of a record that is
// gone). Repository cases that are not about another member's writes edit from it.

#include "models/records/income.h"
#include "models/records/party.h"
#include "models/records/product.h"
#include "models/records/remittance.h"

#include <QCoroTask>

QCoro::Task<Income> currentIncome(qint64 id);
QCoro::Task<Remittance> currentRemittance(qint64 id);
// `collection`: "customers", "suppliers" or "employees".
QCoro::Task<Party> currentParty(QString collection, qint64 id);
QCoro::Task<Product> currentProduct(qint64 id);
