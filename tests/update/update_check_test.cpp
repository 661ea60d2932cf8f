// Checks for a new version against a real local HTTP server, with packages signed by a key the
// test makes.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>

#include "core/update/package_stage.h"
#include "core/update/release_switch.h"
#include "core/update/update_check.h"
#include "core/update/update_error.h"
#include "core/update/update_http.h"
#include "core/update/update_state.h"
#include "support/self_signed_certificate.h"
#include "support/temp_dir.h"
#include "support/test_server.h"
#include "update_fixture.h"

namespace kavrin::update {
namespace {

// Runs complete update checks between a local server and a PC that is no more than a temporary
// home folder. A Release zips and signs a package, UpdateServer::publish copies it into the
// strings its handlers serve, and Pc supplies the setup for checkForUpdate. A test trusts a key,
// publishes, checks, and then reads the outcome, the saved state, the versions folder and the
// server's request counters. The last two tests cover certificate checking and the publishing
// script. Release is declared ahead because UpdateServer names it before its definition.
struct Release;

// The dashboard's server with its manifest and package; the manifest answers a conditional GET
// with 304 while it is unchanged.
class UpdateServer {
public:
    UpdateServer() {
        m_server.routes().Get("/kavrin/update/manifest.json",
                              [this](const httplib::Request& req, httplib::Response& res) {
                                  // Handlers run on the server's threads while the test may
                                  // publish, so the texts and the revision are used under the
                                  // lock.
                                  std::lock_guard lock(m_mutex);
                                  ++manifestRequests;
                                  // The quoted revision serves as the validator: after the first
                                  // publish it is "1", and a second publish makes it "2", so a PC
                                  // that saved "1" gets the full manifest again.
                                  const std::string etag = "\"" + std::to_string(m_revision) + "\"";
                                  res.set_header("ETag", etag);
                                  if (req.get_header_value("If-None-Match") == etag) {
                                      res.status = 304;
                                      return;
                                  }
                                  res.set_content(m_manifest, "application/json");
                              });
        m_server.routes().Get("/kavrin/update/package.zip", [this](const httplib::Request& req,
                                                                   httplib::Response& res) {
            std::lock_guard lock(m_mutex);
            ++packageRequests;
            // Counted before the drop below, so a resumed request is counted whether or not its
            // answer is cut off.
            if (req.has_header("Range")) {
                ++rangeRequests;
            }
            if (dropsLeft > 0) {
                --dropsLeft;
                // Announces the whole package, sends half and hangs up.
                const std::string half = m_package.substr(0, m_package.size() / 2);
                const std::size_t total = m_package.size();
                // The provider runs after this handler has returned and released the lock, so it
                // holds its own copy of the half.
                res.set_content_provider(
                    total, "application/zip",
                    [half](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                        // The first call, at offset 0, sends the half. The next one starts where
                        // the half ends and returns false, which makes httplib give up the
                        // connection before the announced length is reached.
                        if (offset < half.size()) {
                            sink.write(half.data() + offset, half.size() - offset);
                            return true;
                        }
                        return false;
                    });
                return;
            }
            // httplib cuts a requested range out of this body itself, so resuming a download needs
            // no code here.
            res.set_content(m_package, "application/zip");
        });
        // Started after both routes are registered. start() returns once the server is running, so
        // origin() can name the real port.
        m_server.start();
    }

    std::string origin() const { return "http://127.0.0.1:" + std::to_string(m_server.port()); }

    // Defined further down, where Release is a complete type.
    void publish(const Release& release);
    // Manifest, package and revision change under one lock, so no handler sees a half-published
    // release. Publishing again, even with the same content, changes the ETag.
    void publish(const Json& manifest, const std::filesystem::path& package) {
        std::lock_guard lock(m_mutex);
        m_manifest = toJsonText(manifest);
        m_package = test::readText(package);
        ++m_revision;
    }
    std::size_t manifestSize() {
        std::lock_guard lock(m_mutex);
        return m_manifest.size();
    }

