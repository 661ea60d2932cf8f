// A browser module that fails at once: the crash loop of the watchman tests.
namespace kavrin {
struct CommandLine;
}

extern "C" __attribute__((visibility("default"))) int kavrinBrowserMain(
    int, char**, const kavrin::CommandLine*) {
    return 1;
}
