// Writes the TypeScript check that the page API's declarations (hxapi.d.ts) name exactly the
// functions of the program's table: every function is declared as a method and as a name that
// `invoke` takes, and neither declares a name the table lacks. Compiled with the declarations,
// the check fails to type-check wherever the two differ.
#include <fstream>
#include <iostream>
#include <string>

#include "core/api/page_api.h"

namespace {

std::string tableCheck() {
    std::string names;
    std::string signatures;
    for (const kavrin::PageFunction& function : kavrin::PageApi::pageFunctions()) {
        const std::string quoted = std::string("'") + function.name + "'";
        names += (names.empty() ? "" : "\n  | ") + quoted;
        signatures += "  (name: " + quoted + ", data?: any): any;\n";
    }
    return "// Made by the build from the program's table of page functions.\n"
           "type HxTableFunction =\n  " +
           names +
           ";\n\n"
           "type HxDeclaredFunction = Exclude<keyof HxApi, 'invoke'>;\n"
           "/** Functions of the table that HxApi does not declare: none. */\n"
           "const hxUndeclared: {\n"
           "  [Name in Exclude<HxTableFunction, HxDeclaredFunction>]: 'undeclared';\n"
           "} = {};\n"
           "/** Methods of HxApi that the table lacks: none. */\n"
           "const hxNotInTheTable: {\n"
           "  [Name in Exclude<HxDeclaredFunction, HxTableFunction>]: 'not in the table';\n"
           "} = {};\n\n"
           "/** `invoke` by each name of the table. */\n"
           "interface HxTableInvoke {\n" +
           signatures +
           "}\n"
           "declare const hxTableInvoke: HxTableInvoke;\n"
           "/** Every function of the table can be invoked by its name. */\n"
           "const hxInvokeTakesTheTable: HxTableInvoke = hxapi.invoke;\n"
           "/** `invoke` is declared for no name the table lacks. */\n"
           "const hxInvokeTakesNothingElse: HxApi['invoke'] = hxTableInvoke;\n";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: " << argv[0] << " OUTPUT.ts\n";
        return 2;
    }
    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    out << tableCheck();
    out.close();
    if (!out) {
        std::cerr << "cannot write " << argv[1] << "\n";
        return 1;
    }
    return 0;
}
