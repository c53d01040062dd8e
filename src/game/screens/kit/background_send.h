// A message sent from a worker thread: an SMTP server may take up to its timeout and a
// sendmail program may hang, and the screen goes on animating (and offers to cancel)
// meanwhile. Used by every screen that sends.
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace cv {

class BackgroundSend {
public:
    BackgroundSend() = default;
    BackgroundSend(const BackgroundSend&) = delete;
    BackgroundSend& operator=(const BackgroundSend&) = delete;
    // A send still running is cancelled and waited for: nothing outlives its screen.
    ~BackgroundSend();

    // Runs job on a worker thread. Until Collect has returned true the caller leaves
    // alone everything the job uses (the match context, the profiles, the mail layer);
    // the job keeps its result where the caller reads it after Collect.
    void Start(std::function<void()> job);
    // True from Start until Collect has seen the job end.
    bool Running() const { return running_; }
    // True once, when the job has ended (the worker is joined).
    bool Collect();
    // Asks the mail layer to abandon the send; the job still ends through Collect.
    void Cancel();
    bool Cancelled() const { return cancelled_; }

    // Blocks until the job has ended or timeoutMs has passed (headless scripts).
    void AwaitEnd(int timeoutMs);
    // What a screen does when it is left with a send running: abandons it, waits for the
    // worker (at most kLongestSendMs) and collects it. True when a job was collected.
    bool CancelAndCollect();

    // The longest a send is waited for: past the mail layer's own timeouts.
    static constexpr int kLongestSendMs = 5 * 60 * 1000;

private:
    std::thread worker_;
    std::mutex mutex_;
    std::condition_variable ended_;
    std::atomic<bool> done_{false};
    bool running_ = false;
    bool cancelled_ = false;
};

// The script command "await-send": waits until the message being sent has been handed
// over or has failed (at most 5 minutes of real time), so that headless runs on the
// virtual clock stay deterministic.
void RegisterSendScriptCommands();

}  // namespace cv
