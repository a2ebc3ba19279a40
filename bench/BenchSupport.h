#pragma once

#include <QDir>
#include <QDirIterator>
#include <QStringList>

// Every media file below a folder (the collection's manifest left out), sorted.
inline QStringList benchMediaFiles(const QString& root)
{
    QStringList files;
    QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (!path.endsWith(QLatin1String(".tsv")))
            files << path;
    }
    files.sort();
    return files;
}
