// The received data file named on the command line, and the advert banner it may carry.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "cvutil/cvu_result.h"

namespace cv {

constexpr int kIncomingRefused = 14;
// Far above any message the scheduler sends (a banner included: its mails are read whole
// only up to 1 MiB), and as large as any attachment the mail layer handles; a larger file
// is refused by its size, unread, so even a file just below it costs little memory.
constexpr size_t kMaxIncomingFile = 16u << 20;

constexpr const char* kAdvertBannerFile = "gfx\\banner\\advert.mng";
constexpr const char* kDefaultBannerFile = "gfx\\banner\\default.mng";
constexpr const char* kBannerElement = "adBanner";

// How a file is read: as just received (its profile updates and banner applied, a result
// kept in the match history), or watched again from the history (nothing applied, nothing
// kept: its updates were applied when it came).
enum class IncomingMode { Received, FromHistory };

// Loads the profiles, then reads the received file into the match context and applies
// the profile updates and the banner it carries. Code 0 when the file was used or there
// was none; 14 when it was refused (after a "Load Error" message box), the match context
// then being as without a file, with a text that names the file and the refusal.
Result ReadIncomingFile(const std::string& path, IncomingMode mode = IncomingMode::Received);

// Banner link = the default link; gfx/banner/default.mng (installation) copied whole to
// gfx/banner/advert.mng (user directory), or an empty advert.mng when it cannot be read.
void UseDefaultBanner();

// The data text of the banner element: "0 " followed by the banner link.
std::string BannerData();

// Hands BannerData() to the GUI for the element named "adBanner" of the current screen.
// The GUI installs the setter; until it does, refreshing does nothing.
using BannerDataSetter = std::function<void(std::string_view element, const std::string& data)>;
void SetRefreshBannerHook(BannerDataSetter setter);
void RefreshBanner();

}  // namespace cv
