// The process-wide input state: keys by DirectInput code, mouse buttons and position,
// the typed character and the key delay.
#pragma once

#include <cstdint>

namespace cv {

struct InputState {
    uint8_t keys[256] = {};         // bit 7 set while down
    uint8_t mouseButtons[2] = {};   // 1 while down
    uint8_t previousButtons[2] = {};
    uint8_t buttonPressed[2] = {};  // went down in this tick
    int mouseX = 0;
    int mouseY = 0;
    uint8_t typedChar = 0;
    int keyDelay = 0;
    bool ready = false;
};

extern InputState Input;

// 0 on success. devices: 0x2 keyboard, 0x1 mouse.
int CVDX_InitInput(int devices);
void CVDX_FreeInput();
void CVDX_ReadMouse();
void CVDX_ReadKeyboard();
void CVDX_ClearKeys();
int CVDX_GetTypedChar();
// End of a main-loop step: the pressed-this-tick latches are cleared.
void CVDX_ClearPressedLatches();
// Stores a character delivered by the window.
void CVDX_StoreTypedChar(uint8_t c);
// Focus lost: every key and button is released.
void CVDX_ReleaseAll();

}  // namespace cv
