#include <gtest/gtest.h>

#include <memory>
#include <sstream>

#include "cvdx/cvdx_input.h"
#include "cvdx/cvdx_keys.h"
#include "platform/platform_headless.h"

namespace {

using cv::Input;

TEST(KeyNames, TellingRowsInAnyCase) {
    struct Row {
        const char* name;
        int code;
    } rows[] = {
        {"NULL", 0},
        {"ESCAPE", 1},
        {"1", 2},
        {"0", 11},
        {"BACKSPACE", 14},
        {"TAB", 15},
        {"RETURN", 28},
        {"LCONTROL", 29},
        {"A", 30},
        {"LSHIFT", 42},
        {"LALT", 56},
        {"SPACE", 57},
        {"CAPS", 58},
        {"F1", 59},
        {"F10", 68},
        {"DECIMAL", 83},
        {"OEM_102", 86},
        {"F11", 87},
        {"F12", 88},
        {"F13", 100},
        {"NUMPADENTER", 156},
        {"RCONTROL", 157},
        {"RALT", 184},
        {"HOME", 199},
        {"UP", 200},
        {"PAGEUP", 201},
        {"LEFT", 203},
        {"RIGHT", 205},
        {"END", 207},
        {"DOWN", 208},
        {"PAGEDN", 209},
        {"INSERT", 210},
        {"DELETE", 211},
        {"MEDIASELECT", 237},
    };
    for (const auto& r : rows) {
        std::string lower = r.name, mixed = r.name;
        for (size_t i = 0; i < lower.size(); ++i) {
            lower[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(lower[i])));
            if (i % 2) mixed[i] = lower[i];
        }
        for (const std::string& n : {std::string(r.name), lower, mixed}) {
            auto code = cv::KeyCodeByName(n);
            ASSERT_TRUE(code.has_value()) << n;
            EXPECT_EQ(*code, r.code) << n;
        }
    }
    EXPECT_FALSE(cv::KeyCodeByName("").has_value());
    EXPECT_FALSE(cv::KeyCodeByName("NOSUCHKEY").has_value());
    EXPECT_FALSE(cv::KeyCodeByName("BACK").has_value());  // the table's own names only
    EXPECT_FALSE(cv::KeyCodeByName("UP ").has_value());
}

TEST(KeyNames, TableHoldsTheNamesInOrder) {
    const char* expected =
        "NULL ESCAPE 1 2 3 4 5 6 7 8 9 0 MINUS EQUALS BACKSPACE TAB Q W E R T Y U I O P "
        "LBRACKET RBRACKET RETURN LCONTROL A S D F G H J K L SEMICOLON APOSTROPHE GRAVE LSHIFT "
        "BACKSLASH Z X C V B N M COMMA PERIOD SLASH RSHIFT MULTIPLY LALT SPACE CAPS F1 F2 F3 F4 "
        "F5 F6 F7 F8 F9 F10 NUMLOCK SCROLL NUMPAD7 NUMPAD8 NUMPAD9 SUBTRACT NUMPAD4 NUMPAD5 "
        "NUMPAD6 ADD NUMPAD1 NUMPAD2 NUMPAD3 NUMPAD0 DECIMAL OEM_102 F11 F12 F13 F14 F15 KANA "
        "ABNT_C1 CONVERT NOCONVERT YEN ABNT_C2 NUMPADEQUALS PREVTRACK AT COLON UNDERLINE KANJI "
        "STOP AX UNLABELED NEXTTRACK NUMPADENTER RCONTROL MUTE CALCULATOR PLAYPAUSE MEDIASTOP "
        "VOLUMEDOWN VOLUMEUP WEBHOME NUMPADCOMMA DIVIDE SYSRQ RALT PAUSE HOME UP PAGEUP LEFT "
        "RIGHT END DOWN PAGEDN INSERT DELETE LWIN RWIN APPS POWER SLEEP WAKE WEBSEARCH "
        "WEBFAVORITES WEBREFRESH WEBSTOP WEBFORWARD WEBBACK MYCOMPUTER MAIL MEDIASELECT";
    std::istringstream in(expected);
    std::string name;
    int i = 0;
    int previous = -1;
    while (in >> name) {
        ASSERT_LT(i, cv::kKeyNameCount);
        EXPECT_EQ(name, cv::kKeyNames[i].name) << i;
        EXPECT_GT(static_cast<int>(cv::kKeyNames[i].code), previous) << name;  // codes ascend
        previous = cv::kKeyNames[i].code;
        ++i;
    }
    EXPECT_EQ(i, cv::kKeyNameCount);
}

