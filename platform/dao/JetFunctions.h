// The functions of the old engine as SQLite functions with the old results: IIf, Nz, the
// conversions (CLng rounds half to even), the date functions over the stored 'YYYY-MM-DD HH:MM:SS'
// texts, Format, the text functions, the aggregates First, Last, StDev and Var, and the helpers the
// rewriter calls for operators SQLite reads differently (JetConcat, JetAdd, JetSub, JetMod,
// JetIntDiv, JetPow, JetLike).
#pragma once

struct sqlite3;

namespace dao {

class JetFunctions {
public:
    // Registers every function on the connection. Names are those of the old engine; where SQLite
    // has a built-in of the same name and number of arguments (round, trim, abs, instr, date(),
    // time(), format), this one replaces it on that connection.
    static void registerAll(sqlite3* db);
};

}  // namespace dao
