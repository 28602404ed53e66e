#pragma once

// The main() of the benchmarks that run on a local workspace made with the tests' fixtures.

#include "services/preferences.h"
#include "utils/background_work.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <benchmark/benchmark.h>

// The temporary folder that holds the documents, the database and the preferences of the
// database file at `databasePath` (<folder>/documents/valdrin/<file>).
inline QString benchFolderOf(const QString &databasePath) {
    QDir documents = QFileInfo(databasePath).dir();
    documents.cdUp();
    documents.cdUp();
    return documents.absolutePath();
}

// Makes the workspace `W` (which has a `folder`), points `current` at it, runs the benchmarks
// asked for, and removes the folder again. Benchmarks of screens pass QApplication as `App`.
template <typename W, typename App = QCoreApplication>
int runBenchmarksOnWorkspace(int argc, char **argv, W *&current) {
    keepHeapLocksShort(); // as the application does
    App app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    QString folder;
    {
        // Ends before `app`: the workspace closes the database on the worker and removes its
        // temporary folder while the application object still exists.
        W w;
        current = &w;
        folder = w.folder;
        benchmark::RunSpecifiedBenchmarks();
        current = nullptr;
    }
    // Leaving the workspace clears the current workspace in the preferences, which live in
    // that folder: saved now, they would otherwise recreate it when the process ends.
    Preferences::instance().sync();
    if (folder.startsWith(QDir::tempPath()))
        QDir(folder).removeRecursively();
    benchmark::Shutdown();
    return 0;
}
