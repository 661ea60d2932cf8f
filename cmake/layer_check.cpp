// Nothing of its own: the library linked in whole beside it must resolve every symbol it uses
// from the libraries it names.
