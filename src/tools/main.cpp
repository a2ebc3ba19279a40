// velmo-batch: Velmo Converter without windows.
#include "MVMediaInfo.h"
#include "ProbeCommand.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("velmo-batch"));
    QCoreApplication::setApplicationVersion(QStringLiteral(VELMO_VERSION));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Velmo Converter without windows."));
    parser.addHelpOption();
    parser.addVersionOption();
    QCommandLineOption probe(QStringLiteral("probe"),
                             QStringLiteral("Print the probed facts of each FILE as one JSON object a line."));
    parser.addOption(probe);
    parser.addPositionalArgument(QStringLiteral("FILE"), QStringLiteral("Media files."), QStringLiteral("FILE..."));
    parser.process(app);

    FFMpegInit();
    const QStringList files = parser.positionalArguments();
    if (parser.isSet(probe)) {
        if (files.isEmpty()) {
            std::fprintf(stderr, "velmo-batch: --probe needs at least one file\n");
            return 2;
        }
        return runProbeCommand(files) == 0 ? 0 : 1;
    }
    parser.showHelp(2);
}
