// A library that the stub browser module needs and that is never installed beside it.
int kavrinAbsentLibraryValue() {
    return 7;
}
