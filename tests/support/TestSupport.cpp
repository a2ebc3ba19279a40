#include "TestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QJsonDocument>
#include <QLocale>
#include <QProcess>

#include <clocale>
#include <gtest/gtest.h>

namespace testsupport {

QString mediaPath(const QString& relative)
{
    return QDir(QStringLiteral(VELMO_MEDIA_DIR)).absoluteFilePath(relative);
}

QStringList allMediaFiles()
{
    QDir root(QStringLiteral(VELMO_MEDIA_DIR));
    QStringList files;
    QDirIterator it(root.path(), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (!path.endsWith(QLatin1String(".tsv")))
            files << root.relativeFilePath(path);
    }
    files.sort();
    return files;
}

ProcessResult run(const QString& program, const QStringList& args, int timeoutMs)
{
    ProcessResult result;
    QProcess proc;
    proc.setProcessChannelMode(QProcess::MergedChannels);
    proc.setStandardInputFile(QProcess::nullDevice());
    proc.start(program, args);
    if (!proc.waitForStarted(10000))
        return result;
    if (!proc.waitForFinished(timeoutMs)) {
        proc.kill();
        proc.waitForFinished();
        result.output = proc.readAll();
        return result;
    }
    result.output = proc.readAll();
    result.crashed = proc.exitStatus() != QProcess::NormalExit;
    result.exitCode = result.crashed ? -1 : proc.exitCode();
    return result;
}

void makeMedia(const QString& output, const QStringList& args)
{
    QStringList all{QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                    QStringLiteral("-y")};
    all << args << output;
    const ProcessResult r = run(QStringLiteral(VELMO_FFMPEG), all);
    ASSERT_EQ(r.exitCode, 0) << "ffmpeg " << all.join(' ').toStdString() << "\n" << r.output.toStdString();
}

QJsonObject ffprobe(const QString& path)
{
    const ProcessResult r = run(QStringLiteral(VELMO_FFPROBE),
                                {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-print_format"),
                                 QStringLiteral("json"), QStringLiteral("-show_format"),
                                 QStringLiteral("-show_streams"), path});
    return QJsonDocument::fromJson(r.output).object();
}

LocaleGuard::LocaleGuard(const char* name)
{
    m_oldC = std::setlocale(LC_ALL, nullptr);
    m_ok = std::setlocale(LC_ALL, name) != nullptr;
    QLocale::setDefault(QLocale(QString::fromLatin1(name).section(QLatin1Char('.'), 0, 0)));
}

LocaleGuard::~LocaleGuard()
{
    std::setlocale(LC_ALL, m_oldC.constData());
    QLocale::setDefault(QLocale::c());
}

} // namespace testsupport
