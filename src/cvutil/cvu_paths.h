// Where files live. Installation data is read from the base directory; everything the
// game writes (profiles, log, outgoing files, the received banner, screenshots, mail)
// goes to the user directory, through UserPath.
#pragma once

#include <string>
#include <string_view>

namespace cv {

// The one place where the data files' backslash paths become the platform's form.
std::string NativePath(std::string_view gamePath);

// Both end in a separator once set.
void SetBaseDir(const std::string& dir);
const std::string& BaseDir();
void SetUserDir(const std::string& dir);
const std::string& UserDir();

// Base directory + the converted relative path (installation data).
std::string BasePath(std::string_view gamePath);
// User directory + the converted relative path; creates the folders leading to it, so
// every file the game writes can be opened at once.
std::string UserPath(std::string_view gamePath);

// The file a banner path names: path + ".mng", its own name lower-cased and the folders
// leading to it as they are (they are the platform's and may hold capitals).
std::string AdvertFileName(const std::string& path);

// Adds a trailing '/' when missing.
std::string WithSeparator(std::string dir);

// True when dir exists and a file can be created in it.
bool IsWritableDir(const std::string& dir);

}  // namespace cv
