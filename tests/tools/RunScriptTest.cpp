/*
 * Checks that scripts/run.sh builds only program targets. It reads the one-line targets=(...)
 * array from the script and checks that the array is passed to the setup.sh call. It then collects
 * target names by regex from the CMake files under the source root, src, tests and bench. Each
 * listed target must be defined by the program's CMake files and not by those of the tests or
 * benches.
 */
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>

namespace {

const QString kSource = QStringLiteral(VELMO_SOURCE_DIR);

// A failed open records a non-fatal failure and yields empty text, so the caller simply finds no
// matches.
QString readText(const QString& path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return QString::fromUtf8(file.readAll());
}

// The targets the CMake files below a folder (or one file) define.
QSet<QString> targetsDefinedIn(const QStringList& files)
{
    // Captures the first argument of each target-defining command, including the velmo_test_dir
    // and velmo_bench helpers. The static object is compiled once across calls.
    static const QRegularExpression definition(
        QStringLiteral(R"(\b(?:add_executable|add_library|add_custom_target|velmo_test_dir|velmo_bench)\s*\(\s*([A-Za-z0-9_.+-]+))"));
    QSet<QString> names;
    for (const QString& file : files) {
        auto matches = definition.globalMatch(readText(file));
        while (matches.hasNext())
            names.insert(matches.next().captured(1));
    }
    return names;
}

// The folder is appended directly to the source root, so it must start with '/'. Matching
// CMakeLists.txt and *.cmake files are gathered at any depth.
QStringList cmakeFilesBelow(const QString& folder)
{
    QStringList files;
    QDirIterator it(kSource + folder, {QStringLiteral("CMakeLists.txt"), QStringLiteral("*.cmake")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    return files;
}

} // namespace

// Starting the application builds what it runs, never the tests or the
// benchmarks (which took most of a first start).
TEST(RunScript, BuildsNoTestOrBenchTarget)
{
    const QString script = readText(kSource + "/scripts/run.sh");
    // The array must sit alone on one line, and its names are split on spaces.
    const QRegularExpressionMatch list =
        QRegularExpression(QStringLiteral(R"(^targets=\(([^)]*)\)$)"), QRegularExpression::MultilineOption).match(script);
    ASSERT_TRUE(list.hasMatch()) << script.toStdString();
    const QStringList targets = list.captured(1).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // The list is what the build is handed.
    const QRegularExpressionMatch setup =
        QRegularExpression(QStringLiteral(R"(^[^#\n]*scripts/setup\.sh"([^\n]*)$)"), QRegularExpression::MultilineOption)
            .match(script);
    ASSERT_TRUE(setup.hasMatch()) << script.toStdString();
    EXPECT_TRUE(setup.captured(1).contains(QLatin1String("${targets[@]"))) << setup.captured(0).toStdString();
    EXPECT_TRUE(targets.contains("velmo"));
    EXPECT_TRUE(targets.contains("velmo-batch"));

    const QSet<QString> runtime = targetsDefinedIn(QStringList{kSource + "/CMakeLists.txt"} + cmakeFilesBelow("/src"));
    const QSet<QString> testsAndBenches = targetsDefinedIn(cmakeFilesBelow("/tests") + cmakeFilesBelow("/bench"));
    // Guards against the regex finding nothing, which would let the loop below pass vacuously.
    ASSERT_TRUE(testsAndBenches.contains("test_tools") && testsAndBenches.contains("bench_probe")
                && testsAndBenches.contains("fake-ffmpeg"));
    for (const QString& target : targets) {
        EXPECT_TRUE(runtime.contains(target)) << target.toStdString() << " is no target of the program";
        EXPECT_FALSE(testsAndBenches.contains(target)) << target.toStdString() << " is a test or bench target";
    }
}
