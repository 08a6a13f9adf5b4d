#pragma once
// A pseudo-terminal pair for the adapter's side of a simulated serial link. The pair is raw from
// the start (a new pair is cooked: echo and CR/LF translation would alter packages), and the
// creating side keeps its own slave descriptor open, so its master never sees a hang-up while
// the program on the slave side is closed or reopening.

#include <string>

class PseudoTerminal {
public:
    PseudoTerminal() = default;
    ~PseudoTerminal();
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    // False with error set when the pair cannot be made.
    bool Open(std::string& error);
    void Close();

    // The adapter's end, non-blocking.
    int Master() const { return master_; }
    // Our own descriptor of the program's end; writing to it reaches the master as if the
    // program had sent it.
    int Slave() const { return slave_; }
    const std::string& SlavePath() const { return slavePath_; }

private:
    int master_ = -1;
    int slave_ = -1;
    std::string slavePath_;
};
