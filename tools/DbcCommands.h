#pragma once
// varnel-cli dbc, decode --dbc and encode --dbc: a DBC file's messages listed, frames read as
// its signals, and a message's frame built from signal values. The commands write to the
// streams they are given, so they run in-process as well as in the program; text goes out as
// the UTF-8 the reader made of the file, whatever the locale.

#include <iosfwd>
#include <string>
#include <vector>

// Whether the command's arguments (after "encode" or "decode") ask for the DBC form: they hold
// --dbc. The typed field forms never do (their first argument is a type name).
bool IsDbcForm(const std::vector<std::string>& args);

// command: "dbc", "decode" or "encode"; args: what follows the command on the line. in is read
// only by decode without FRAME arguments. Gives the exit status: 0 done; 1 decode read a line of
// standard input it could not decode (the others were decoded) or the output could not be
// written; 2 a bad command line, a refused file, a bad FRAME or a refused encode (nothing
// printed on out).
int DbcCommand(const std::string& command, const std::vector<std::string>& args, std::istream& in,
               std::ostream& out, std::ostream& err);
