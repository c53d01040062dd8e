#include "cvdx/cvdx_input.h"

#include <cstring>

#include "cvdx/cvdx_keys.h"
#include "platform/platform.h"

namespace cv {

InputState Input;

namespace {
bool g_keyboard = false;
bool g_mouse = false;
}  // namespace

int CVDX_InitInput(int devices) {
    Input = InputState();
    g_keyboard = (devices & 0x2) != 0;
    g_mouse = (devices & 0x1) != 0;
    Input.ready = true;
    return 0;
}

void CVDX_FreeInput() {
    g_keyboard = false;
    g_mouse = false;
    Input.ready = false;
}

void CVDX_ReadMouse() {
    Input.previousButtons[0] = Input.mouseButtons[0];
    Input.previousButtons[1] = Input.mouseButtons[1];
    if (!g_mouse) return;
    auto& p = platform::Get();
    int x = 0, y = 0;
    uint32_t b = p.MouseState(x, y);
    if (!p.HasFocus()) b = 0;  // nothing stays held while the window is in the background
    for (int i = 0; i < 2; ++i) {
        uint8_t down = (b >> i) & 1;
        if (down && !Input.previousButtons[i]) Input.buttonPressed[i] = 1;
        Input.mouseButtons[i] = down;
    }
    Input.mouseX = x;
    Input.mouseY = y;
}

void CVDX_ReadKeyboard() {
    if (!g_keyboard) return;
    if (Input.keyDelay > 0) --Input.keyDelay;
    auto& p = platform::Get();
    std::memset(Input.keys, 0, sizeof Input.keys);
    if (!p.HasFocus()) return;
    const uint8_t* state = p.KeyState();
    for (int sc = 0; sc < platform::kScancodeCount; ++sc) {
        if (!state[sc]) continue;
        int dik = DikFromScancode(sc);
        if (dik > 0) Input.keys[dik] = 0x80;
    }
}

void CVDX_ClearKeys() {
    std::memset(Input.keys, 0, sizeof Input.keys);
    Input.typedChar = 0;
}

int CVDX_GetTypedChar() {
    uint8_t c = Input.typedChar;
    Input.typedChar = 0;
    if (c < 32 || c >= 128) return 0;
    return c;
}

void CVDX_ClearPressedLatches() {
    Input.buttonPressed[0] = 0;
    Input.buttonPressed[1] = 0;
}

void CVDX_StoreTypedChar(uint8_t c) { Input.typedChar = c; }

void CVDX_ReleaseAll() {
    std::memset(Input.keys, 0, sizeof Input.keys);
    Input.mouseButtons[0] = Input.mouseButtons[1] = 0;
    Input.previousButtons[0] = Input.previousButtons[1] = 0;
    Input.buttonPressed[0] = Input.buttonPressed[1] = 0;
}

}  // namespace cv
