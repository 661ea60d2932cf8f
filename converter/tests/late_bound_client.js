// A late-bound client of the Mirvox conversion server, run by the Windows Script Host (cscript).
// It prints every check that fails and ends with exit code 0 only when all of them passed.
var failures = [];

function check(passed, what) {
    if (!passed) {
        failures.push(what);
    }
}

function writeFile(fso, path, text) {
    var file = fso.CreateTextFile(path, true);
    file.WriteLine(text);
    file.Close();
}

// How many saves the substitute viewer control was asked for with this source.
function savesOf(fso, source) {
    var journal = source + ".substitute.log";
    if (!fso.FileExists(journal)) {
        return 0;
    }
    var file = fso.OpenTextFile(journal, 1);
    var saves = 0;
    while (!file.AtEndOfStream) {
        if (file.ReadLine().indexOf("save ") === 0) {
            saves++;
        }
    }
    file.Close();
    return saves;
}

function run() {
    var fso = new ActiveXObject("Scripting.FileSystemObject");
    var folder = fso.BuildPath(fso.GetSpecialFolder(2).Path, fso.GetTempName());
    fso.CreateFolder(folder);
    try {
        var part = fso.BuildPath(folder, "Bracket.SLDPRT");
        var assembly = fso.BuildPath(folder, "Housing.easm");
        writeFile(fso, part, "a SolidWorks part");
        writeFile(fso, assembly, "an eDrawings assembly");

        var server = new ActiveXObject("Mirvox.eDrawings2021X64Intf");
        check(server.IsMarkupModified === false, "IsMarkupModified reads false on a new object");

        check(server.SaveAsHTML(part) === true, "SaveAsHTML returns true");
        check(fso.FileExists(part + ".html"), "the page is written to <source>.html");
        check(savesOf(fso, part) === 1, "a SolidWorks source is saved once");

        check(server.SaveAseDrawings(assembly, ".eprt") === true, "SaveAseDrawings returns true");
        check(fso.FileExists(assembly + ".eprt"), "the file is written to <source>.eprt");
        check(savesOf(fso, assembly) === 2, "an eDrawings source is saved twice");

        check(server.IsMarkupModified === false, "IsMarkupModified reads false after conversions");
        server = null;
        CollectGarbage();
    } finally {
        fso.DeleteFolder(folder, true);
    }
}

try {
    run();
} catch (e) {
    failures.push("exception: " + e.message + " (" + e.number + ")");
}
for (var i = 0; i < failures.length; i++) {
    WScript.Echo("FAILED: " + failures[i]);
}
WScript.Quit(failures.length === 0 ? 0 : 1);
