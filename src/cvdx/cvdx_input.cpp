#include "cvdx/cvdx_input.h"

#include <cstring>

#include "cvdx/cvdx_keys.h"
#include "platform/platform.h"

namespace cv {

InputState Input;

namespace {
bool g_keyboard = false;
bool g_mouse = false;
// Keys held when the keys were last cleared (a screen change): they count again only
// once they have been released, so a held RETURN does not fire the next screen's hot key.
bool g_heldOver[256] = {};

// Input is read only while the window is in the foreground; any other moment counts as
// a failed read.
bool CanRead() {
    return platform::Installed() && platform::Get().HasFocus();
}
}  // namespace

int CVDX_InitInput(int devices) {
    Input = InputState();
    if (!platform::Installed()) {
        CVDX_FreeInput();
        return DIERR_NOTINITIALIZED;
    }
    g_keyboard = (devices & kInputKeyboard) != 0;
    g_mouse = (devices & kInputMouse) != 0;
    Input.ready = true;
    return DI_OK;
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
    if (!CanRead()) {
        // Nothing stays held while the window is in the background.
        Input.mouseButtons[0] = Input.mouseButtons[1] = 0;
        return;
    }
    int x = 0, y = 0;
    const uint32_t b = platform::Get().MouseState(x, y);
    for (int i = 0; i < 2; ++i) {
        const uint8_t down = (b >> i) & 1;
        if (down && !Input.previousButtons[i]) Input.buttonPressed[i] = 1;
        Input.mouseButtons[i] = down;
    }
    Input.mouseX = x;
    Input.mouseY = y;
}

void CVDX_ReadKeyboard() {
    if (!g_keyboard) return;
    if (Input.keyDelay > 0) --Input.keyDelay;
    std::memset(Input.keys, 0, sizeof Input.keys);
    if (!CanRead()) return;  // a failed read releases every key
    const uint8_t* state = platform::Get().KeyState();
    if (!state) return;
    bool down[256] = {};
    for (int sc = 0; sc < platform::kScancodeCount; ++sc) {
        if (!state[sc]) continue;
        const int dik = DikFromScancode(sc);
        if (dik > 0 && dik < 256) down[dik] = true;
    }
    for (int k = 0; k < 256; ++k) {
        if (!down[k]) g_heldOver[k] = false;
        if (down[k] && !g_heldOver[k]) Input.keys[k] = 0x80;
    }
}

void CVDX_ClearKeys() {
    for (int k = 0; k < 256; ++k) g_heldOver[k] = g_heldOver[k] || (Input.keys[k] & 0x80) != 0;
    std::memset(Input.keys, 0, sizeof Input.keys);
    Input.typedChar = 0;
}

int CVDX_GetTypedChar() {
    const uint8_t c = Input.typedChar;
    Input.typedChar = 0;
    if (c < 32 || c >= 128) return 0;
    return c;
}

void CVDX_ClearPressedLatches() {
    Input.buttonPressed[0] = 0;
    Input.buttonPressed[1] = 0;
}

void CVDX_StoreTypedChar(uint8_t c) {
    Input.typedChar = c;
}

void CVDX_ReleaseAll() {
    std::memset(Input.keys, 0, sizeof Input.keys);
    std::memset(g_heldOver, 0, sizeof g_heldOver);
    Input.mouseButtons[0] = Input.mouseButtons[1] = 0;
    Input.previousButtons[0] = Input.previousButtons[1] = 0;
    Input.buttonPressed[0] = Input.buttonPressed[1] = 0;
}

bool MouseInside(int left, int top, int right, int bottom) {
    return Input.mouseX >= left && Input.mouseX < right && Input.mouseY >= top &&
           Input.mouseY < bottom;
}

bool MouseInClient() {
    return MouseInside(0, 0, 700, 300);
}

}  // namespace cv
