#pragma once
// varnel-cli encode and decode: the typed field codec for scripts and for checking a data-group
// page's or a series' layout by hand. Pure functions of their arguments, so the whole command
// can be run in-process; the program only prints what they give.

#include <string>
#include <vector>

struct FieldCommandResult {
    int status = 0;   // 0 done, 2 a bad type, list, value or frame (nothing printed on stdout)
    std::string out;  // what goes to stdout
    std::string err;  // notes and the error message, for stderr
};

// args: TYPE LIST VALUE, one triple or more. The triples are packed in order into one message
// whose data bytes start at 0, as a data-group page packs a row; out is the eight data bytes in
// hexadecimal and the length (the lists' lengths added up, 8 when more), as in
// "34 12 FF 00 00 00 00 00 len=3".
FieldCommandResult EncodeCommand(const std::vector<std::string>& args);

// args: TYPE LIST FRAME, FRAME in the send syntax (123#DEADBEEF); out is the field's value as a
// signed 64-bit decimal, as a chart reads it before scaling.
FieldCommandResult DecodeCommand(const std::vector<std::string>& args);
