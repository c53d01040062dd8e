// A screen made of plain functions, for tests of the state machine and the toolkit.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "game/screens/kit/gamestate.h"

namespace cvtest {

struct ScreenHooks {
    std::function<bool()> enter;
    std::function<void()> leave, input, update, draw;
};

class HookedScreen : public cv::Screen {
public:
    explicit HookedScreen(ScreenHooks hooks) : hooks_(std::move(hooks)) {}
    bool Enter() override { return hooks_.enter ? hooks_.enter() : true; }
    void Leave() override {
        if (hooks_.leave) hooks_.leave();
    }
    void HandleInput() override {
        if (hooks_.input) hooks_.input();
    }
    void Update() override {
        if (hooks_.update) hooks_.update();
    }
    void Draw() override {
        if (hooks_.draw) hooks_.draw();
    }

private:
    ScreenHooks hooks_;
};

// The hooks of each registered test screen, by state and page.
inline ScreenHooks& HooksFor(int state, int page) {
    static std::map<int, ScreenHooks> hooks;
    return hooks[state * 8 + page];
}

// Registers a screen of state (and page) that runs these hooks; it loads no GUI files
// of its own.
template <int State, int Page = 0>
bool RegisterHookedScreen(ScreenHooks hooks) {
    HooksFor(State, Page) = std::move(hooks);
    cv::ScreenDescriptor d;
    d.state = State;
    d.page = Page;
    d.name = "test" + std::to_string(State);
    d.flags = cv::kScreenOwnGui;
    d.make = [] { return std::unique_ptr<cv::Screen>(new HookedScreen(HooksFor(State, Page))); };
    return cv::RegisterScreen(d);
}

}  // namespace cvtest
