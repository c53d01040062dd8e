/*
 * Runs a mail job on a worker thread, one at a time for each BackgroundSend. Start launches it and
 * lists the object in ActiveSends, the worker sets done_, and Collect joins the thread and takes
 * the object off the list. Cancel only asks; the job still has to end by itself.
 */
#include "game/screens/kit/background_send.h"

#include <chrono>
#include <vector>

#include "game/services/script.h"
#include "mail/mail_client.h"

namespace cv {
namespace {

// The sends running now (main thread only), for the script command.
std::vector<BackgroundSend*>& ActiveSends() {
    static std::vector<BackgroundSend*> running;
    return running;
}

void Forget(BackgroundSend* send) {
    auto& running = ActiveSends();
    std::erase(running, send);
}

}  // namespace

BackgroundSend::~BackgroundSend() {
    if (worker_.joinable()) {
        CancelMailSend();
        // Destroying a std::thread that is still joinable would end the program.
        worker_.join();
    }
    Forget(this);
}

void BackgroundSend::Start(std::function<void()> job) {
    if (running_) return;
    ClearMailCancel();
    done_ = false;
    cancelled_ = false;
    running_ = true;
    ActiveSends().push_back(this);
    worker_ = std::thread([this, job = std::move(job)] {
        job();
        // done_ is set under the mutex so that AwaitEnd cannot test it, miss the notify and sleep
        // on until its timeout.
        std::lock_guard<std::mutex> lock(mutex_);
        done_ = true;
        ended_.notify_all();
    });
}

bool BackgroundSend::Collect() {
    if (!running_ || !done_.load()) return false;
    worker_.join();
    running_ = false;
    Forget(this);
    return true;
}

void BackgroundSend::Cancel() {
    if (!running_) return;
    cancelled_ = true;
    CancelMailSend();
}

void BackgroundSend::AwaitEnd(int timeoutMs) {
    if (!running_) return;
    std::unique_lock<std::mutex> lock(mutex_);
    ended_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return done_.load(); });
}

bool BackgroundSend::CancelAndCollect() {
    if (!running_) return false;
    Cancel();
    AwaitEnd(kLongestSendMs);
    // If the wait ran out first, this returns false and the send still counts as running.
    return Collect();
}

void RegisterSendScriptCommands() {
    RegisterScriptCommand("await-send", [](const std::string&) {
        for (BackgroundSend* send : std::vector<BackgroundSend*>(ActiveSends()))
            send->AwaitEnd(BackgroundSend::kLongestSendMs);
        return ScriptCommandResult{};
    });
}

}  // namespace cv
