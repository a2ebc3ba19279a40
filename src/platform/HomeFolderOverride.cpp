/*
 * One string behind a read-write lock, so concurrent get calls share the lock while set excludes
 * them.
 */
#include "HomeFolderOverride.h"

#include <QReadWriteLock>

namespace {

QReadWriteLock g_lock;
QString g_folder;

} // namespace

void HomeFolderOverride::set(const QString& folder)
{
    QWriteLocker lock(&g_lock);
    g_folder = folder;
}

QString HomeFolderOverride::get()
{
    QReadLocker lock(&g_lock);
    return g_folder;
}