TEST(KeyNames, PlatformScancodesMapBothWays) {
    // Every key a desktop keyboard has reaches its code, and the script's reverse mapping
    // lands on a scancode that maps back to the same code.
    const char* keyboard[] = {"ESCAPE", "A",      "Z",     "0",      "RETURN",  "SPACE",
                              "F1",     "F12",    "UP",    "DOWN",   "LEFT",    "RIGHT",
                              "LSHIFT", "RSHIFT", "RALT",  "DELETE", "NUMPAD0", "NUMPADENTER",
                              "DIVIDE", "SYSRQ",  "PAUSE", "LWIN",   "APPS",    "CAPS"};
    for (const char* n : keyboard) {
        int code = *cv::KeyCodeByName(n);
        int sc = cv::ScancodeFromDik(code);
        ASSERT_GE(sc, 0) << n;
        EXPECT_EQ(cv::DikFromScancode(sc), code) << n;
    }
    EXPECT_EQ(cv::DikFromScancode(4), 30);  // the A key
    EXPECT_EQ(cv::DikFromScancode(-1), 0);
    EXPECT_EQ(cv::DikFromScancode(100000), 0);
    EXPECT_EQ(cv::ScancodeFromDik(0), -1);
    EXPECT_EQ(cv::ScancodeFromDik(256), -1);
}

class InputTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto p = std::make_unique<cv::platform::HeadlessPlatform>();
        p_ = p.get();
        cv::platform::Install(std::move(p));
        ASSERT_EQ(cv::CVDX_InitInput(cv::kInputKeyboard | cv::kInputMouse), cv::DI_OK);
    }
    void TearDown() override {
        cv::CVDX_FreeInput();
        cv::platform::Uninstall();
    }
    // One main-loop step's input: the mouse read, the keyboard read, then the latch
    // clearing after the frame.
    void Tick() {
        cv::CVDX_ReadMouse();
        cv::CVDX_ReadKeyboard();
        pressed_ = Input.buttonPressed[0];
        cv::CVDX_ClearPressedLatches();
    }
    cv::platform::HeadlessPlatform* p_ = nullptr;
    int pressed_ = 0;
};

TEST_F(InputTest, PressedLatchOnlyInTheFirstTickOfAHeldButton) {
    Tick();
    EXPECT_EQ(pressed_, 0);
    p_->SetButton(0, true);
    std::vector<int> latches, downs;
    for (int i = 0; i < 4; ++i) {
        Tick();
        latches.push_back(pressed_);
        downs.push_back(Input.mouseButtons[0]);
    }
    EXPECT_EQ(latches, (std::vector<int>{1, 0, 0, 0}));
    EXPECT_EQ(downs, (std::vector<int>{1, 1, 1, 1}));
    EXPECT_EQ(Input.buttonPressed[1], 0);
    p_->SetButton(0, false);
    Tick();
    EXPECT_EQ(pressed_, 0);
    EXPECT_EQ(Input.mouseButtons[0], 0);
    p_->SetButton(0, true);
    Tick();
    EXPECT_EQ(pressed_, 1);
}

TEST_F(InputTest, KeysAreIndexedByDirectInputCode) {
    p_->SetKey(cv::ScancodeFromDik(200), true);
    p_->SetKey(4, true);  // A
    Tick();
    EXPECT_EQ(Input.keys[200], 0x80);
    EXPECT_EQ(Input.keys[30], 0x80);
    EXPECT_EQ(Input.keys[31], 0);
    p_->SetKey(4, false);
    Tick();
    EXPECT_EQ(Input.keys[30], 0);
    EXPECT_EQ(Input.keys[200], 0x80);
    cv::CVDX_ClearKeys();
    EXPECT_EQ(Input.keys[200], 0);
}

