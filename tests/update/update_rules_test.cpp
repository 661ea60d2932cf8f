// The rules of updating that need no server: versions, the manifest, the rollout position, the
// schedule's spread, the trial of a new version and the kept state.
#include <gtest/gtest.h>

#include <algorithm>

#include <chrono>
#include <fstream>

#include "core/system/command_line.h"
#include "core/system/param_bag.h"
#include "core/system/program_version.h"
#include "core/update/check_schedule.h"
#include "core/update/dotted_version.h"
#include "core/update/release_switch.h"
#include "core/update/release_trial.h"
#include "core/update/rollout.h"
#include "core/update/update_error.h"
#include "core/update/update_manifest.h"
#include "core/update/update_state.h"
#include "support/temp_dir.h"
#include "update_fixture.h"

namespace kavrin::update {
namespace {

using namespace std::chrono_literals;

// Checks the updater's decisions with fixed inputs, so no test waits or touches a network. Text
// parsers are fed good and malformed input, while the trial rules get made-up time points instead
// of a running clock. The release switch and the kept state work on temporary folders, where
// saving and loading again shows what survives a restart. The release switch test builds on the
// trial rules: its crashes and loads lead to the same verdicts that the trial table checks alone.
TEST(DottedVersion, ParsesAndOrdersNumerically) {
    for (const char* bad :
         {"", ".", "1.", ".1", "1..2", "1.a", "v1", "1 .2", "-1", "1.2.3 ", "1234567890"}) {
        EXPECT_FALSE(DottedVersion::parse(bad)) << bad;
    }
    // Dereferences the parse result unchecked, so it may be given well-formed versions only.
    const auto v = [](const char* text) { return *DottedVersion::parse(text); };
    // Parts compare as numbers: 9 is below 10, although as text "1.9" would sort after "1.10".
    EXPECT_LT(v("1.9"), v("1.10"));
    EXPECT_LT(v("1.2.3"), v("1.2.3.1"));
    // Missing parts count as zero, so 1.2 equals 1.2.0, while 1.2.3 stays below 1.2.3.1.
    EXPECT_EQ(v("1.2"), v("1.2.0"));
    EXPECT_GT(v("2"), v("1.99.99"));
}

TEST(UpdateManifest, ReadsEveryMemberAndNamesTheWrongOne) {
    // A signature has to decode to 64 bytes. This one does, while "AAAA" in the cases below
    // decodes to three and is refused.
    const std::string sig = test::base64(std::string(64, 'x'));
    const std::string hex(64, 'a');
    const auto text = [&](const std::string& members) { return "{" + members + "}"; };
    // Holds the members without the braces, so that a case can append one more before text()
    // closes the object.
    const std::string good = R"("version":"1.2.3","package":"p.zip","size":10,"sha256":")" + hex +
                             R"(","signature":")" + sig + "\"";
    const UpdateManifest m = parseManifest(text(good));
    EXPECT_EQ(m.version.text(), "1.2.3");
    EXPECT_EQ(m.package, "p.zip");
    EXPECT_EQ(m.size, 10u);
    EXPECT_EQ(m.signature, std::string(64, 'x'));
    // The manifest has no rollout member, so this is the default: everyone takes the update.
    EXPECT_EQ(m.rollout, 1.0);
    EXPECT_EQ(signedText(m), "1.2.3\n10\n" + hex + "\n");
    EXPECT_EQ(parseManifest(text(good + R"(,"rollout":0.25)")).rollout, 0.25);

