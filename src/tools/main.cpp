// velmo-batch: Velmo Converter without windows.
#include "AllocatorTuning.h"
#include "BatchConverter.h"
#include "BatchOptions.h"
#include "ConvertOutputFile.h"
#include "FormatUtils.h"
#include "GlobalFun.h"
#include "GlobalRes.h"
#include "KTMediaAdder.h"
#include "MVMediaInfo.h"
#include "ProbeCommand.h"
#include "SettingsKeys.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QGuiApplication>

#include <cstdio>
#include <memory>

namespace {

int fail(const QString& message)
{
    std::fprintf(stderr, "velmo-batch: %s\n", message.toUtf8().constData());
    // 2 marks a usage error, kept apart from the 1 that means some files failed.
    return 2;
}

// The extensions a folder gives, in alphabetical order.
QString folderExtensions()
{
    QStringList extensions = GlobalFun::getSupportedFmts();
    extensions.sort();
    return extensions.join(QLatin1String(" "));
}

// Whether the command line names --watermark (alone or as --watermark=TEXT),
// before any parser reads it: only then are fonts needed.
bool asksForWatermark(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg(argv[i]);
        // Anything after -- is a file name, so a file named --watermark does not count as the
        // option.
        if (arg == "--")
            break;
        if (arg == "--watermark" || arg.startsWith("--watermark="))
            return true;
    }
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    AllocatorTuning::apply();
    // A text watermark is drawn with fonts, which need a GUI application
    // but never a display. Without one the plain application serves: it
    // starts and ends without reading the font configuration.
    std::unique_ptr<QCoreApplication> application;
    if (asksForWatermark(argc, argv)) {
        // A platform chosen in the environment is kept; only when none is set is offscreen used,
        // so no display is needed.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        application = std::make_unique<QGuiApplication>(argc, argv);
    } else {
        application = std::make_unique<QCoreApplication>(argc, argv);
    }
    // Both kinds of application are used through their common base from here on.
    QCoreApplication& app = *application;
    QCoreApplication::setApplicationName(QStringLiteral("velmo-batch"));
    QCoreApplication::setApplicationVersion(QStringLiteral(VELMO_VERSION));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Velmo Converter without windows: converts the given files, and the media files in the given "
                       "folders, with ffmpeg.\n\nA folder gives its files, at any depth, whose names end in one of: "
                       "%1. Other files are converted when named one by one.")
            .arg(folderExtensions()));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption probe(QStringLiteral("probe"),
                                   QStringLiteral("Print the probed facts of each FILE (and of the files of each folder) as one "
                                                  "JSON object a line."));
    const QCommandLineOption profile(QStringLiteral("profile"),
                                     QStringLiteral("Output profile title (default: the default profile of each kind)."),
                                     QStringLiteral("NAME"));
    const QCommandLineOption trim(QStringLiteral("trim"),
                                  QStringLiteral("Keep LENGTH seconds from START seconds into the file."),
                                  QStringLiteral("START,LENGTH"));
    const QCommandLineOption crop(QStringLiteral("crop"), QStringLiteral("Crop rectangle in pixels of the picture as shown (a "
                                                                 "video filmed upright is cropped upright)."),
                                  QStringLiteral("X,Y,W,H"));
    const QCommandLineOption aspect(QStringLiteral("aspect"),
                                    QStringLiteral("Aspect: 0 source, 1 output or crop size, 2 16:9, 3 4:3."),
                                    QStringLiteral("N"));
    const QCommandLineOption watermark(QStringLiteral("watermark"), QStringLiteral("Text watermark."),
                                       QStringLiteral("TEXT"));
    const QCommandLineOption jobs(QStringLiteral("jobs"), QStringLiteral("Conversions at once (default: the setting)."),
                                  QStringLiteral("N"));
    const QCommandLineOption out(QStringLiteral("out"),
                                 QStringLiteral("Output folder (default: the video and audio folders of the settings)."),
                                 QStringLiteral("DIR"));
    const QCommandLineOption dryRun(QStringLiteral("dry-run"),
                                    QStringLiteral("Print each item's ffmpeg argument list instead of converting."));
    const QCommandLineOption listProfiles(QStringLiteral("list-profiles"), QStringLiteral("Print the profile titles, marking the "
                                                                                        "defaults for video and audio."));
    parser.addOptions({probe, profile, trim, crop, aspect, watermark, jobs, out, dryRun, listProfiles});
    parser.addPositionalArgument(QStringLiteral("FILE"), QStringLiteral("Media files or folders."),
                                 QStringLiteral("FILE..."));
    // process exits the program itself on --help, --version or an unknown option.
    parser.process(app);

    // Initialised before --probe, which reads the files without the settings or the profile
    // catalogue.
    FFMpegInit();
    const QStringList files = parser.positionalArguments();
    if (parser.isSet(probe)) {
        if (files.isEmpty())
            return fail(QStringLiteral("--probe needs at least one file"));
        int skipped = 0;
        const int failures = runProbeCommand(files, &skipped);
        if (skipped > 0)
            std::fprintf(stderr, "%s\n", BatchConverter::skippedFilesNote(skipped).toUtf8().constData());
        // Probing exits with 0 when every file could be read, otherwise 1; skipped files do not
        // count as failures.
        return failures == 0 ? 0 : 1;
    }
    // VELMO_HOME runs the driver against another home folder (default output
    // folders), as the tests do.
    if (!qEnvironmentVariableIsEmpty("VELMO_HOME"))
        GlobalFun::setHomeDirectoryOverride(qEnvironmentVariable("VELMO_HOME"));
    GlobalRes::prepareGlobalRes();
    const FormatUtils& catalogue = *FormatUtils::sharedInstance();
    // --list-profiles prints devices, then video formats, then audio formats, one title a line.
    if (parser.isSet(listProfiles)) {
        // The profiles an item gets when --profile names none.
        const QString video = GlobalRes::defaultProfileName(SettingsKeys::AppDefaultVideoCodecNameKey);
        const QString audio = GlobalRes::defaultProfileName(SettingsKeys::AppDefaultAudioCodecNameKey);
        for (const auto* group : {&catalogue.aryDevices(), &catalogue.aryVideoFmts(), &catalogue.aryAudioFmts()}) {
            for (const QVariantMap& p : *group) {
                QString line = p.value(QStringLiteral("title")).toString();
                // When one title is the default for both kinds, only the video mark is shown.
                if (line == video)
                    line += QLatin1String("    [default for video]");
                else if (line == audio)
                    line += QLatin1String("    [default for audio]");
                std::printf("%s\n", line.toUtf8().constData());
            }
        }
        return 0;
    }
    // showHelp exits with code 2, so nothing below runs without a file.
    if (files.isEmpty())
        parser.showHelp(2);

    BatchOptions options;
    // A name that is not valid UTF-8 cannot be carried to ffmpeg: it is
    // reported, not silently dropped or mistaken for a missing file.
    QSet<QString> unusable;
    // Each raw argument, options included, is checked as bytes before decoding. A name that cannot
    // be carried is recorded in options.unusableInputs, which the converter later reports as
    // FAILED.
    for (int i = 1; i < argc; ++i) {
        const QByteArray raw(argv[i]);
        // The bytes are decoded as QFile does, so they match the strings the parser gave as
        // positional arguments.
        if (KTMediaAdder::carriedPaths({raw}, &options.unusableInputs).isEmpty())
            unusable.insert(QFile::decodeName(raw));
    }
    // Only positional arguments equal to a rejected name are dropped; every other file goes on as
    // input.
    for (const QString& file : files)
        if (!unusable.contains(file))
            options.inputs << file;
    options.dryRun = parser.isSet(dryRun);
    options.profile = parser.value(profile);
    // A profile name is checked against the catalogue before anything is added.
    if (!options.profile.isEmpty() && catalogue.fmtDictionaryWitName(options.profile).isEmpty())
        return fail(QStringLiteral("there is no profile \"%1\" (see --list-profiles)").arg(options.profile));
    QList<double> numbers;
    if (parser.isSet(trim)) {
        // parseNumbers already rejects negative values, so START may be 0 but LENGTH must be above
        // 0.
        if (!BatchOptions::parseNumbers(parser.value(trim), 2, &numbers) || numbers[1] <= 0)
            return fail(QStringLiteral("--trim takes START,LENGTH in seconds, LENGTH above 0"));
        options.trimStart = numbers[0];
        options.trimLength = numbers[1];
    }
    if (parser.isSet(crop)) {
        // X and Y may be 0; width and height must be above 0. --crop 10,20,640,360 gives a 640 by
        // 360 rectangle at (10, 20).
        if (!BatchOptions::parseNumbers(parser.value(crop), 4, &numbers) || numbers[2] <= 0 || numbers[3] <= 0)
            return fail(QStringLiteral("--crop takes X,Y,W,H in pixels of the picture as shown, W and H above 0"));
        options.crop = QRectF(numbers[0], numbers[1], numbers[2], numbers[3]);
    }
    if (parser.isSet(aspect)) {
        bool ok = false;
        const int n = parser.value(aspect).toInt(&ok);
        // Anything outside 0 to 3, or text that is not a whole number, is rejected.
        if (!ok || n < 0 || n > 3)
            return fail(QStringLiteral("--aspect takes 0, 1, 2 or 3"));
        options.aspect = n;
    }
    options.watermark = parser.value(watermark);
    if (parser.isSet(jobs)) {
        bool ok = false;
        options.jobs = parser.value(jobs).toInt(&ok);
        // At least 1, because the converter takes 0 to mean the settings' value.
        if (!ok || options.jobs < 1)
            return fail(QStringLiteral("--jobs takes a whole number of at least 1"));
    }
    if (parser.isSet(out)) {
        // A folder that does not exist yet is made, with its parents; a dry
        // run writes nothing, so it only says that the run will make it.
        const QString given = parser.value(out);
        const QString folder = QFileInfo(given).absoluteFilePath();
        // A dangling symlink does not count as missing: mkpath is skipped, and the isDir check
        // below rejects it.
        const bool missing = !QFileInfo::exists(folder) && !QFileInfo(folder).isSymLink();
        if (missing && options.dryRun) {
            std::fprintf(stderr, "velmo-batch: the output folder \"%s\" does not exist yet; a run makes it\n",
                         GlobalFun::printablePath(given).toUtf8().constData());
        } else {
            if (missing && !QDir().mkpath(folder))
                return fail(QStringLiteral("the output folder \"%1\" cannot be made").arg(GlobalFun::printablePath(given)));
            const QFileInfo dir(folder);
            if (!dir.isDir() || !dir.isWritable())
                return fail(QStringLiteral("the output folder \"%1\" is not a writable folder").arg(GlobalFun::printablePath(given)));
        }
        // The absolute path is kept even in a dry run, so the plans show the folder as the run
        // would use it.
        options.outDir = folder;
    }

    // Unfinished outputs of runs that were killed go before this one starts.
    ConvertOutputFile::removeLeftoversInOutputFolders(options.outDir.isEmpty() ? QStringList() : QStringList{options.outDir});
    BatchConverter converter(options);
    // Queued so that start runs inside app.exec: QCoreApplication::exit does nothing before the
    // event loop runs, and loaded or finish may call it.
    QMetaObject::invokeMethod(&converter, [&converter] { converter.start(); }, Qt::QueuedConnection);
    return app.exec();
}