    // Atomic because the tests read the counters without taking the lock.
    std::atomic<int> manifestRequests{0};
    std::atomic<int> packageRequests{0};
    std::atomic<int> rangeRequests{0};
    // How many package answers are still to be cut off halfway. The test sets it before its first
    // check, while no request is running.
    int dropsLeft = 0;

private:
    test::TestServer m_server;
    std::mutex m_mutex;
    // Served until something is published.
    std::string m_manifest = "{}";
    std::string m_package;
    int m_revision = 0;
};

// One PC of the fleet. Its home folder holds the keys, the saved state, the downloads and the
// versions, so two checks on the same Pc share what the first one remembered.
struct Pc {
    test::TempDir home;
    // The fleet's key among the keys the PC trusts.
    void trust(const test::SigningKey& key) {
        key.writePublicKey(home / kKeysFolderName / "fleet.pem");
    }
    UpdateSetup setup(const UpdateServer& server, const std::string& deviceId = "00000000") {
        // The running version is 1.2 in each check, also after a newer one was staged: 1.3 is an
        // upgrade, 1.2 is nothing new and 1.1 is lower.
        UpdateSetup s{home.path(), server.origin(), deviceId, *DottedVersion::parse("1.2"), {},
                      {},          std::nullopt};
        return s;
    }
    std::vector<std::string> versions() {
        std::vector<std::string> names;
        // A versions folder that does not exist yet counts as empty.
        std::error_code ignored;
        for (const auto& e :
             std::filesystem::directory_iterator(home / kVersionsFolderName, ignored)) {
            names.push_back(e.path().filename().string());
        }
        return names;
    }
};

// A signed package in a folder of its own, which is deleted with the object. publish() reads the
// file, so the Release has to live until then.
struct Release {
    test::TempDir dir;
    std::filesystem::path package = dir / "package.zip";
    Json manifest;
    Release(const test::SigningKey& key, const std::string& version,
            std::map<std::string, std::string> files, double rollout = 1.0,
            std::string manifestVersion = {}) {
        // Written first, because the manifest is signed for this file.
        test::writeZip(package, files);
        // `version` goes into the manifest alone; the package's own VERSION comes from `files`.
        // Passing `manifestVersion` makes the two differ: "1.3" with "1.4" gives a manifest for
        // 1.4 over the files of 1.3.
        manifest = test::signedManifest(
            package, key,
            {manifestVersion.empty() ? version : manifestVersion, "package.zip", rollout});
    }
};

void UpdateServer::publish(const Release& release) {
    publish(release.manifest, release.package);
}

TEST(UpdateCheck, ReachesTheOfferedVersionAndThenCostsA304) {
    UpdateServer server;
    test::SigningKey key;
    Pc pc;
    pc.trust(key);
    Release release(key, "1.3", test::programFiles("1.3"));
    server.publish(release);

    EXPECT_EQ(checkForUpdate(pc.setup(server)), CheckOutcome::Staged);
    EXPECT_EQ(pc.versions(), std::vector<std::string>{"1.3"});
    EXPECT_EQ(loadUpdateState(pc.home / kStateFileName).pending, "1.3");
    // The downloaded zip is gone once its content is staged.
    EXPECT_FALSE(std::filesystem::exists(pc.home / kDownloadFolderName / "package.zip"));
    // The watchman's side finds it.
    ReleaseSwitch releases(pc.home.path());
    // The check hands its result over through the home folder: the ReleaseSwitch is given nothing
    // but that path.
    EXPECT_TRUE(releases.beginPendingTrial());
    EXPECT_EQ(releases.programFolder(), pc.home / kVersionsFolderName / "1.3");

    // The setup still says 1.2 and the server still offers 1.3, so it is the saved ETag and the
    // 304 that end this second check without a package request.
    const int packages = server.packageRequests;
    EXPECT_EQ(checkForUpdate(pc.setup(server)), CheckOutcome::Unchanged);
    EXPECT_EQ(server.packageRequests, packages);
}

TEST(UpdateCheck, NoKeyNeverUpdates) {
    UpdateServer server;
    test::SigningKey key;
    Pc pc;
    Release release(key, "1.3", test::programFiles("1.3"));
    server.publish(release);
    EXPECT_EQ(checkForUpdate(pc.setup(server)), CheckOutcome::NoKeys);
    // Without a trusted key the check ends before it asks the server for anything.
    EXPECT_EQ(server.manifestRequests, 0);
    EXPECT_TRUE(pc.versions().empty());
}

TEST(UpdateCheck, RefusedReleasesLeaveTheRunningVersionAndAreNotFetchedAgain) {
    test::SigningKey key;
    test::SigningKey stranger;
    struct Case {
        const char* what;
        // A function and not a finished Release, because TempDir makes Release impossible to copy
        // or move. The returned object is built directly in the caller's variable, and each
        // package is made when its case is reached.
        std::function<Release()> make;
    };
    const Case cases[] = {
        {"signed by another key",
         [&] { return Release(stranger, "1.3", test::programFiles("1.3")); }},
        {"manifest version differs from VERSION",
         [&] { return Release(key, "1.3", test::programFiles("1.3"), 1.0, "1.4"); }},
        {"entry ../x",
         [&] {
             auto files = test::programFiles("1.3");
             files["../x"] = "x";
             return Release(key, "1.3", files);
         }},
    };
    for (const auto& c : cases) {
        // A new server and PC for each case, since a PC remembers the release it refused.
        UpdateServer server;
        Pc pc;
        pc.trust(key);
        Release release = c.make();
        server.publish(release);
        EXPECT_EQ(checkForUpdate(pc.setup(server)), CheckOutcome::Refused) << c.what;
        EXPECT_TRUE(pc.versions().empty()) << c.what;
        EXPECT_TRUE(loadUpdateState(pc.home / kStateFileName).pending.empty()) << c.what;
        // The home folder itself is the installed program, so the PC goes on running what it had.
        EXPECT_EQ(ReleaseSwitch(pc.home.path()).programFolder(), pc.home.path()) << c.what;
        // Not downloaded again while the manifest stays (even without the validators).
        UpdateState state = loadUpdateState(pc.home / kStateFileName);
        // Without the ETag the server sends the full manifest again, so the refusal must be
        // recognised from the saved state and not from a 304.
        state.etag.clear();
        saveUpdateState(pc.home / kStateFileName, state);
        const int packages = server.packageRequests;
        EXPECT_EQ(checkForUpdate(pc.setup(server)), CheckOutcome::RefusedBefore) << c.what;
        EXPECT_EQ(server.packageRequests, packages) << c.what;
    }

    // A package with one byte changed on the server.
    UpdateServer server;
    Pc pc;
    pc.trust(key);
    Release release(key, "1.3", test::programFiles("1.3"));
    std::string bytes = test::readText(release.package);
    // Flipping the lowest bit is sure to change the byte, whatever its value, and keeps the
    // length. The manifest was signed when the Release was made, so it still describes the
    // original bytes.
    bytes[bytes.size() / 2] ^= 1;
    std::ofstream(release.package, std::ios::binary | std::ios::trunc) << bytes;
    server.publish(release);
    EXPECT_EQ(checkForUpdate(pc.setup(server)), CheckOutcome::Refused);
    EXPECT_TRUE(pc.versions().empty());

    // A lower version is not even downloaded.
    Release lower(key, "1.1", test::programFiles("1.1"));
    // Same server and PC as above, but the new revision no longer matches an ETag saved earlier,
    // so the PC gets this manifest in full.
    server.publish(lower.manifest, lower.package);
    const int packages = server.packageRequests;
    EXPECT_EQ(checkForUpdate(pc.setup(server)), CheckOutcome::NothingNew);
    EXPECT_EQ(server.packageRequests, packages);
}

TEST(UpdateCheck, ADroppedDownloadCompletesOnTheNextTry) {
    UpdateServer server;
    test::SigningKey key;
    Pc pc;
    pc.trust(key);
    auto files = test::programFiles("1.3");
    files["big.bin"] = std::string(3 << 20, 'b');
    Release release(key, "1.3", files);
    server.publish(release);
    server.dropsLeft = 1;

    // Interrupted and not Refused: a broken connection says nothing against the release, so the
    // next check may try it again.
    EXPECT_EQ(checkForUpdate(pc.setup(server)), CheckOutcome::Interrupted);
    EXPECT_TRUE(pc.versions().empty());
    EXPECT_TRUE(loadUpdateState(pc.home / kStateFileName).pending.empty());
    // Staged also shows that the unchanged manifest, whose ETag is still the same, did not end
    // this check early.
    EXPECT_EQ(checkForUpdate(pc.setup(server)), CheckOutcome::Staged);
    // The first request asked for the whole package; the second asks for a range, continuing from
    // the part that was kept.
    EXPECT_EQ(server.rangeRequests, 1);
    EXPECT_EQ(pc.versions(), std::vector<std::string>{"1.3"});
}

TEST(UpdateCheck, RolloutReachesThePcsBelowIt) {
    UpdateServer server;
    test::SigningKey key;
    Release release(key, "1.3", test::programFiles("1.3"), 0.5);
    server.publish(release);
    struct Case {
        std::string deviceId;
        CheckOutcome outcome;
    };
    // Read as a fraction of the whole hexadecimal range, 7fffffff00 lies just below the rollout of
    // 0.5 and is served, while 80000000aa lies just above it and has to wait. Each id gets a new
    // Pc, so the first result cannot influence the second.
    for (const auto& c :
         {Case{"7fffffff00", CheckOutcome::Staged}, Case{"80000000aa", CheckOutcome::NotYet}}) {
        Pc pc;
        pc.trust(key);
        EXPECT_EQ(checkForUpdate(pc.setup(server, c.deviceId)), c.outcome) << c.deviceId;
    }
}

TEST(UpdateCheck, AnUnchangedManifestCostsOneSmallRequest) {
    // The 304's size on the wire, read from a raw socket exchange with the same headers.
    UpdateServer server;
    test::SigningKey key;
    Pc pc;
    pc.trust(key);
    // Offers the version that is already running: the check fetches the manifest, finds nothing to
    // do and still saves the ETag used below.
    Release release(key, "1.2", test::programFiles("1.2"));
    server.publish(release);
    EXPECT_EQ(checkForUpdate(pc.setup(server)), CheckOutcome::NothingNew);
    const UpdateState state = loadUpdateState(pc.home / kStateFileName);
    ASSERT_FALSE(state.etag.empty());

    httplib::Client client(server.origin());
    std::size_t answerBytes = 0;
    const auto res = client.Get("/kavrin/update/manifest.json", {{"If-None-Match", state.etag}});
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 304);
    for (const auto& [name, value] : res->headers) {
        // The 4 bytes are the colon and space after the name and the line break after the value.
        answerBytes += name.size() + value.size() + 4;
    }
    // Rounded up: "HTTP/1.1 304 Not Modified" with its line break takes 27 bytes, and the empty
    // line after the headers 2 more.
    answerBytes += 40 + res->body.size();  // the status line
    EXPECT_LE(answerBytes, 1024u);
    // Read after the client's own request above, so that the difference is what the check alone
    // sent.
    const int before = server.manifestRequests;
    EXPECT_EQ(checkForUpdate(pc.setup(server)), CheckOutcome::Unchanged);
    EXPECT_EQ(server.manifestRequests, before + 1);
}

// The updater's requests verify certificates except for the dashboard's own origin: scheme,
// host and port, as the browser windows and the downloads do.
TEST(UpdateHttp, CertificatesAreCheckedExceptTheDashboardServers) {
    test::TempDir certificates;
    ASSERT_TRUE(test::writeSelfSignedCertificate(certificates.path()));
    httplib::SSLServer server((certificates.path() / "cert.pem").c_str(),
                              (certificates.path() / "key.pem").c_str());
    server.Get("/kavrin/update/manifest.json", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("{}", "application/json");
    });
    // Bound before the thread starts, because the addresses below need the port.
    const int port = server.bind_to_any_port("127.0.0.1");
    std::thread serving([&] { server.listen_after_bind(); });
    const std::string origin = "https://127.0.0.1:" + std::to_string(port);
    // The request goes to the same server each time; what varies is the address passed as the
    // dashboard's.
    const auto get = [&](const std::string& dashboard) {
        return httpGet(
            origin + "/kavrin/update/manifest.json", {},
            [](const HttpAnswer&, const char*, std::size_t) { return true; }, DownloadLimits{},
            Origin::fromUrl(dashboard));
    };
    // Each address differs from the server's origin in one part: the port, then the scheme, then
    // the host. One difference is enough for the self-signed certificate to be checked and
    // rejected.
    for (const std::string& other :
         {"https://127.0.0.1:" + std::to_string(test::refusedPort()) + "/kavrin/",
          "http://127.0.0.1:" + std::to_string(port) + "/kavrin/",
          std::string("https://dashboard.example:") + std::to_string(port) + "/kavrin/"}) {
        EXPECT_THROW(get(other), UpdateError) << other;
    }
    // With scheme, host and port equal, the same certificate is accepted; the path plays no part
    // in the comparison.
    EXPECT_EQ(get(origin + "/kavrin/").status, 200);
    // listen_after_bind returns once the server is stopped, so joining first would wait forever.
    server.stop();
    serving.join();
}

}  // namespace
}  // namespace kavrin::update

