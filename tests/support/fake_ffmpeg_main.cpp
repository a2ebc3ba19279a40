// A stand-in for ffmpeg in the window tests: it reports progress the way
// ffmpeg does, every 50 ms, then copies its input to its output. An input
// whose name holds "fail" fails after a few reports; one whose name holds
// "slow" takes ten times as long (FAKE_FFMPEG_SLOW_FACTOR times, when set).
// SIGTERM, SIGSTOP and
// SIGCONT keep their default meanings, so it can be paused and ended like the
// real program.
//
// FAKE_FFMPEG_STEPS sets the number of reports before the end (default 40,
// two seconds); FAKE_FFMPEG_SECONDS the media time reached at the end
// (default 2). FAKE_FFMPEG_LOG names a file that gets one line per start
// ("start <pid> <output>"), so tests can count live children.
// FAKE_FFMPEG_TRANSCRIPT names a recorded transcript of ffmpeg's messages: it
// is said in place of the reports, with "@OUTPUT@" read as the output's path,
// and the output gets a few bytes that are no media, with status 0 (a run
// that ended well by its status and still wrote nothing usable).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include <unistd.h>

namespace {

int envInt(const char* name, int fallback)
{
    const char* value = std::getenv(name);
    return value && *value ? std::atoi(value) : fallback;
}

double envDouble(const char* name, double fallback)
{
    const char* value = std::getenv(name);
    return value && *value ? std::strtod(value, nullptr) : fallback;
}

} // namespace

int main(int argc, char** argv)
{
    std::string input;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "-i") == 0)
            input = argv[i + 1];
    const std::string output = argc > 1 ? argv[argc - 1] : std::string();
    if (input.empty() || output.empty()) {
        std::fprintf(stderr, "fake ffmpeg: no input or output\n");
        return 1;
    }
    if (const char* log = std::getenv("FAKE_FFMPEG_LOG")) {
        std::ofstream(log, std::ios::app) << "start " << ::getpid() << ' ' << output << '\n';
    }

    if (const char* transcript = std::getenv("FAKE_FFMPEG_TRANSCRIPT")) {
        std::ifstream in(transcript, std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        static const std::string mark = "@OUTPUT@";
        for (std::size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + output.size()))
            text.replace(at, mark.size(), output);
        std::fwrite(text.data(), 1, text.size(), stderr);
        std::ofstream(output, std::ios::binary | std::ios::trunc) << "no media";
        return 0;
    }
    const std::string name = input.substr(input.find_last_of('/') + 1);
    const bool fails = name.find("fail") != std::string::npos;
    const bool slow = name.find("slow") != std::string::npos;
    const int steps =
        fails ? 3 : std::max(1, envInt("FAKE_FFMPEG_STEPS", 40)) * (slow ? std::max(1, envInt("FAKE_FFMPEG_SLOW_FACTOR", 10)) : 1);
    const double seconds = envDouble("FAKE_FFMPEG_SECONDS", 2.0);
    std::fprintf(stderr, "Input #0, from '%s':\n", input.c_str());
    for (int step = 1; step <= steps; ++step) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        const double t = seconds * step / steps;
        std::fprintf(stderr, "frame=%5d fps= 25 q=2.0 size=       0kB time=00:00:%05.2f bitrate=N/A speed=1x    \r",
                     int(t * 25), t);
        std::fflush(stderr);
    }
    if (fails) {
        std::fprintf(stderr, "\n%s: Invalid data found when processing input\n", input.c_str());
        return 1;
    }
    std::ifstream in(input, std::ios::binary);
    std::ofstream out(output, std::ios::binary | std::ios::trunc);
    out << in.rdbuf();
    if (!in || !out) {
        std::fprintf(stderr, "\n%s: could not copy\n", output.c_str());
        return 1;
    }
    std::fprintf(stderr, "\n");
    return 0;
}
