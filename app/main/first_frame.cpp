#include "app/main/first_frame.h"

#include "app/shared/app_context.h"

namespace {
struct FirstFrameState {
    std::function<void()> onRelease;
    bool held = false;
};
FirstFrameState& frameState() {
    return AppContext::current().state<FirstFrameState>();
}
}  // namespace

namespace first_frame {

void hold(std::function<void()> onRelease) {
    frameState().onRelease = std::move(onRelease);
    frameState().held = true;
}

void release() {
    FirstFrameState& state = frameState();
    if (!state.held) {
        return;
    }
    state.held = false;
    auto run = std::move(state.onRelease);
    state.onRelease = nullptr;
    if (run) {
        run();
    }
}

bool held() {
    return frameState().held;
}

}  // namespace first_frame