namespace kavrin::update {
namespace {

// The publishing tool's manifest, made with the openssl command line, is taken by the program.
TEST(MakeUpdateScript, ItsManifestIsTakenThroughTheServer) {
    test::TempDir dir;
    const auto key = dir / "update.key";
    const auto run = [](const std::string& command) { return std::system(command.c_str()); };
    // The single quotes keep paths with spaces whole in the shell. Later steps need this key, so a
    // failure ends the test here.
    ASSERT_EQ(run("openssl genpkey -algorithm ed25519 -out '" + key.string() + "' 2>/dev/null"), 0);
    Pc pc;
    // Made beforehand, as openssl does not create the folder of its output file.
    std::filesystem::create_directories(pc.home / kKeysFolderName);
    // The PC receives the public half alone; the private key stays with the publishing side.
    ASSERT_EQ(run("openssl pkey -in '" + key.string() + "' -pubout -out '" +
                  (pc.home / kKeysFolderName / "fleet.pem").string() + "'"),
              0);
    const auto package = dir / "package.zip";
    test::writeZip(package, test::programFiles("1.3.1"));
    const auto manifestFile = dir / "manifest.json";
    // The script prints the manifest to its standard output, which the shell redirects into the
    // file.
    ASSERT_EQ(run("bash '" KAVRIN_SOURCE_DIR "/scripts/make-update.sh' '" + package.string() +
                  "' 1.3.1 '" + key.string() + "' 1 > '" + manifestFile.string() + "'"),
              0);
    // Naming the package of 1.3.1 as 1.4 has to end with a non-zero exit code.
    EXPECT_NE(run("bash '" KAVRIN_SOURCE_DIR "/scripts/make-update.sh' '" + package.string() +
                  "' 1.4 '" + key.string() + "' 2>/dev/null >/dev/null"),
              0);

    UpdateServer server;
    // publish() writes the parsed JSON out anew, so the PC gets the script's fields but not
    // necessarily its exact text, and the signature has to hold for that too.
    server.publish(parseJsonOrNull(test::readText(manifestFile)), package);
    EXPECT_EQ(checkForUpdate(pc.setup(server)), CheckOutcome::Staged);
    EXPECT_EQ(pc.versions(), std::vector<std::string>{"1.3.1"});
}

}  // namespace
}  // namespace kavrin::update
