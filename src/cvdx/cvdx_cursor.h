// The mouse cursor the game draws itself: one picture per cursor name, made on first
// use from the texture of that name and kept for the whole run. The entry copies the
// picture, so freeing texture sets never leaves a cursor reading freed pixels.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace cv {

class Sprite;
class Surface;

class CursorManager {
public:
    CursorManager() = default;
    ~CursorManager();
    CursorManager(const CursorManager&) = delete;
    CursorManager& operator=(const CursorManager&) = delete;

    // Makes the named cursor current, creating its entry on first use; false when the
    // texture is not loaded (the current cursor then stays).
    bool Select(std::string_view name);
    // The current picture with its top-left corner on the mouse; on the window's top row
    // the system cursor shows instead.
    void DrawCurrent(Surface& dst);
    void DestroyAll();
    // The desktop's own cursor, shown while a desktop dialog (the address book) is open.
    void ShowSystemCursor(bool show);

    // Empty when none is current.
    std::string CurrentName() const;
    int Count() const { return static_cast<int>(entries_.size()); }

private:
    struct Entry {
        uint32_t key = 0;
        std::string name;
        std::unique_ptr<Sprite> sprite;
    };
    Entry* FindEntry(uint32_t key) const;

    std::vector<std::unique_ptr<Entry>> entries_;
    Entry* current_ = nullptr;
    Entry* previous_ = nullptr;
    int systemCursor_ = -1;  // -1 not set by us yet, 0 hidden, 1 shown
};

// The one cursor manager of the program.
CursorManager& Cursors();

}  // namespace cv
