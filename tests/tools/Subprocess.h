#pragma once
// A child process with its stdout and stderr captured, for end-to-end tests of the tools. Every
// wait has a time limit, and a child still running when the object goes away is killed, so a
// hung tool fails its test instead of hanging the run.

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

class Subprocess {
public:
    explicit Subprocess(const std::vector<std::string>& argv);
    ~Subprocess();
    Subprocess(const Subprocess&) = delete;
    Subprocess& operator=(const Subprocess&) = delete;

    bool Started() const { return pid_ > 0; }
    void Signal(int sig);

    // The next whole line of stdout (without its line break); false when none came in time.
    bool ReadLine(std::string& line, std::chrono::milliseconds limit);
    // Reads output for the given time (less when both streams end).
    void Pump(std::chrono::milliseconds limit);
    // Waits for the exit and gives the exit status; on timeout kills the child and gives
    // kTimedOut. A child ended by a signal gives 128 + the signal.
    int Wait(std::chrono::milliseconds limit);
    static constexpr int kTimedOut = -1;

    // stdout not yet taken by ReadLine, and all of stderr.
    std::string Stdout() const { return out_.substr(outTaken_); }
    const std::string& Stderr() const { return err_; }

private:
    bool PumpOnce(int timeoutMs);

    pid_t pid_ = -1;
    int outFd_ = -1;
    int errFd_ = -1;
    int status_ = kTimedOut;
    bool exited_ = false;
    std::string out_;
    size_t outTaken_ = 0;
    std::string err_;
};

struct ToolResult {
    int status;
    std::string out;
    std::string err;
};

// Runs a tool to its end (killed after the limit).
ToolResult RunTool(const std::vector<std::string>& argv,
                   std::chrono::milliseconds limit = std::chrono::seconds(30));