    struct Case {
        std::string manifest;
        std::string named;
    };
    // The same members without the version, so that a case can put a wrong one in front.
    const std::string noVersion =
        R"("package":"p.zip","size":10,"sha256":")" + hex + R"(","signature":")" + sig + "\"";
    // Each manifest has one thing wrong, and the error must name it. The quotes belong to the
    // searched text, so a message that merely mentions a version or a size does not pass.
    const Case cases[] = {
        {"[]", "JSON"},
        {"not json", "JSON"},
        {text(noVersion), "\"version\""},
        {text(R"("version":"1.x",)" + noVersion), "\"version\""},
        {text(R"("version":5,)" + noVersion), "\"version\""},
        {text(good + R"(,"rollout":1.5)"), "\"rollout\""},
        {text(good + R"(,"rollout":-0.1)"), "\"rollout\""},
        {text(good + R"(,"rollout":"1")"), "\"rollout\""},
        {text(R"("version":"1","package":"","size":1,"sha256":")" + hex + R"(","signature":")" +
              sig + "\""),
         "\"package\""},
        {text(R"("version":"1","package":"p","size":-1,"sha256":")" + hex + R"(","signature":")" +
              sig + "\""),
         "\"size\""},
        {text(R"("version":"1","package":"p","size":1.5,"sha256":")" + hex + R"(","signature":")" +
              sig + "\""),
         "\"size\""},
        {text(R"("version":"1","package":"p","size":1,"sha256":"abc","signature":")" + sig + "\""),
         "\"sha256\""},
        {text(R"("version":"1","package":"p","size":1,"sha256":")" + std::string(64, 'g') +
              R"(","signature":")" + sig + "\""),
         "\"sha256\""},
        {text(R"("version":"1","package":"p","size":1,"sha256":")" + hex +
              R"(","signature":"AAAA")"),
         "\"signature\""},
        {text(R"("version":"1","package":"p","size":1,"sha256":")" + hex +
              R"(","signature":"not base64!")"),
         "\"signature\""},
    };
    for (const auto& c : cases) {
        try {
            parseManifest(c.manifest);
            // Reached only if parseManifest returns; ADD_FAILURE does not throw, so the remaining
            // cases still run.
            ADD_FAILURE() << "accepted " << c.manifest;
        } catch (const UpdateError& error) {
            EXPECT_NE(std::string(error.what()).find(c.named), std::string::npos)
                << c.manifest << " -> " << error.what();
        }
    }
}

TEST(UpdateManifest, PackageAddressIsReadAgainstTheManifest) {
    const std::string base = "http://h:9280/kavrin/update/manifest.json";
    EXPECT_EQ(manifestAddress("http://h:9280"), base);
    // A plain name replaces the last part of the manifest's address, so the package is looked for
    // beside the manifest.
    EXPECT_EQ(resolveAddress(base, "p.zip"), "http://h:9280/kavrin/update/p.zip");
    EXPECT_EQ(resolveAddress(base, "v2/p.zip"), "http://h:9280/kavrin/update/v2/p.zip");
    // One leading slash keeps the scheme, host and port and replaces the whole path; two keep only
    // the scheme.
    EXPECT_EQ(resolveAddress(base, "/files/p.zip"), "http://h:9280/files/p.zip");
    EXPECT_EQ(resolveAddress(base, "//cdn:81/p.zip"), "http://cdn:81/p.zip");
    EXPECT_EQ(resolveAddress(base, "https://cdn/p.zip"), "https://cdn/p.zip");
    // A complete address with a scheme such as file or ftp is refused, even though http and https
    // ones are taken as they are.
    EXPECT_THROW(resolveAddress(base, "file:///etc/passwd"), UpdateError);
    EXPECT_THROW(resolveAddress(base, "ftp://x/p.zip"), UpdateError);
}

