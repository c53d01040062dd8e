// The process-wide input state: keys by DirectInput code, mouse buttons and position,
// the typed character and the key delay. Filled from the platform layer once a tick.
#pragma once

#include <cstdint>

namespace cv {

struct InputState {
    uint8_t keys[256] = {};        // bit 7 set while down, indexed by DirectInput code
    uint8_t mouseButtons[2] = {};  // 1 while down: 0 left, 1 right
    uint8_t previousButtons[2] = {};
    uint8_t buttonPressed[2] = {};  // went down in this tick
    // Client coordinates of the 700x300 area; outside it (negative or larger) while the
    // pointer is outside the window. Bound them before using them as an index.
    int mouseX = 0;
    int mouseY = 0;
    uint8_t typedChar = 0;
    int keyDelay = 0;  // lowered by one at each keyboard read while above 0
    bool ready = false;
};

extern InputState Input;

constexpr int kInputMouse = 0x1;
constexpr int kInputKeyboard = 0x2;

// Result codes of the input start-up.
constexpr int32_t DI_OK = 0;
constexpr int32_t DIERR_NOTINITIALIZED = static_cast<int32_t>(0x80070015u);

// 0 on success, else the failure's code. devices: kInputKeyboard | kInputMouse.
int CVDX_InitInput(int devices);
void CVDX_FreeInput();
// The first step of every tick: buttons, pressed latches and position.
void CVDX_ReadMouse();
// Each screen's input step: the key state and the key delay.
void CVDX_ReadKeyboard();
// Zeroes the key state and the typed character.
void CVDX_ClearKeys();
// The typed character, then none; characters below 32 and from 128 on are 0.
int CVDX_GetTypedChar();
// End of a main-loop step: the pressed-this-tick latches are cleared.
void CVDX_ClearPressedLatches();
// Stores a character delivered by the window.
void CVDX_StoreTypedChar(uint8_t c);
// Focus lost or a failed read: every key and button is released, with no pressed latch.
void CVDX_ReleaseAll();

// True when the pointer lies in the rectangle (left and top inside, right and bottom
// outside); safe for any pointer position and any rectangle.
bool MouseInside(int left, int top, int right, int bottom);
// True when the pointer lies in the 700x300 client area.
bool MouseInClient();

}  // namespace cv
