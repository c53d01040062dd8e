// A headless platform installed in-process, so the mixer has a device whose clock the
// test moves.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "platform/platform_headless.h"

namespace soundtest {

class HeadlessAudio : public ::testing::Test {
protected:
    void SetUp() override {
        auto p = std::make_unique<cv::platform::HeadlessPlatform>();
        headless_ = p.get();
        cv::platform::Install(std::move(p));
    }
    void TearDown() override { cv::platform::Uninstall(); }

    // Moves the virtual clock on by ms milliseconds; the device renders meanwhile.
    void Advance(int ms) {
        uint64_t to = headless_->PerfCounter() + static_cast<uint64_t>(ms) * 1000;
        headless_->WaitEventUntil(to);
    }

    cv::platform::HeadlessPlatform* headless_ = nullptr;
};

}  // namespace soundtest
