/*
 * Runs a program as a child process with stdin from /dev/null, and captures stdout and stderr
 * through pipes into out_ and err_. PumpOnce polls both pipes, appends whatever is readable, and
 * closes a pipe at end of file or on error. Pump, ReadLine and Wait repeat it against deadlines.
 * Wait reaps the child, maps its status, then drains the pipes, and the destructor kills and reaps
 * a child that was never waited for. RunTool is the one-call form.
 */
#include "Subprocess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

Subprocess::Subprocess(const std::vector<std::string>& argv) {
    // Everything the child needs is prepared before fork: the test process may have threads.
    std::vector<char*> args;
    // The char pointers point into argv's strings, which outlive the exec in the child.
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    int out[2], err[2];
    // O_CLOEXEC keeps these ends from leaking into other programs. dup2 clears the flag on
    // descriptors 0, 1 and 2 in the child.
    if (pipe2(out, O_CLOEXEC) != 0) return;
    if (pipe2(err, O_CLOEXEC) != 0) {
        close(out[0]);
        close(out[1]);
        return;
    }
    const int devNull = open("/dev/null", O_RDONLY | O_CLOEXEC);
    pid_ = fork();
    if (pid_ == 0) {
        dup2(devNull, 0);
        dup2(out[1], 1);
        dup2(err[1], 2);
        execv(args[0], args.data());
        // This is reached only when execv fails. _exit skips the parent's atexit handlers and
        // stream flushing, and the status becomes 127.
        _exit(127);
    }
    // The parent must close its write ends, or the read ends would never report end of file after
    // the child exits.
    close(devNull);
    close(out[1]);
    close(err[1]);
    outFd_ = out[0];
    errFd_ = err[0];
    if (pid_ < 0) {
        close(outFd_);
        close(errFd_);
        outFd_ = errFd_ = -1;
    }
}

// Killing and reaping here leaves no zombie behind when Wait was never called or timed out early.
Subprocess::~Subprocess() {
    if (pid_ > 0 && !exited_) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    if (outFd_ >= 0) close(outFd_);
    if (errFd_ >= 0) close(errFd_);
}

void Subprocess::Signal(int sig) {
    if (pid_ > 0 && !exited_) kill(pid_, sig);
}

bool Subprocess::PumpOnce(int timeoutMs) {
    pollfd fds[2];
    int n = 0;
    if (outFd_ >= 0) fds[n++] = {outFd_, POLLIN, 0};
    if (errFd_ >= 0) fds[n++] = {errFd_, POLLIN, 0};
    if (n == 0) return false;
    // A timeout or a poll error counts as still running, and nothing is read.
    if (poll(fds, static_cast<nfds_t>(n), timeoutMs) <= 0) return true;
    for (int i = 0; i < n; ++i) {
        if (fds[i].revents == 0) continue;
        char buffer[4096];
        const ssize_t got = read(fds[i].fd, buffer, sizeof buffer);
        if (got > 0) {
            (fds[i].fd == outFd_ ? out_ : err_).append(buffer, static_cast<size_t>(got));
        } else if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
            int& fd = fds[i].fd == outFd_ ? outFd_ : errFd_;
            close(fd);
            fd = -1;
        }
    }
    return true;
}

// This loops until the deadline passes or both pipes are closed.
void Subprocess::Pump(std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (true) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0 || !PumpOnce(static_cast<int>(left.count()))) return;
    }
}

// outTaken_ marks the first unread byte of out_. The returned line leaves out its newline, and a
// trailing partial line stays buffered. Polls last at most 100 ms each.
bool Subprocess::ReadLine(std::string& line, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (true) {
        const size_t end = out_.find('\n', outTaken_);
        if (end != std::string::npos) {
            line = out_.substr(outTaken_, end - outTaken_);
            outTaken_ = end + 1;
            return true;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0 || !PumpOnce(static_cast<int>(std::min<long>(left.count(), 100)))) return false;
    }
}

int Subprocess::Wait(std::chrono::milliseconds limit) {
    if (pid_ <= 0) return kTimedOut;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!exited_) {
        int status = 0;
        const pid_t r = waitpid(pid_, &status, WNOHANG);
        if (r == pid_) {
            exited_ = true;
            // A signal death maps to 128 + the signal number, for example SIGKILL (9) gives 137.
            status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            break;
        }
        // On timeout the child is killed and reaped, and kTimedOut is returned instead of an exit
        // status.
        if (std::chrono::steady_clock::now() >= deadline) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
            exited_ = true;
            status_ = kTimedOut;
            break;
        }
        // Draining while waiting stops a chatty child from blocking on a full pipe. The sleep
        // covers the case where both pipes are already closed.
        if (!PumpOnce(10)) usleep(10000);
    }
    // Collect what is left in the pipes.
    Pump(std::chrono::milliseconds(2000));
    return status_;
}

// This runs argv to completion or the limit, then returns the status with all captured output.
ToolResult RunTool(const std::vector<std::string>& argv, std::chrono::milliseconds limit) {
    Subprocess p(argv);
    const int status = p.Wait(limit);
    return {status, p.Stdout(), p.Stderr()};
}