TEST_F(InputTest, FocusLossReleasesEverythingWithoutALatch) {
    p_->SetKey(4, true);
    p_->SetButton(0, true);
    p_->SetButton(1, true);
    Tick();
    ASSERT_EQ(Input.keys[30], 0x80);
    ASSERT_EQ(Input.mouseButtons[1], 1);
    p_->SetFocus(false);
    cv::CVDX_ReleaseAll();  // what the shell does when it hears of the loss
    EXPECT_EQ(Input.keys[30], 0);
    EXPECT_EQ(Input.mouseButtons[0] + Input.mouseButtons[1], 0);
    for (int i = 0; i < 3; ++i) {
        Tick();  // reads fail while in the background: nothing is held
        EXPECT_EQ(Input.keys[30], 0);
        EXPECT_EQ(Input.mouseButtons[0] + Input.mouseButtons[1], 0);
        EXPECT_EQ(pressed_, 0);
    }
    p_->SetButton(0, false);
    p_->SetButton(1, false);
    p_->SetFocus(true);
    Tick();  // the next read sees the keyboard again
    EXPECT_EQ(Input.keys[30], 0x80);
    EXPECT_EQ(pressed_, 0);
}

TEST_F(InputTest, MousePositionOutsideTheWindowIsKeptAndBounded) {
    struct Row {
        int x, y;
        bool inside;
    } rows[] = {{0, 0, true},     {699, 299, true}, {700, 10, false},
                {-5, 400, false}, {10, -1, false},  {INT32_MIN, INT32_MAX, false},
                {350, 150, true}};
    for (const auto& r : rows) {
        p_->SetMouse(r.x, r.y);
        Tick();
        EXPECT_EQ(Input.mouseX, r.x);
        EXPECT_EQ(Input.mouseY, r.y);
        EXPECT_EQ(cv::MouseInClient(), r.inside) << r.x << "," << r.y;
    }
    p_->SetMouse(15, 25);
    Tick();
    EXPECT_TRUE(cv::MouseInside(10, 20, 16, 26));
    EXPECT_FALSE(cv::MouseInside(16, 20, 30, 30));
}

TEST_F(InputTest, TypedCharactersAndKeyDelay) {
    struct Row {
        uint8_t c;
        int expected;
    } rows[] = {{9, 0}, {'a', 97}, {31, 0}, {32, 32}, {127, 127}, {128, 0}, {233, 0}, {0, 0}};
    for (const auto& r : rows) {
        cv::CVDX_StoreTypedChar(r.c);
        EXPECT_EQ(cv::CVDX_GetTypedChar(), r.expected) << int(r.c);
        EXPECT_EQ(cv::CVDX_GetTypedChar(), 0);  // once only
    }
    cv::CVDX_StoreTypedChar('x');
    cv::CVDX_ClearKeys();
    EXPECT_EQ(cv::CVDX_GetTypedChar(), 0);

    Input.keyDelay = 2;
    std::vector<int> delays;
    for (int i = 0; i < 3; ++i) {
        cv::CVDX_ReadKeyboard();
        delays.push_back(Input.keyDelay);
    }
    EXPECT_EQ(delays, (std::vector<int>{1, 0, 0}));
}

TEST_F(InputTest, DevicesNotAskedForAreNotRead) {
    ASSERT_EQ(cv::CVDX_InitInput(cv::kInputMouse), cv::DI_OK);
    p_->SetKey(4, true);
    Input.keyDelay = 3;
    cv::CVDX_ReadKeyboard();
    EXPECT_EQ(Input.keys[30], 0);
    EXPECT_EQ(Input.keyDelay, 3);
    cv::CVDX_FreeInput();
    p_->SetButton(0, true);
    cv::CVDX_ReadMouse();
    EXPECT_EQ(Input.mouseButtons[0], 0);
}

TEST(InputStart, FailsWithoutThePlatform) {
    EXPECT_EQ(cv::CVDX_InitInput(3), cv::DIERR_NOTINITIALIZED);
    cv::CVDX_ReadMouse();
    cv::CVDX_ReadKeyboard();
    EXPECT_FALSE(Input.ready);
}

}  // namespace
