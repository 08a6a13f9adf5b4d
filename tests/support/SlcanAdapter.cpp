/*
 * Runs an AdapterEngine forced into SLCAN mode on its own thread and records what its observers
 * report. Each command line goes to commands_, and each frame goes to frames_ with its
 * steady_clock arrival time, both under lock_. Commands and Frames return copies taken under that
 * same lock.
 */
#include "SlcanAdapter.h"

namespace {

AdapterConfig WithSlcan(AdapterConfig config) {
    config.protocol = AdapterProtocol::Slcan;
    return config;
}

}  // namespace

SlcanAdapter::SlcanAdapter(int fd, AdapterConfig config) : engine_(fd, WithSlcan(std::move(config))) {
    // Both observers are installed before the thread starts Run, so the engine thread never sees
    // them change.
    engine_.SetCommandObserver([this](const std::string& line) {
        std::lock_guard<std::mutex> guard(lock_);
        commands_.push_back(line);
    });
    engine_.SetFrameObserver([this](const CanMessage& m) {
        std::lock_guard<std::mutex> guard(lock_);
        frames_.push_back({m, std::chrono::steady_clock::now()});
    });
    thread_ = std::thread([this] { engine_.Run(); });
}

SlcanAdapter::~SlcanAdapter() {
    // RequestStop comes first so that Run can return; otherwise join would wait on it.
    engine_.RequestStop();
    thread_.join();
}

std::vector<std::string> SlcanAdapter::Commands() {
    std::lock_guard<std::mutex> guard(lock_);
    return commands_;
}

std::vector<SlcanAdapter::Arrival> SlcanAdapter::Frames() {
    std::lock_guard<std::mutex> guard(lock_);
    return frames_;
}
