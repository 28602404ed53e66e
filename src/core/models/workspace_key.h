#pragma once

#include "models/workspace.h"
#include "utils/json_utils.h"

#include <QString>
#include <QStringList>

#include <optional>

// The one name of a workspace for everything kept or looked up per workspace: backup files and
// their headers, backup settings and times, chat history, markers, comparison keys.
//
// A bare id never names a workspace there: local books and server workspaces have ids of their
// own that may be equal, and two servers hand out the same ids. A local workspace is named by
// the key of its books in the local file (unique in the file, never handed out twice); a
// server workspace by its id and the server it lives on (the origin of the address it was
// reached at), since what is kept for it outlives the sign-in to that server.
//
// There is no way to make one from an integer alone: the stores that take a WorkspaceKey
// refuse a bare id at compile time.
class WorkspaceKey {
public:
    static WorkspaceKey local(qint64 booksKey);
    // `serverAddress` is any address of the server; only its origin is kept.
    static WorkspaceKey server(qint64 id, const QString &serverAddress);
    // A listed workspace: a local one by the key of its books, a server one on `serverAddress`.
    static WorkspaceKey of(const Workspace &workspace, const QString &serverAddress);
    static WorkspaceKey of(WorkspaceTarget target, const QString &serverAddress);

    bool isLocal() const { return _local; }
    // The key of a local workspace's books, or the server's id of a server workspace.
    qint64 id() const { return _id; }
    // The origin of a server workspace's server ("http://host:port"); empty for a local one.
    const QString &server() const { return _server; }
    // "local" or "server".
    QString storageType() const;
    WorkspaceTarget target() const { return {_id, _local}; }

    // The part of a preference key or file name that names the workspace: "local_3",
    // "local_-2", "server_1a2b3c4d_12" (the eight hexadecimal digits stand for the server).
    QString storedForm() const;
    // "<name>_workspace_<stored form>".
    QString preferenceKey(const QString &name) const;

    // Writes the members that name it into a data file's header: "storageType" and, for a
    // server workspace, "server". "workspaceId" is the caller's.
    void writeTo(Json &header) const;
    // Whether a header names this workspace: its "workspaceId", "storageType" and "server"
    // all agree. None when the header has no "storageType" (a file of an earlier version,
    // which named its workspace by id alone).
    std::optional<bool> matchesHeader(const Json &header) const;
    // The workspace a header with "storageType" names; none for a header without one or with
    // an unusable member.
    static std::optional<WorkspaceKey> fromHeader(const Json &header);

    // "http://host:port" of an address: scheme and host in lower case, the port always
    // written; empty for an address without scheme or host. The loopback names of this
    // computer ("localhost", "127.0.0.1", "::1") are one machine and are all written
    // "127.0.0.1", so that one server reached under two of them keeps one set of stores.
    static QString originOf(const QString &address);
    // Whether two addresses or origins name the same server (the same origin by `originOf`).
    static bool sameServer(const QString &a, const QString &b);
    // Every way an origin of `originOf` may have been written before the loopback names were
    // taken as one: itself, and for this computer its "localhost" and "[::1]" spellings.
    static QStringList spellingsOf(const QString &origin);

    // The stored forms this server workspace had before the loopback names were taken as one:
    // those of the other loopback spellings of its origin. Empty for a local workspace or a
    // server that is not this computer.
    QStringList earlierStoredForms() const;

    // For the user: "名称（本地）" / "名称（云端）".
    static QString describe(const QString &name, const WorkspaceKey &key);

    bool operator==(const WorkspaceKey &) const = default;

private:
    WorkspaceKey(qint64 id, bool local, QString server) : _id(id), _local(local), _server(std::move(server)) {}

    qint64 _id = 0;
    bool _local = true;
    QString _server;
};