TEST(Rollout, PositionIsTheFirstEightHexDigitsOverTwoToThe32) {
    // Digits after the eighth have no effect: the trailing ffff leaves the position at 0.
    EXPECT_EQ(*rolloutPosition("00000000ffff"), 0.0);
    EXPECT_EQ(*rolloutPosition("80000000"), 0.5);
    // The highest position is still below 1, so a rollout of 1.0 includes every device.
    EXPECT_EQ(*rolloutPosition("FFFFFFFF0"), 4294967295.0 / 4294967296.0);
    // Seven digits, or a character that is not hexadecimal among the eight, give no position at
    // all.
    EXPECT_FALSE(rolloutPosition("1234567"));
    EXPECT_FALSE(rolloutPosition("1234567g"));

    // A set of device ids split by rollout 0, 0.5 and 1 as their positions say.
    int below = 0;
    int taken0 = 0, taken1 = 0, taken5 = 0;
    for (int i = 0; i < 1000; ++i) {
        const std::string id = update::sha256Hex("device " + std::to_string(i)).substr(0, 32);
        const auto position = rolloutPosition(id);
        ASSERT_TRUE(position);
        // Counts the lower half straight from the digits, as a check independent of
        // rolloutPosition. The comparison adds 0 or 1.
        below += std::stoul(id.substr(0, 8), nullptr, 16) < 0x80000000u;
        taken0 += takesRollout(position, 0.0);
        taken1 += takesRollout(position, 1.0);
        taken5 += takesRollout(position, 0.5);
    }
    EXPECT_EQ(taken0, 0);
    EXPECT_EQ(taken1, 1000);
    EXPECT_EQ(taken5, below);
    // With 1000 evenly spread ids about 500 are expected. The ids are fixed, so the count is the
    // same on every run.
    EXPECT_GT(taken5, 400);
    EXPECT_LT(taken5, 600);
    // A device without a position waits until the rollout is complete: 0.99 leaves it out, 1.0
    // takes it.
    EXPECT_FALSE(takesRollout(std::nullopt, 0.99));
    EXPECT_TRUE(takesRollout(std::nullopt, 1.0));
}

TEST(CheckSchedule, IntervalFromTheCommandLineAndSpreadByAFifth) {
    const auto interval = [](std::vector<std::string> arguments) {
        return checkIntervalFrom(readCommandLine(arguments));
    };
    // Six hours is the default, and also the fallback for each unusable value below: zero,
    // negative, not a number, empty or with an exponent.
    EXPECT_EQ(interval({}), 6h);
    EXPECT_EQ(interval({"updateInterval=30"}), 30s);
    // The argument's name is matched without regard to case.
    EXPECT_EQ(interval({"UPDATEINTERVAL=7200"}), 2h);
    for (const char* bad : {"updateInterval=0", "updateInterval=-5", "updateInterval=abc",
                            "updateInterval=", "updateInterval=1e3"}) {
        EXPECT_EQ(interval({bad}), 6h) << bad;
    }
    CheckSchedule schedule(100s, 7);
    // Both start outside the possible range, so the first wait replaces them.
    std::chrono::milliseconds lowest = 1000s, highest = 0s;
    for (int i = 0; i < 2000; ++i) {
        const auto wait = schedule.nextWait();
        lowest = std::min(lowest, wait);
        highest = std::max(highest, wait);
    }
    // A fifth of 100 s is 20 s, so waits must stay between 80 s and 120 s. The next two checks
    // require some to come within 2 s of each end, which a narrower spread would fail.
    EXPECT_GE(lowest, 80s);
    EXPECT_LE(highest, 120s);
    EXPECT_LT(lowest, 82s);
    EXPECT_GT(highest, 118s);
}

