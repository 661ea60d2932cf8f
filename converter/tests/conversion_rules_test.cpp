/*
 * Checks the converter's plain rules on names and arguments, with no window, control or server
 * involved. Most tests walk a table of inputs and expected results, and many name the input when a
 * row fails.
 */
#include <gtest/gtest.h>

#include "converter/logic/conversion_rules.h"
#include "converter/logic/forced_delete.h"
#include "converter/logic/start_mode.h"

namespace mirvox {
namespace {

TEST(ConversionRules, EachEntryPointHasItsExtensionAndCaption) {
    struct Case {
        ConversionTarget target;
        std::string saveExt;
        std::string caption;
    };
    // An extension handed to eDrawingsTarget is kept exactly as given, so "easm" does not gain a
    // dot.
    const Case cases[] = {
        {htmlTarget(), ".html", "转化成HTML"},
        {stlTarget(), ".stl", "转化成STL"},
        {eDrawingsTarget(".eprt"), ".eprt", "转化成eDrawings"},
        {eDrawingsTarget("easm"), "easm", "转化成eDrawings"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.target.saveExt, c.saveExt);
        EXPECT_EQ(c.target.caption, c.caption);
    }
}

TEST(ConversionRules, TargetNameAppendsTheExtension) {
    EXPECT_EQ(targetName("C:\\docs\\part.sldprt", ".html"), "C:\\docs\\part.sldprt.html");
    // Nothing is inserted between name and extension: "part.sldprt" and "eprt" join to
    // "part.sldprteprt".
    EXPECT_EQ(targetName("part.sldprt", "eprt"), "part.sldprteprt");
    EXPECT_EQ(targetName("noext", ".stl"), "noext.stl");
}

TEST(ConversionRules, ExtractFileExtTakesTheTextFromTheLastDot) {
    // A backslash, slash or colon after the last dot means there is no extension, so the dot in
    // "C:\dir.x\file" does not count. A dot at the very end yields just ".", and a name that
    // begins with a dot is all extension.
    const std::pair<std::string, std::string> cases[] = {
        {"C:\\d\\A.SLDPRT", ".SLDPRT"},
        {"a.b.sldasm", ".sldasm"},
        {"noext", ""},
        {"C:\\dir.x\\file", ""},
        {"/dir.x/file", ""},
        {"C:file", ""},
        {"name.", "."},
        {"C:\\d\\.hidden", ".hidden"},
        {"", ""},
    };
    for (const auto& [name, ext] : cases) {
        EXPECT_EQ(fileExtension(name), ext) << name;
    }
}

TEST(ConversionRules, SolidWorksExtensionsIgnoreAsciiCase) {
    // The whole text must match, dot included: a missing dot, a trailing space, an extra letter or
    // a shortened form is refused.
    const std::pair<std::string, bool> cases[] = {
        {".sldprt", true},   {".SLDPRT", true},   {".SlDaSm", true}, {".slddrw", true},
        {".eprt", false},    {".easm", false},    {".edrw", false},  {"sldprt", false},
        {".sldprt ", false}, {".sldprtx", false}, {"", false},       {".sld", false},
    };
    for (const auto& [ext, expected] : cases) {
        EXPECT_EQ(isSolidWorksExt(ext), expected) << ext;
    }
}

TEST(ForcedDeletePath, LongPathPrefixOnlyForDrivePaths) {
    // The prefix lifts the usual Windows path length limit, but it needs a full path. Relative,
    // network, empty and already prefixed paths therefore come back unchanged.
    const std::pair<std::string, std::string> cases[] = {
        {"C:\\docs\\a.sldprt.All Reviews.markup", "\\\\?\\C:\\docs\\a.sldprt.All Reviews.markup"},
        {"\\\\?\\C:\\docs\\a.markup", "\\\\?\\C:\\docs\\a.markup"},
        {"\\\\server\\share\\a.markup", "\\\\server\\share\\a.markup"},
        {"relative\\a.markup", "relative\\a.markup"},
        {"", ""},
    };
    for (const auto& [path, expected] : cases) {
        EXPECT_EQ(longPathForm(path), expected) << path;
    }
}

TEST(StartMode, SwitchesAfterEitherPrefixInAnyCase) {
    using Args = std::vector<std::string>;
    // A switch needs exactly one "/" or "-" and the complete word; anything else counts as Plain,
    // a document name included. In both rows with two switches the second one decides.
    const std::pair<Args, StartMode> cases[] = {
        {{}, StartMode::Plain},
        {{"/regserver"}, StartMode::RegServer},
        {{"-RegServer"}, StartMode::RegServer},
        {{"/unregserver"}, StartMode::UnregServer},
        {{"-UNREGSERVER"}, StartMode::UnregServer},
        {{"-Embedding"}, StartMode::Automation},
        {{"/EMBEDDING"}, StartMode::Automation},
        {{"/automation"}, StartMode::Automation},
        {{"regserver"}, StartMode::Plain},
        {{"--regserver"}, StartMode::Plain},
        {{"/regserverx"}, StartMode::Plain},
        {{"/"}, StartMode::Plain},
        {{"C:\\docs\\part.sldprt"}, StartMode::Plain},
        {{"/regserver", "-Embedding"}, StartMode::Automation},
        {{"/unregserver", "/regserver"}, StartMode::RegServer},
    };
    for (const auto& [args, mode] : cases) {
        // Only the first argument is printed, so a failing row with two switches shows just its
        // first.
        EXPECT_EQ(startModeFromArguments(args), mode)
            << (args.empty() ? std::string("(none)") : args.front());
    }
}

}  // namespace
}  // namespace mirvox
