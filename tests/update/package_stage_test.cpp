// Taking a package: real zip archives signed by a key the test makes, checked and unpacked
// beside the running version.
#include <gtest/gtest.h>

#include <functional>

#include "core/update/package_stage.h"
#include "core/update/trusted_keys.h"
#include "core/update/update_error.h"
#include "core/update/update_manifest.h"
#include "support/temp_dir.h"
#include "update_fixture.h"

namespace kavrin::update {
namespace {

// Runs stagePackage on packages that the tests zip and sign themselves, with 1.2 as the running
// version. Each run starts from a new home folder: the public key goes into its key folder, the
// zip is written, and a manifest is signed for that zip. The parsed manifest and the loaded keys
// are then handed to stagePackage, and the tests look at what it left in the versions folder. One
// further test covers how the trusted keys are loaded and used.
struct Folders {
    // Must stay the first member: the paths below are built from it, and members are initialised
    // in order of declaration.
    test::TempDir home;
    std::filesystem::path keys = home / "update-keys";
    std::filesystem::path versions = home / "versions";
    std::filesystem::path package = home / "package.zip";
};

// Everything in the versions folder, names only.
std::vector<std::string> versionEntries(const std::filesystem::path& versions) {
    std::vector<std::string> names;
    // With an error code, a missing versions folder gives an empty list instead of an exception,
    // as when a refusal comes before the folder is made.
    std::error_code ignored;
    for (const auto& e : std::filesystem::directory_iterator(versions, ignored)) {
        names.push_back(e.path().filename().string());
    }
    return names;
}

TEST(PackageStage, AVerifiedPackageIsUnpackedBesideTheRunningVersion) {
    Folders f;
    test::SigningKey key;
    key.writePublicKey(f.keys / "fleet.pem");
    // The zip has to exist before the manifest is signed, since the manifest describes this file.
    test::writeZip(f.package, test::programFiles("1.3.0"));
    const auto manifest =
        parseManifest(toJsonText(test::signedManifest(f.package, key, {"1.3.0"})));
    const TrustedKeys keys = TrustedKeys::load(f.keys);
    ASSERT_EQ(keys.size(), 1u);

    const auto folder =
        stagePackage({manifest, f.package, keys, *DottedVersion::parse("1.2"), f.versions});
    EXPECT_EQ(folder, f.versions / "1.3.0");
    EXPECT_EQ(test::readText(folder / "VERSION"), "1.3.0\n");
    EXPECT_EQ(test::readText(folder / "locales" / "zh-CN.pak"), "pak");
    // The exact list also shows that no temporary folder or file stays beside the new version.
    EXPECT_EQ(versionEntries(f.versions), std::vector<std::string>{"1.3.0"});
}

// Each case names a piece of text that the error must contain, so a refusal for another reason
// fails the test too.
TEST(PackageStage, EveryRefusalLeavesNothingBehind) {
    test::SigningKey key;
    test::SigningKey stranger;
    struct Case {
        const char* what;
        std::string manifestVersion;
        std::map<std::string, std::string> files;
        std::function<void(const std::filesystem::path&)> afterSigning;  // on the package
        const test::SigningKey* signer;
        std::string reason;  // part of the error's text
    };
    // The map is taken by value, so each case changes its own copy of the program's files.
    auto withEntry = [](std::map<std::string, std::string> files, const std::string& name) {
        files[name] = "x";
        return files;
    };
    auto without = [](std::map<std::string, std::string> files, const std::string& name) {
        files.erase(name);
        return files;
    };
    const Case cases[] = {
        {"one byte changed", "1.3", test::programFiles("1.3"),
         [](const std::filesystem::path& p) {
             // Opening for both reading and writing keeps the existing content. One byte at offset
             // 40 is overwritten and the length stays the same.
             std::fstream file(p, std::ios::binary | std::ios::in | std::ios::out);
             file.seekp(40);
             const char c = 'Z';
             file.write(&c, 1);
         },
         &key, "SHA-256"},
        {"signed by another key", "1.3", test::programFiles("1.3"), nullptr, &stranger, "签名"},
        {"lower version", "1.1", test::programFiles("1.1"), nullptr, &key, "不高于"},
        {"same version", "1.2.0", test::programFiles("1.2.0"), nullptr, &key, "不高于"},
        {"manifest version differs from VERSION", "1.4", test::programFiles("1.3"), nullptr, &key,
         "VERSION"},
        {"entry ../x", "1.3", withEntry(test::programFiles("1.3"), "../x"), nullptr, &key, "../x"},
        {"entry with a drive", "1.3", withEntry(test::programFiles("1.3"), "C:/x"), nullptr, &key,
         "C:/x"},
        {"no VERSION", "1.3", without(test::programFiles("1.3"), "VERSION"), nullptr, &key,
         "VERSION"},
        {"no program file", "1.3",
         without(test::programFiles("1.3"), defaultProgramFiles().front()), nullptr, &key,
         defaultProgramFiles().front()},
    };
    for (const auto& c : cases) {
        Folders f;
        // The trusted key is the same in each case, which makes the package signed by `stranger`
        // one without a valid signature.
        key.writePublicKey(f.keys / "fleet.pem");
        test::writeZip(f.package, c.files);
        const auto manifest = parseManifest(
            toJsonText(test::signedManifest(f.package, *c.signer, {c.manifestVersion})));
        // Changed after signing, so the manifest still describes the original bytes.
        if (c.afterSigning) {
            c.afterSigning(f.package);
        }
        const TrustedKeys keys = TrustedKeys::load(f.keys);
        // Parsing the manifest and loading the keys stay outside the try block: the refusal has to
        // come from stagePackage. An exception of another type is not caught and fails the test.
        try {
            stagePackage({manifest, f.package, keys, *DottedVersion::parse("1.2"), f.versions});
            ADD_FAILURE() << c.what << ": accepted";
        } catch (const UpdateError& error) {
            EXPECT_NE(std::string(error.what()).find(c.reason), std::string::npos)
                << c.what << ": " << error.what();
        }
        EXPECT_TRUE(versionEntries(f.versions).empty()) << c.what;
        // Unpacked relative to the versions folder, "../x" would land here; relative to a folder
        // inside it, the file would show up in the listing above.
        EXPECT_FALSE(std::filesystem::exists(f.home / "x")) << c.what;
    }
}

TEST(TrustedKeys, OnlyEd25519PublicKeysCount) {
    test::TempDir dir;
    EXPECT_TRUE(TrustedKeys::load(dir / "missing").empty());
    std::filesystem::create_directories(dir / "keys");
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // keys are loaded.
    std::ofstream(dir / "keys" / "junk.pem") << "-----BEGIN PUBLIC KEY-----\nAAAA\n";
    EXPECT_TRUE(TrustedKeys::load(dir / "keys").empty());
    test::SigningKey key;
    key.writePublicKey(dir / "keys" / "a.pem");
    const TrustedKeys keys = TrustedKeys::load(dir / "keys");
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_TRUE(keys.verifies("text", key.sign("text")));
    EXPECT_FALSE(keys.verifies("text!", key.sign("text")));
    // An Ed25519 signature has 64 bytes, so this one has the right length and must fail on its
    // content.
    EXPECT_FALSE(keys.verifies("text", std::string(64, '\0')));
}

}  // namespace
}  // namespace kavrin::update
