#pragma once

// A record holding a value that only a store keeps as it stands (a party id of 0 or of no
// party, a date of another form), for the screen cases that follow the suite's server.

#include "dual_mode_workspace.h"

#include <initializer_list>

// Stored straight into the store locally and on the fake (an id of the fake's counter), where
// it reads as another client left it; against another server made through the API without the
// keys `storeOnly`, the check it served printed as left out. Returns its id.
inline qint64 storeAsLeft(DualModeWorkspace &ws, const QString &collection, Json fields,
                          std::initializer_list<const char *> storeOnly, const char *check) {
    if (ws.hasFakeServer())
        fields["id"] = ws.server().state().nextRecordId++;
    if (!onFakeServer(ws, check) && ws.isServer())
        for (const char *key : storeOnly)
            fields.erase(key);
    return ws.insertRecord(collection, fields);
}