TEST(ReleaseTrial, RollsBackOnALateLoadOrThreeCrashesInTenMinutes) {
    // Any origin will do, since the events and the judgement are offsets from it.
    const TrialClock::time_point t0{};
    enum Kind { Start, Load, Crash };
    struct Event {
        Kind kind;
        std::chrono::seconds at;
    };
    struct Case {
        const char* what;
        std::vector<Event> events;
        std::chrono::seconds judgedAt;
        TrialVerdict verdict;
    };
    // The limits are exact. A version not loaded is still undecided at 60 s and bad at 61 s, and a
    // restart begins that wait anew: started at 101 s and judged at 170 s, it is 69 s late.
    // Crashes at 10, 300 and 610 s span just 600 s and count together, while those at 10, 400 and
    // 700 s span 690 s and do not.
    const Case cases[] = {
        {"loaded in time, still in trial",
         {{Start, 0s}, {Load, 5s}},
         120s,
         TrialVerdict::Undecided},
        {"loaded in time, trial over", {{Start, 0s}, {Load, 5s}}, 600s, TrialVerdict::Good},
        {"not loaded yet at 60 s", {{Start, 0s}}, 60s, TrialVerdict::Undecided},
        {"not loaded at 61 s", {{Start, 0s}}, 61s, TrialVerdict::Bad},
        {"loaded after the deadline", {{Start, 0s}, {Load, 70s}}, 71s, TrialVerdict::Bad},
        {"restart after a crash must load again",
         {{Start, 0s}, {Load, 5s}, {Crash, 100s}, {Start, 101s}},
         170s,
         TrialVerdict::Bad},
        {"restart loaded again",
         {{Start, 0s}, {Load, 5s}, {Crash, 100s}, {Start, 101s}, {Load, 110s}},
         600s,
         TrialVerdict::Good},
        {"three crashes in a row at start",
         {{Start, 0s}, {Crash, 1s}, {Start, 2s}, {Crash, 3s}, {Start, 5s}, {Crash, 6s}},
         7s,
         TrialVerdict::Bad},
        {"three crashes within ten minutes",
         {{Start, 0s},
          {Load, 5s},
          {Crash, 10s},
          {Start, 11s},
          {Load, 15s},
          {Crash, 300s},
          {Start, 301s},
          {Load, 305s},
          {Crash, 610s},
          {Start, 611s},
          {Load, 615s}},
         616s,
         TrialVerdict::Bad},
        {"two crashes within ten minutes",
         {{Start, 0s},
          {Load, 5s},
          {Crash, 10s},
          {Start, 11s},
          {Load, 15s},
          {Crash, 300s},
          {Start, 301s},
          {Load, 305s}},
         600s,
         TrialVerdict::Good},
        {"three crashes spread over more than ten minutes",
         {{Start, 0s},
          {Load, 5s},
          {Crash, 10s},
          {Start, 11s},
          {Load, 15s},
          {Crash, 400s},
          {Start, 401s},
          {Load, 405s},
          {Crash, 700s},
          {Start, 701s},
          {Load, 705s}},
         706s,
         TrialVerdict::Good},
    };
    for (const auto& c : cases) {
        ReleaseTrial trial;
        for (const auto& e : c.events) {
            const auto at = t0 + e.at;
            // Exactly one call is made per event. They go in by rising time, as they would happen.
            e.kind == Start  ? trial.started(at)
            : e.kind == Load ? trial.dashboardLoaded(at)
                             : trial.crashed(at);
        }
        const TrialJudgement judgement = trial.judge(t0 + c.judgedAt);
        EXPECT_EQ(judgement.verdict, c.verdict) << c.what;
        // A reason is given exactly when the verdict is bad.
        EXPECT_EQ(judgement.verdict == TrialVerdict::Bad, !judgement.reason.empty()) << c.what;
    }
}

