// A browser module that needs a library the machine lacks, as on a machine without the engine.
int kavrinAbsentLibraryValue();

extern "C" int kavrinStubModuleValue() {
    return kavrinAbsentLibraryValue();
}
