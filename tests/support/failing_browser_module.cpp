// A browser module that fails at once: the crash loop of the watchman tests.
namespace kavrin {
class ParamBag;
}

extern "C" __attribute__((visibility("default"))) int kavrinBrowserMain(int, char**,
                                                                        const kavrin::ParamBag*) {
    return 1;
}