TEST(ReleaseSwitch, TriesThePendingVersionAndGoesBackWhenItFails) {
    test::TempDir home;
    const auto versions = home.path() / kVersionsFolderName;
    std::filesystem::create_directories(versions / "1.1");
    std::filesystem::create_directories(versions / "1.2");
    UpdateState state;
    state.current = "1.1";
    state.pending = "1.2";
    // The state must be on disk before a ReleaseSwitch is made, since that gets only the home
    // folder and learns the current and pending versions from there.
    saveUpdateState(home / kStateFileName, state);

    const TrialClock::time_point t0{};
    {
        ReleaseSwitch releases(home.path());
        // Until the trial begins the current version is the one to run; beginPendingTrial moves
        // programFolder to the pending one.
        EXPECT_EQ(releases.programFolder(), versions / "1.1");
        EXPECT_TRUE(releases.beginPendingTrial());
        EXPECT_EQ(releases.programFolder(), versions / "1.2");
        // Starts at 0, 2 and 4 s and crashes at 1, 3 and 5 s: the third crash decides the trial at
        // once, long before ten minutes are over.
        for (int i = 0; i < 3; ++i) {
            releases.childStarted(t0 + std::chrono::seconds(2 * i));
            releases.childCrashed(t0 + std::chrono::seconds(2 * i + 1));
        }
        // True reports the return to the former version; the good trial further down gives false.
        EXPECT_TRUE(releases.settle(t0 + 6s));
        EXPECT_EQ(releases.programFolder(), versions / "1.1");
    }
    // What it decided is kept: the bad version is never tried again.
    ReleaseSwitch again(home.path());
    EXPECT_TRUE(again.state().isBad("1.2"));
    EXPECT_EQ(again.programFolder(), versions / "1.1");
    EXPECT_FALSE(again.beginPendingTrial());

    EXPECT_FALSE(std::filesystem::exists(versions / "1.2")) << "a bad version is left on disk";

    // A good trial keeps the new version. Older versions go, except the one to go back to;
    // higher ones (just unpacked) and packages being unpacked stay.
    for (const char* name : {"1.0", "1.3", "1.9", ".staging-1"}) {
        std::filesystem::create_directories(versions / name);
    }
    // Loads the saved state rather than starting from an empty one, so 1.1 stays current and 1.2
    // stays marked bad.
    UpdateState next = loadUpdateState(home / kStateFileName);
    next.pending = "1.3";
    saveUpdateState(home / kStateFileName, next);
    ReleaseSwitch third(home.path());
    EXPECT_TRUE(third.beginPendingTrial());
    // The load after 3 s meets the 60 s limit, and settling at ten minutes finds the trial over,
    // so 1.3 becomes current.
    third.childStarted(t0);
    third.dashboardLoaded(t0 + 3s);
    EXPECT_FALSE(third.settle(t0 + 10min));
    EXPECT_EQ(ReleaseSwitch(home.path()).programFolder(), versions / "1.3");
    EXPECT_EQ(loadUpdateState(home / kStateFileName).current, "1.3");
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(versions)) {
        left.push_back(entry.path().filename().string());
    }
    // A directory is listed in no particular order, so the names are sorted before comparing. Of
    // the folders added, only 1.0 is gone: 1.1 is the version to go back to, and 1.9 is higher
    // than 1.3.
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{".staging-1", "1.1", "1.3", "1.9"}));
}

TEST(UpdateState, RoundTripsAndATornFileReadsAsEmpty) {
    test::TempDir dir;
    UpdateState state;
    state.etag = "\"abc\"";
    state.lastModified = "Tue, 01 Jul 2025 00:00:00 GMT";
    // Marked twice on purpose: the list read back must hold the digest once.
    state.markRefused("d1");
    state.markRefused("d1");
    state.markBad("1.2");
    state.pending = "1.3";
    saveUpdateState(dir / "s.json", state);
    const UpdateState read = loadUpdateState(dir / "s.json");
    EXPECT_EQ(read.etag, state.etag);
    EXPECT_EQ(read.lastModified, state.lastModified);
    EXPECT_EQ(read.refusedManifests, std::vector<std::string>{"d1"});
    EXPECT_TRUE(read.isBad("1.2"));
    EXPECT_EQ(read.pending, "1.3");

    // The text breaks off inside a member name after a complete etag. That etag must not be picked
    // up: a file that does not parse counts as no state. The temporary stream closes at the end of
    // the statement, so the text is on disk before loading.
    std::ofstream(dir / "torn.json") << R"({"etag":"x","pend)";
    const UpdateState torn = loadUpdateState(dir / "torn.json");
    EXPECT_TRUE(torn.etag.empty());
    // A missing file, as on a first run, gives an empty state and no exception.
    EXPECT_TRUE(loadUpdateState(dir / "missing.json").pending.empty());
}

TEST(ProgramVersion, TheVersionFileOfTheFolder) {
    test::TempDir dir;
    EXPECT_FALSE(readVersionFile(dir.path()));
    // Blanks and line ends of either kind around the version are trimmed.
    std::ofstream(dir / "VERSION") << "  2.5.1\r\n";
    EXPECT_EQ(readVersionFile(dir.path()), "2.5.1");
    // A file with only a line end gives no value, just like a folder without the file, instead of
    // an empty version.
    std::ofstream(dir / "VERSION", std::ios::trunc) << "\n";
    EXPECT_FALSE(readVersionFile(dir.path()));
}

}  // namespace
}  // namespace kavrin::update
