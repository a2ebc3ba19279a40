/*
 * Checks the desktop entry and MIME package shipped in the source tree's resources/app folder.
 * desktopEntry() reads the [Desktop Entry] group into a key map, and ownMimeGlobs() pairs each
 * glob in the package XML with its type. The tests then compare fixed keys and require each
 * extension from GlobalFun::getSupportedFmts to have a listed type, found through the system MIME
 * database or the package. They also require every listed type to be known, and run
 * desktop-file-validate when it is installed.
 */
#include "GlobalFun.h"
#include "TestSupport.h"

#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QXmlStreamReader>
#include <gtest/gtest.h>

#include <map>

namespace {

// Built from the compile-time source path, so the tests read the files in the tree rather than an
// installed copy.
const QString kResources = QStringLiteral(VELMO_SOURCE_DIR "/resources/app/");
const QString kDesktopFile = kResources + QStringLiteral("org.velmo.VelmoConverter.desktop");

// The keys of the [Desktop Entry] group.
std::map<QString, QString> desktopEntry()
{
    std::map<QString, QString> keys;
    QFile file(kDesktopFile);
    // An unreadable file yields an empty map, which the first test reports as "cannot read".
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return keys;
    bool inGroup = false;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        // Each header switches the flag, so keys of other groups are skipped; section('=', 1)
        // keeps everything after the first '=', and a repeated key keeps its last value.
        if (line.startsWith('['))
            inGroup = line == QLatin1String("[Desktop Entry]");
        else if (inGroup && line.contains('=') && !line.startsWith('#'))
            keys[line.section('=', 0, 0).trimmed()] = line.section('=', 1).trimmed();
    }
    return keys;
}

// The MIME types our own package declares, by the globs that name them.
std::multimap<QString, QString> ownMimeGlobs()
{
    // A multimap, because one glob may be claimed by several types.
    std::multimap<QString, QString> globs;
    QFile file(kResources + QStringLiteral("org.velmo.VelmoConverter.xml"));
    if (!file.open(QIODevice::ReadOnly))
        return globs;
    QXmlStreamReader xml(&file);
    QString type;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        // type holds the most recent mime-type element, so each glob is paired with the type that
        // encloses it.
        if (xml.name() == QLatin1String("mime-type"))
            type = xml.attributes().value("type").toString();
        else if (xml.name() == QLatin1String("glob"))
            globs.emplace(xml.attributes().value("pattern").toString(), type);
    }
    // A parse error fails the test without a fatal stop, and the globs read up to that point are
    // still returned.
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    return globs;
}

TEST(DesktopEntryTest, LaunchesTheApplicationWithFiles)
{
    auto keys = desktopEntry();
    ASSERT_FALSE(keys.empty()) << "cannot read " << kDesktopFile.toStdString();
    EXPECT_EQ(keys["Name"], "Velmo Converter");
    EXPECT_EQ(keys["Exec"], "velmo %F");
    EXPECT_EQ(keys["Type"], "Application");
    EXPECT_EQ(keys["Terminal"], "false");
    EXPECT_EQ(keys["Categories"], "AudioVideo;Video;AudioVideoEditing;");
    // The icon it names is one we ship.
    EXPECT_TRUE(QFileInfo::exists(kResources + "icons/" + keys["Icon"] + ".svg")) << keys["Icon"].toStdString();
}

TEST(DesktopEntryTest, EveryAcceptedExtensionHasItsTypeListed)
{
    auto keys = desktopEntry();
    // SkipEmptyParts drops the empty piece after the trailing ';'.
    const QStringList listed = keys["MimeType"].split(';', Qt::SkipEmptyParts);
    const auto own = ownMimeGlobs();
    QMimeDatabase db;

    QStringList missing;
    for (const QString& ext : GlobalFun::getSupportedFmts()) {
        // What the system's database calls a file of this extension, with
        // every alias of those types, and what our own package adds.
        QStringList names;
        // For "mkv" this looks up "x.mkv", collecting each matching type's name and aliases, so
        // listing any alias is enough.
        for (const QMimeType& type : db.mimeTypesForFileName("x." + ext))
            names << type.name() << type.aliases();
        auto [from, to] = own.equal_range("*." + ext);
        for (auto it = from; it != to; ++it)
            names << it->second;
        bool found = false;
        for (const QString& name : names)
            found = found || listed.contains(name);
        if (!found)
            missing << QString("%1 (%2)").arg(ext, names.join(", "));
    }
    EXPECT_TRUE(missing.isEmpty()) << "not listed: " << missing.join("; ").toStdString();

    // Every listed type is a real one: no typo goes unnoticed.
    QStringList unknown;
    for (const QString& name : listed) {
        // A type declared by the package counts as known even when the system database lacks it.
        bool ours = false;
        for (const auto& [glob, type] : own)
            ours = ours || type == name;
        if (!ours && !db.mimeTypeForName(name).isValid())
            unknown << name;
    }
    EXPECT_TRUE(unknown.isEmpty()) << "unknown types: " << unknown.join(", ").toStdString();
}

TEST(DesktopEntryTest, PassesTheFreedesktopValidator)
{
    const QString validator = QStandardPaths::findExecutable("desktop-file-validate");
    if (validator.isEmpty())
        GTEST_SKIP() << "desktop-file-validate is not installed (Debian package desktop-file-utils)";
    const auto result = testsupport::run(validator, {kDesktopFile});
    EXPECT_EQ(result.exitCode, 0) << result.output.toStdString();
    // The validator can print warnings and still exit 0, so the output text is checked as well.
    EXPECT_FALSE(result.output.contains("error") || result.output.contains("warning")) << result.output.toStdString();
}

} // namespace
