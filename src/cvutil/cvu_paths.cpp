#include "cvutil/cvu_paths.h"

#include <unistd.h>

#include <filesystem>
#include <system_error>

#include "cvutil/cvu_text.h"

namespace cv {
namespace {
std::string g_baseDir;
std::string g_userDir;
}  // namespace

std::string NativePath(std::string_view gamePath) {
    std::string out(gamePath);
    for (char& c : out)
        if (c == '\\') c = '/';
    return out;
}

std::string WithSeparator(std::string dir) {
    if (dir.empty() || dir.back() != '/') dir.push_back('/');
    return dir;
}

void SetBaseDir(const std::string& dir) {
    g_baseDir = WithSeparator(dir);
}
const std::string& BaseDir() {
    return g_baseDir;
}
void SetUserDir(const std::string& dir) {
    g_userDir = WithSeparator(dir);
}
const std::string& UserDir() {
    return g_userDir.empty() ? g_baseDir : g_userDir;
}

std::string BasePath(std::string_view gamePath) {
    return BaseDir() + NativePath(gamePath);
}

std::string UserPath(std::string_view gamePath) {
    std::string path = UserDir() + NativePath(gamePath);
    std::filesystem::path parent = std::filesystem::path(path).parent_path();
    std::error_code ec;
    if (!parent.empty()) std::filesystem::create_directories(parent, ec);
    return path;
}

bool IsWritableDir(const std::string& dir) {
    std::error_code ec;
    if (!std::filesystem::is_directory(dir, ec)) return false;
    return ::access(dir.c_str(), W_OK | X_OK) == 0;
}

std::string AdvertFileName(const std::string& path) {
    std::string name = path + ".mng";
    const size_t slash = name.find_last_of('/');
    const size_t start = slash == std::string::npos ? 0 : slash + 1;
    return name.substr(0, start) + ToLower(std::string_view(name).substr(start));
}

}  // namespace cv
