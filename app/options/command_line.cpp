// SPDX-License-Identifier: GPL-3.0-or-later
// The program's command line, parsed with CLI11: options, their checks and the usage errors.

#include "app/options/command_line.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/live/tick_pacer.h"
#include "app/render/frame_clock.h"
#include "app/render/segment_plan.h"
#include "common/tick.h"

#ifndef TAVORINE_VERSION
// The fallback when the build defines no TAVORINE_VERSION; --version prints it after "tavorine ".
#define TAVORINE_VERSION "unknown"
#endif

namespace {

// The upper bound for both --size and --windowed sides; readSide stops counting one past it.
constexpr int kMaxFrameSide = 8192;  // larger than any screen, within every GL's texture limit
// 24 * 3600 = 86400 seconds, the ceiling for --seconds that its help text and error both quote.
constexpr double kMaxRenderSeconds = 24 * 3600.0;  // a day of video: 5.4 million frames

// "60", "1000", "62.5": a limit or a default as the help and the messages write it.
std::string numberText(double value) {
    // "%g" keeps up to six significant digits and drops trailing zeros, so 24.0 prints "24" and
    // 62.5 prints "62.5"; 32 characters hold any double in this form.
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

// For example 1280 and 720 give "1280x720", the form the help shows for the default sizes.
std::string widthByHeight(int width, int height) {
    return std::to_string(width) + "x" + std::to_string(height);
}

// "86400 (24 hours)"
std::string renderLengthLimitText() {
    return numberText(kMaxRenderSeconds) + " (" + numberText(kMaxRenderSeconds / 3600.0) +
           " hours)";
}

// Decimal digits at `at`, stopping past kMaxFrameSide so that no count of digits overflows;
// false when there are none.
bool readSide(const char*& at, int& side) {
    // At least one digit is required, so "" or "x720" fails; a sign is not a digit, so "-5x5" is
    // refused here too.
    if (*at < '0' || *at > '9') return false;
    side = 0;
    for (; *at >= '0' && *at <= '9'; ++at)
        side = std::min(side * 10 + (*at - '0'), kMaxFrameSide + 1);
    // `at` is left on the first non-digit, which the caller checks next.
    return true;
}

// "WxH" with two positive sides up to kMaxFrameSide; empty string when it holds, else why not.
std::string parseSize(const std::string& text, int& width, int& height) {
    // width and height are written only after both checks pass, so a rejected text leaves the
    // caller's values as they were.
    int w = 0, h = 0;
    const char* at = text.c_str();
    // Short-circuit order matters: the 'x' is consumed only after a first side was read, and the
    // final '\0' test refuses trailing text such as "1280x720p".
    if (!readSide(at, w) || *at++ != 'x' || !readSide(at, h) || *at != '\0')
        return "expected WIDTHxHEIGHT, e.g. 1280x720, got '" + text + "'";
    // Syntax alone lets "0x720" through; zero sides and sides clamped to 8193 are refused here.
    if (w <= 0 || h <= 0 || w > kMaxFrameSide || h > kMaxFrameSide)
        return "each side must be between 1 and " + std::to_string(kMaxFrameSide) + ", got '" +
               text + "'";
    width = w;
    height = h;
    return "";
}

// ---- Render timing ----------------------------------------------------------------
constexpr double kMaxStartSeconds = 86400.0;  // a day of demo time; ticks before it are run

constexpr int kWholeFrameRates[] = {24, 25, 30, 50, 60};  // --fps besides "tick"

// "24, 25, 30, 50, 60"
std::string wholeFrameRatesText() {
    std::string text;
    // The separator goes before every rate except the first.
    for (int rate : kWholeFrameRates) text += (text.empty() ? "" : ", ") + std::to_string(rate);
    return text;
}

// One of kWholeFrameRates or "tick" (one frame per tick); empty when it holds.
std::string parseFrameRate(const std::string& text, int& numerator, int& denominator) {
    // "tick" takes TICK_FRAME_CLOCK's fraction; each whole rate becomes rate over 1.
    if (text == "tick") {
        numerator = TICK_FRAME_CLOCK.numerator;
        denominator = TICK_FRAME_CLOCK.denominator;
        return "";
    }
    for (int rate : kWholeFrameRates) {
        // An exact text match, so "60.0", "060" or " 60" are refused even though they name a
        // listed rate.
        if (text == std::to_string(rate)) {
            numerator = rate;
            denominator = 1;
            return "";
        }
    }
    return "--fps must be " + wholeFrameRatesText() + " or tick, got '" + text + "'";
}

// A finite number of seconds from 0 up to kMaxStartSeconds; empty when it holds.
std::string parseStart(const std::string& text, double& seconds) {
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    // The empty test is needed because strtod on "" leaves `end` on the terminator and returns 0,
    // which would pass; isfinite refuses the "inf" and "nan" that strtod accepts, and a NaN would
    // otherwise slip past both range comparisons.
    if (text.empty() || *end != '\0' || !std::isfinite(value) || value < 0.0 ||
        value > kMaxStartSeconds)
        return "--start must be a number of seconds from 0 to " + numberText(kMaxStartSeconds) +
               ", got '" + text + "'";
    seconds = value;
    return "";
}

// "K/N" with 1 <= K <= N <= kMaxSegments; an empty string when it is, else the reason.
std::string parseSegment(const std::string& text, int& index, int& count) {
    int used = 0;
    // %n stores the characters consumed without counting as a conversion, so a full match returns
    // 2 and comparing `used` with the length refuses trailing text: "3/4" gives 3, 4 and used 3,
    // while "3/4x" fails.
    if (std::sscanf(text.c_str(), "%d/%d%n", &index, &count, &used) != 2 ||
        used != static_cast<int>(text.size()) || count < 1 || count > kMaxSegments || index < 1 ||
        index > count)
        return "--segment must be K/N with 1 <= K <= N <= " + std::to_string(kMaxSegments) +
               ", got '" + text + "'";
    return "";
}

// Builds the parser; the values land in `out` and in the raw strings checked afterwards.
struct Parser {
    // The app name "tavorine" is what the usage line shows; the description is the help's opening
    // text.
    CLI::App app{
        "Tavorine: a music-reactive OpenGL demo. Plays FILE (or the bundled track) in a "
        "loop\nand shows a pixel grid, then a self-solving cube, that follow the music.",
        "tavorine"};
    std::string sizeText;
    std::string windowText;
    CLI::Option* render = nullptr;
    CLI::Option* size = nullptr;
    CLI::Option* seconds = nullptr;
    CLI::Option* crf = nullptr;
    CLI::Option* seed = nullptr;
    CLI::Option* overwrite = nullptr;
    std::string segmentText;
    CLI::Option* segment = nullptr;
    // CLI11 fills this in the order given; parseCommandLine splits off OUT as the first entry
    // after parsing.
    std::vector<std::string> joinFiles;  // OUT, then the segments
    CLI::Option* join = nullptr;
    CLI::Option* capture = nullptr;
    CLI::Option* listDevices = nullptr;
    CLI::Option* windowed = nullptr;
    CLI::Option* file = nullptr;
    std::string fpsText;
    std::string startText;
    CLI::Option* fps = nullptr;
    CLI::Option* start = nullptr;
    CLI::Option* keepTime = nullptr;
    CLI::Option* noKeepTime = nullptr;
    CLI::Option* autoGain = nullptr;
    CLI::Option* gain = nullptr;
    // Starts as "auto", so it is already valid when --beats is not given; other values are checked
    // after parsing.
    std::string beatsText = "auto";
    CLI::Option* beats = nullptr;
    CLI::Option* avOffset = nullptr;
    CLI::Option* analyze = nullptr;
    CLI::Option* quiet = nullptr;
    CLI::Option* verbose = nullptr;
    // A fresh CommandLine, so the defaults the help quotes never depend on what `out` holds.
    const CommandLine defaults;  // what the help gives as each option's default

    // Options bound to members of `out` are filled by CLI11 during parse; those bound to the text
    // members here are checked and converted in parseCommandLine. Each Option pointer is kept so
    // that parseCommandLine can ask count() whether it was given.
    explicit Parser(CommandLine& out) {
        app.footer(
            "Exit status: 0 when the program ends normally, 1 on an error (unreadable file, no "
            "display,\nfailed render), 2 on a usage error, 130 or 143 when Ctrl+C or SIGTERM cut "
            "a render short.");
        app.set_version_flag("--version", std::string("tavorine ") + TAVORINE_VERSION);
        // An empty type name keeps the help from printing a type after FILE.
        file = app.add_option("FILE", out.musicPath,
                              "Music file to play and follow, or to analyse with --analyze "
                              "(MP3, WAV, FLAC, Ogg Vorbis, Opus)")
                   ->type_name("");
        render = app.add_option("--render", out.renderPath,
                                "Render the demo to OUT (.mp4, .mkv, or a %05d.png pattern) "
                                "instead of showing it")
                     ->type_name("OUT");
        size = app.add_option("--size", sizeText,
                              "Video size WxH, both even (default " +
                                  widthByHeight(defaults.width, defaults.height) + ")")
                   ->type_name("WxH");
        seconds = app.add_option("--seconds", out.seconds,
                                 "Video length in seconds, at most " + renderLengthLimitText() +
                                     " (default: the track's length)")
                      ->type_name("S");
        crf = app.add_option("--crf", out.crf,
                             "H.264 quality, 0 (best) to " + std::to_string(kMaxCrf) +
                                 " (default " + std::to_string(defaults.crf) + ")")
                  ->type_name("N");
        seed = app.add_option("--seed", out.seed,
                              "Seed for every random choice, so runs repeat (render default: "
                              "fixed)")
                   ->type_name("N");
        segment = app.add_option("--segment", segmentText,
                                 "Render only segment K of N of the video (pictures only, "
                                 "for --join)")
                      ->type_name("K/N");
        // Two or more values with no upper bound: OUT and at least one segment. Because the option
        // takes every value that follows, a FILE written after the segments would be read as one
        // more segment, hence "first or after --".
        join = app.add_option("--join", joinFiles,
                              "Join the segments SEG... of one render into OUT with the music "
                              "FILE (give FILE first or after --)")
                   ->type_name("OUT SEG...")
                   ->expected(2, -1);
        overwrite = app.add_flag("-y,--overwrite", out.overwrite,
                                 "Replace OUT when it exists (it is never the music file itself)");
        // The DEVICE may be left out; whether --capture was given at all is read from count()
        // later, not from the device text.
        capture =
            app.add_option("--capture", out.captureDevice,
                           "Follow live audio from a capture DEVICE (default: what is playing, "
                           "else the default input) instead of a file")
                ->type_name("[DEVICE]")
                ->expected(0, 1);
        listDevices = app.add_flag("--list-devices", out.listDevices,
                                   "List the playback and capture devices and exit");
        // Without a size windowText stays empty, and the window size keeps its default because
        // only a non-empty text is parsed later.
        windowed = app.add_option("--windowed", windowText,
                                  "Run in a resizable window of WxH (default " +
                                      widthByHeight(defaults.windowWidth, defaults.windowHeight) +
                                      ") instead of full screen")
                       ->type_name("[WxH]")
                       ->expected(0, 1);
        addTimingOptions();
        addSensitivityOptions(out);
        addBeatOptions(out);
        addTerminalOptions();
    }

    void addTimingOptions() {
        const std::string tick = std::to_string(TICK_MILLISECONDS) + "-ms tick";
        const FrameClock defaultRate{defaults.fpsNumerator, defaults.fpsDenominator};
        fps = app.add_option("--fps", fpsText,
                             "Video frame rate: " + wholeFrameRatesText() +
                                 ", or tick for one frame per " + tick + " (" +
                                 frameRateText(TICK_FRAME_CLOCK) + ") (default " +
                                 frameRateText(defaultRate) + ")")
                  ->type_name("N");
        start = app.add_option("--start", startText,
                               "Begin the video at S seconds of the demo; the demo runs up to "
                               "there without drawing (default 0)")
                    ->type_name("S");
        // Has no value of its own: keepTime is set from --no-keep-time's absence alone. It is
        // counted only so that it can be refused together with --no-keep-time or with --render.
        keepTime = app.add_flag("--keep-time")
                       ->description("Live (the default): when a frame takes longer than a " +
                                     tick + ", run the ticks it missed (up to " +
                                     std::to_string(MAX_CATCH_UP_TICKS) +
                                     ") before the next frame, so the story keeps pace with the "
                                     "music on a slow graphics driver");
        noKeepTime = app.add_flag("--no-keep-time",
                                  "Live: one tick per frame, so a slow graphics driver slows the "
                                  "story down and every tick is drawn");
    }

    void addSensitivityOptions(CommandLine& out) {
        autoGain = app.add_flag("--auto-gain", out.autoGain,
                                "Analyse at a steady level whatever the loudness (always on with "
                                "--capture)");
        // The range is not enforced here; parseCommandLine checks it with fabs after parsing.
        gain =
            app.add_option("--gain", out.gainDb,
                           "Analyse at a fixed gain of DB decibels, " + numberText(-kMaxGainDb) +
                               " to " + numberText(kMaxGainDb) + ", instead of the automatic one")
                ->type_name("DB");
    }

    void addBeatOptions(CommandLine& out) {
        beats = app.add_option("--beats", beatsText,
                               "Beat source: auto (default; a beat map of the whole file, "
                               "beats on time; the live tracker with --capture), live (the "
                               "causal tracker that follows what it hears, as with --capture, "
                               "predicting each beat once the tempo holds) or energy (energy "
                               "jumps, the quickest to react and the least steady)")
                    ->type_name("auto|live|energy");
        avOffset = app.add_option("--av-offset", out.avOffsetMs,
                                  "Fire beats MS ms later (negative: earlier) for slow sound "
                                  "devices such as Bluetooth; keys [ and ] nudge it by " +
                                      numberText(kAvOffsetStepMs) + " ms")
                       ->type_name("MS");
        // A flag, so that the options around it may come in any order: FILE is the
        // positional argument.
        analyze = app.add_flag("--analyze",
                               "Print the beats of FILE (times, strengths, tempo) as JSON and "
                               "exit; needs no display or sound device");
    }

    void addTerminalOptions() {
        quiet =
            app.add_flag("-q,--quiet", "Show only warnings and errors (and a render's progress)");
        verbose = app.add_flag("-v,--verbose", "Also show details for developers");
    }
};

// --analyze reads one FILE and prints its beats, which neither the analysis gain nor the
// sound device's offset changes: options that would be silently ignored are refused. Empty
// when the combination holds.
std::string checkAnalyzeOptions(const Parser& parser, const CommandLine& out) {
    // Runs before the FILE moves to analyzePath, so it still reads musicPath.
    if (out.musicPath.empty()) return "--analyze needs a FILE";
    if (parser.render->count() > 0 || parser.capture->count() > 0 ||
        parser.listDevices->count() > 0)
        return "--analyze takes no --render, --capture or --list-devices";
    std::string unused;
    // Every option that was given is appended, e.g. "--gain, --seed", so one message names all of
    // them.
    for (const CLI::Option* option : {parser.gain, parser.autoGain, parser.avOffset, parser.seed,
                                      parser.windowed, parser.keepTime, parser.noKeepTime}) {
        if (option->count() == 0) continue;
        unused += (unused.empty() ? "" : ", ") + option->get_name();
    }
    if (unused.empty()) return "";
    return "--analyze does not use " + unused + ": the beats it prints do not depend on them";
}

// Every usage error ends with kUsageExitCode, the status the help footer gives as 2.
int usageError(const std::string& message) {
    logError("Error: %s\nRun with --help for more information.\n", message.c_str());
    return kUsageExitCode;
}

}  // namespace

// Returns -1 when the program should go on and otherwise the exit code: 0 after help or version,
// kUsageExitCode after a usage error. Checks run in a fixed order, the first failure is the one
// reported, and `out` may already be partly filled when an error is returned.
int parseCommandLine(int argc, char** argv, CommandLine& out) {
    Parser parser(out);
    try {
        // Help and version arrive as exceptions; they are caught before the general ParseError so
        // they end with 0 and their output instead of as a usage error.
        parser.app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        std::printf("%s", parser.app.help().c_str());
        return 0;
    } catch (const CLI::CallForVersion& e) {
        std::printf("%s\n", e.what());
        return 0;
    } catch (const CLI::ParseError& e) {
        return usageError(e.what());
    }
    if (parser.quiet->count() > 0 && parser.verbose->count() > 0)
        return usageError("--quiet and --verbose cannot be used together");
    out.logLevel = parser.quiet->count() > 0     ? LogLevel::Quiet
                   : parser.verbose->count() > 0 ? LogLevel::Verbose
                                                 : LogLevel::Normal;
    if (parser.analyze->count() > 0) {
        const std::string why = checkAnalyzeOptions(parser, out);
        if (!why.empty()) return usageError(why);
        out.analyzePath = out.musicPath;
        out.musicPath.clear();  // analysed, not played
    }
    // Presence is recorded apart from the values because a default value cannot tell "given" from
    // "not given".
    out.hasSeconds = parser.seconds->count() > 0;
    out.hasSeed = parser.seed->count() > 0;
    out.capture = parser.capture->count() > 0;
    out.windowed = parser.windowed->count() > 0;
    const bool rendering = parser.render->count() > 0;
    const bool joining = parser.join->count() > 0;
    if (rendering && joining) return usageError("--render and --join cannot be used together");
    // These shape a render: with --join the segments already carry them, and without --render
    // nothing uses them. The --join test comes first so its message explains why.
    for (const CLI::Option* option :
         {parser.size, parser.seconds, parser.crf, parser.fps, parser.start, parser.segment}) {
        if (option->count() > 0 && joining)
            return usageError(option->get_name() +
                              " comes from the segments: --join takes only OUT, SEG..., FILE "
                              "and -y");
        if (option->count() > 0 && !rendering)
            return usageError(option->get_name() + " only applies with --render");
    }
    if (parser.overwrite->count() > 0 && !rendering && !joining)
        return usageError("--overwrite only applies with --render or --join");
    // The checks above leave capture, seed and analyze; with these, --join accepts only OUT,
    // SEG..., FILE and -y.
    if (joining && (out.capture || parser.seed->count() > 0 || parser.analyze->count() > 0))
        return usageError("--join takes only OUT, SEG..., FILE and -y");
    if (joining) {
        // Requiring two or more values guarantees at least two entries, so front() and begin() + 1
        // are valid.
        out.joinPath = parser.joinFiles.front();
        out.joinSegments.assign(parser.joinFiles.begin() + 1, parser.joinFiles.end());
    }
    if (parser.segment->count() > 0) {
        const std::string why =
            parseSegment(parser.segmentText, out.segmentIndex, out.segmentCount);
        if (!why.empty()) return usageError(why);
    }
    if (out.capture && !out.musicPath.empty())
        return usageError("--capture follows live audio and takes no FILE");
    if (out.capture && rendering) return usageError("--render needs a music file, not --capture");
    if (out.windowed && rendering) return usageError("--render draws no window: drop --windowed");
    // Written as the negation of the valid range, so a NaN fails too, since it fails both
    // comparisons.
    if (out.hasSeconds && !(out.seconds > 0.0 && out.seconds <= kMaxRenderSeconds))
        return usageError("--seconds must be a positive number of seconds, at most " +
                          renderLengthLimitText());
    // Checked whether or not --crf was given, so the default is held to the same range.
    if (out.crf < 0 || out.crf > kMaxCrf)
        return usageError("--crf must be between 0 and " + std::to_string(kMaxCrf) + ", got " +
                          std::to_string(out.crf));
    if (parser.size->count() > 0) {
        const std::string why = parseSize(parser.sizeText, out.width, out.height);
        if (!why.empty()) return usageError("--size: " + why);
        // Both sides must be even, so 1281x720 passes parseSize and is refused here.
        if (out.width % 2 != 0 || out.height % 2 != 0)
            return usageError("--size: both sides must be even for yuv420p video, got '" +
                              parser.sizeText + "'");
    }
    if (parser.keepTime->count() > 0 && parser.noKeepTime->count() > 0)
        return usageError("--keep-time and --no-keep-time cannot be used together");
    for (const CLI::Option* option : {parser.keepTime, parser.noKeepTime}) {
        if (option->count() > 0 && rendering)
            return usageError(option->get_name() +
                              " paces the live window; a render runs every tick anyway");
    }
    // Keep-time is on unless --no-keep-time was given.
    out.keepTime = parser.noKeepTime->count() == 0;
    if (parser.fps->count() > 0) {
        const std::string why =
            parseFrameRate(parser.fpsText, out.fpsNumerator, out.fpsDenominator);
        if (!why.empty()) return usageError(why);
    }
    // --segment has already been tied to --render above, so renderPath is the OUT checked here.
    if (out.segmentCount > 0 && !isMoviePath(out.renderPath))
        return usageError("--segment writes a movie to be joined: give --render a .mp4 or .mkv");
    if (joining && !isMoviePath(out.joinPath))
        return usageError("--join writes a movie: give OUT as .mp4 or .mkv");
    if (parser.start->count() > 0) {
        const std::string why = parseStart(parser.startText, out.start);
        if (!why.empty()) return usageError(why);
    }
    out.hasGain = parser.gain->count() > 0;
    if (out.hasGain && out.autoGain)
        return usageError("--gain sets a fixed gain: drop --auto-gain or --gain");
    // The fabs comparison, like --seconds', refuses a NaN; the message echoes the text as given,
    // not the parsed value.
    if (out.hasGain && !(std::fabs(out.gainDb) <= kMaxGainDb))
        return usageError("--gain must be between " + numberText(-kMaxGainDb) + " and " +
                          numberText(kMaxGainDb) + " dB, got " + parser.gain->as<std::string>());
    // Checked by hand, with "auto" as the default; energy and live each set one flag and auto sets
    // neither.
    if (parser.beatsText != "auto" && parser.beatsText != "live" && parser.beatsText != "energy")
        return usageError("--beats must be auto, live or energy, got '" + parser.beatsText + "'");
    out.energyBeats = parser.beatsText == "energy";
    out.liveBeats = parser.beatsText == "live";
    // Only the live tracker is refused: auto and energy may still go with --analyze.
    if (out.liveBeats && !out.analyzePath.empty())
        return usageError(
            "--analyze prints the beat map or the energy detector's beats: the live "
            "tracker's beats need the music playing");
    if (!(std::fabs(out.avOffsetMs) <= kMaxAvOffsetMs))
        return usageError("--av-offset must be between " + numberText(-kMaxAvOffsetMs) + " and " +
                          numberText(kMaxAvOffsetMs) + " ms, got " +
                          parser.avOffset->as<std::string>());
    // --windowed without a size keeps the default window size; unlike --size, its sides need not
    // be even.
    if (out.windowed && !parser.windowText.empty()) {
        const std::string why = parseSize(parser.windowText, out.windowWidth, out.windowHeight);
        if (!why.empty()) return usageError("--windowed: " + why);
    }
    // -1 tells main to go on; main returns any value of 0 or more as the exit code.
    return -1;
}

// A throwaway parser on a scratch CommandLine yields the help text without parsing anything.
std::string commandLineHelp() {
    CommandLine scratch;
    return Parser(scratch).app.help();
}
